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
# A test that fails is run once more before the run counts it as failed:
# under a loaded machine a few socket and window tests can miss a deadline.
ctest --output-on-failure -j"$(nproc)" --repeat until-pass:2 "$@"
