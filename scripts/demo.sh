#!/usr/bin/env bash
# Sets up the machine, builds, starts the sample component service and the
# sample host under Wine, and opens the component library in it. On a
# machine without a display everything runs under Xvfb and the library
# window is saved as a screenshot (docs/library-window.png, or the file
# given as the first argument) before the host hides the library and quits.
#   ./scripts/demo.sh [screenshot.png]
#   NIMBREL_DEMO_INTERACTIVE=1 ./scripts/demo.sh   # keep the host running
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
shot=${1:-$top/docs/library-window.png}
"$top/scripts/setup.sh"
"$top/scripts/build.sh"
. "$top/scripts/env.sh"
trap nimbrel_env_stop EXIT
nimbrel_env_start
cd "$build/bin"
mkdir -p "$(dirname "$shot")"
if [ -n "${NIMBREL_DEMO_INTERACTIVE:-}" ]; then
  # The user opens the library with the host's button; F9 hides, F10 shows.
  wine NimbrelHost.exe --demo --delay 2147483647
else
  tmp=$(mktemp -u /tmp/nimbrel-demo-XXXXXX).png
  timeout 180 wine NimbrelHost.exe --demo --screenshot "$(winepath -w "$tmp")" --delay 8000
  if [ -f "$tmp" ]; then
    cp "$tmp" "$shot"
    rm -f "$tmp"
    echo "demo: screenshot in $shot"
  else
    echo "demo: no screenshot was made" >&2
    exit 1
  fi
fi
