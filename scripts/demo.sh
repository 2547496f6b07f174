#!/usr/bin/env bash
# Sets up the machine, builds what the demo runs (the module, the stand-in
# libraries, the sample host and the sample service), starts the sample
# service and the sample host under Wine, and opens the component library
# in it. On a machine without a display everything runs under Xvfb and the
# library window is saved as a screenshot (build/library-window.png, or the
# file given as the first argument) before the host hides the library and
# quits. One line per step; the full output of each is in build/demo.log.
#   ./scripts/demo.sh [screenshot.png]
#   NIMBREL_DEMO_INTERACTIVE=1 ./scripts/demo.sh   # keep the host running
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${NIMBREL_BUILD:-$top/build}
shot=${1:-$build/library-window.png}
case "$shot" in /*) ;; *) shot=$PWD/$shot ;; esac
mkdir -p "$build"
log=$build/demo.log
: >"$log"

# Runs one step with its output in the log; prints its name and time, or
# the end of its output when it fails.
step() {
  local name=$1
  shift
  local t0 t1 rc=0
  t0=$(date +%s%N)
  "$@" >>"$log" 2>&1 || rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "demo: $name failed (exit $rc); the end of $log:" >&2
    tail -n 30 "$log" >&2
    exit "$rc"
  fi
  t1=$(date +%s%N)
  local ds=$(( (t1 - t0) / 100000000 ))
  printf 'demo: %-38s %4d.%d s\n' "$name" $((ds / 10)) $((ds % 10))
}

configure() {
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake"
}

compile() {
  cmake --build "$build" -j"$(nproc)" --target Nimbrel NimbrelHost NimbrelSampleService
}

step "set up the machine" "$top/scripts/setup.sh"
step "configure" configure
step "build module, host and sample service" compile

. "$top/scripts/env.sh"
trap nimbrel_env_stop EXIT
step "start Wine and the display" nimbrel_env_start
cd "$build/bin"

if [ -n "${NIMBREL_DEMO_INTERACTIVE:-}" ]; then
  echo "demo: the host is running; open the library with its button (F9 hides, F10 shows)"
  wine NimbrelHost.exe --demo --delay 2147483647 >>"$log" 2>&1
  exit 0
fi

tmp=$(mktemp -u /tmp/nimbrel-demo-XXXXXX).png
run() { timeout 180 wine NimbrelHost.exe --demo --screenshot "$(winepath -w "$tmp")" --delay 8000; }
step "open the library in the sample host" run
if [ ! -f "$tmp" ]; then
  echo "demo: no screenshot was made; see $log" >&2
  exit 1
fi
mkdir -p "$(dirname "$shot")"
mv "$tmp" "$shot"
echo "demo: screenshot of the library window: $shot"
