#!/usr/bin/env bash
# Sets up the machine, builds, and runs the sample host with the module under
# Wine. For now the host loads the module, creates the service, releases it
# and reports what happened.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh"
. "$top/scripts/env.sh"
trap nimbrel_env_stop EXIT
nimbrel_env_start
cd "$build/bin"
timeout 120 wine NimbrelHost.exe --selftest
