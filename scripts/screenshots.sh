#!/usr/bin/env bash
# Refreshes the README's pictures (docs/screenshots/) from the real module:
# the library window of both editions, maximised, the dialogs it opens and a
# guide tip on a 1920 x 1080 virtual screen, and the compact layout on a
# 1024 x 768 one. Each screen is a private Xvfb.
#   ./scripts/screenshots.sh [folder]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${NIMBREL_BUILD:-$top/build}
out=${1:-$top/docs/screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)
log=$build/screenshots.log
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" >"$log" 2>&1
cmake --build "$build" -j"$(nproc)" --target test_uiwin_look NimbrelHost NimbrelSampleService >>"$log" 2>&1
. "$top/scripts/env.sh"

# shoot SCREEN [VAR=VALUE...]: the windows on one virtual screen.
shoot() {
  local screen=$1
  shift
  NIMBREL_OWN_DISPLAY=1 NIMBREL_SCREEN=$screen nimbrel_env_start
  (cd "$build/bin" && env "$@" NIMBREL_SCREENSHOT_DIR="$(winepath -w "$out")" \
    wine test_uiwin_look.exe --gtest_filter='*Screenshots' >>"$log" 2>&1) || {
    echo "screenshots: the run on $screen failed; see $log" >&2
    nimbrel_env_stop
    exit 1
  }
  if [ -z "$*" ]; then
    (cd "$build/bin" && timeout 120 wine NimbrelHost.exe --guide-demo \
      --screenshot "$(winepath -w "$out/guide-tip.png")" >>"$log" 2>&1) || true
  fi
  nimbrel_env_stop
}

shoot 1920x1080x24
shoot 1024x768x24 NIMBREL_SCREENSHOT_COMPACT=1
ls -1 "$out"/*.png
