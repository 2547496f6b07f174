#!/usr/bin/env bash
# Configures and builds everything for Windows (mingw-w64).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${NIMBREL_BUILD:-$top/build}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" >/dev/null
cmake --build "$build" -j"$(nproc)"
