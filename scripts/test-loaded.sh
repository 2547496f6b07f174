#!/usr/bin/env bash
# Runs the whole suite N times in a row at -j$(nproc), each test once, with
# as many CPU-burning processes beside it, and reports the failures.
#
#   scripts/test-loaded.sh [rounds] [burners] [extra ctest arguments...]
#
# Defaults: 20 rounds, $(nproc) burners. Builds first; the log of every
# round goes to build/loaded/round-N.log.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-20}
burners=${2:-$(nproc)}
shift $(( $# > 2 ? 2 : $# ))
"$top/scripts/build.sh"
. "$top/scripts/env.sh"
logs="$build/loaded"
mkdir -p "$logs"

burner_pids=()
stop_all() {
  for p in "${burner_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${burner_pids[@]}"; do wait "$p" 2>/dev/null || true; done
  nimbrel_env_stop
}
trap stop_all EXIT
nimbrel_env_start
for _ in $(seq "$burners"); do
  ( while :; do :; done ) &
  burner_pids+=("$!")
done

failed_rounds=0
declare -A failures=()
cd "$build"
for r in $(seq "$rounds"); do
  start=$(date +%s)
  if ctest --output-on-failure -j"$(nproc)" "$@" >"$logs/round-$r.log" 2>&1; then
    status=ok
  else
    status=FAILED
    failed_rounds=$((failed_rounds + 1))
    while read -r name; do
      failures[$name]=$(( ${failures[$name]:-0} + 1 ))
    done < <(sed -nE 's/^[[:space:]]*[0-9]+ - ([^ ]+) \(.*/\1/p' "$logs/round-$r.log")
  fi
  echo "round $r/$rounds: $status in $(( $(date +%s) - start )) s"
done

echo "$((rounds - failed_rounds)) of $rounds rounds passed with $burners burners beside -j$(nproc)"
for name in "${!failures[@]}"; do echo "  $name failed in ${failures[$name]} round(s)"; done
[ "$failed_rounds" -eq 0 ]
