#!/usr/bin/env bash
# Runs the answer fuzzer on its own: ./scripts/fuzz.sh [cases] [seed]
# (defaults: 100000 cases, the seed the test run uses). Prints the verdict
# table. Builds first; the test run itself takes 3000 cases.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh" >/dev/null
. "$top/scripts/env.sh"
trap nimbrel_env_stop EXIT
nimbrel_env_start
cd "$build/bin"
NIMBREL_FUZZ_CASES=${1:-100000} NIMBREL_FUZZ_SEED=${2:-20261230} wine test_fuzz_answers.exe
