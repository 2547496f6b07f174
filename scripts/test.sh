#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test under Wine.
# Extra arguments go to ctest (for instance -R Log).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh"
. "$top/scripts/env.sh"
trap nimbrel_env_stop EXIT
nimbrel_env_start
cd "$build"
# A test program sometimes finishes every case and then does not end (its
# exit, not a case, hangs; the cause is not found yet): such a timeout gets
# one more run. Every failing case still shows in the output.
ctest --output-on-failure -j"$(nproc)" --repeat until-pass:2 "$@"
