#!/usr/bin/env bash
# Runs the speed benchmark under the build's Wine prefix and display:
#   bench/run.sh [rounds-scale] [block]
# Prints the table of figures against their references; exit status 1 when
# a measurement could not run as it should (not when a target is missed).
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/env.sh"
nimbrel_env_start
# The machine's line of the table.
echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), $(nproc) cores," \
     "load $(cut -d' ' -f1-3 /proc/loadavg), $(wine --version 2>/dev/null)"
(cd "$build/bin" && wine nimbrel_bench.exe "$@")
rc=$?
nimbrel_env_stop
exit $rc
