#!/usr/bin/env bash
# Runs the speed benchmark under the build's Wine prefix and display:
#   bench/run.sh [rounds-scale] [block]
# Prints the table of figures against their references, then the tables of
# the other benchmark programs built beside it; exit status 1 when a
# measurement could not run as it should (not when a target is missed).
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/env.sh"
nimbrel_env_start
# The machine's line of the table.
echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), $(nproc) cores," \
     "load $(cut -d' ' -f1-3 /proc/loadavg), $(wine --version 2>/dev/null)"
(cd "$build/bin" && wine nimbrel_bench.exe "$@")
rc=$?
# The network library's own download and concurrency benchmarks, when built,
# after the whole run (not for a single block).
if [ $# -lt 2 ]; then
  for extra in nimbrel_bench_download nimbrel_bench_concurrency; do
    if [ -f "$build/bin/$extra.exe" ]; then
      echo
      echo "== $extra"
      (cd "$build/bin" && wine "$extra.exe") || rc=1
    fi
  done
fi
nimbrel_env_stop
exit $rc
