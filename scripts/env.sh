# Sourced by the scripts that run Windows programs: a Wine prefix of the
# build's own, the Chinese locale (ANSI code page 936) and a virtual display
# when there is none. Call nimbrel_env_start before and nimbrel_env_stop after.
top=${top:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
build=${NIMBREL_BUILD:-$top/build}

nimbrel_env_start() {
  export WINEPREFIX="$build/wineprefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export WINEARCH=win64
  export LC_ALL=zh_CN.UTF-8
  export WINEPATH="Z:$(echo "$build/bin" | tr / '\\')"
  NIMBREL_XVFB_PID=""
  if [ -z "${DISPLAY:-}" ] || [ -n "${NIMBREL_OWN_DISPLAY:-}" ]; then
    # Xvfb picks a free display itself and writes its number once it is
    # ready: two sessions starting at once can never share (and the first
    # one's end take down) one display.
    local numfile
    numfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${NIMBREL_SCREEN:-1600x1000x24}" -nolisten tcp 3>"$numfile" >/dev/null 2>&1 &
    NIMBREL_XVFB_PID=$!
    for _ in $(seq 100); do [ -s "$numfile" ] && break; sleep 0.1; done
    export DISPLAY=:$(tr -dc 0-9 < "$numfile")
    rm -f "$numfile"
    [ "$DISPLAY" != ":" ] || { echo "env: Xvfb did not start" >&2; return 1; }
  fi
  # The Wine server and the prefix's system processes (services.exe, the
  # device and plug-and-play hosts) run for the whole session, started here
  # with no pipe of ours. Whichever Windows program brings them up hands
  # them its standard output and error; when that program is a test, CTest
  # reads its output until every holder has closed it, so the test "hangs"
  # after its last case until its time limit, although the program ended.
  # A persistent server keeps them from being restarted between programs.
  mkdir -p "$WINEPREFIX"
  wineserver -p </dev/null >/dev/null 2>&1 || true
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "env: creating the Wine prefix"
    wineboot --init </dev/null >/dev/null 2>&1 || true
    # A crashing test must fail, not wait in a crash dialog.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1 || true
  fi
  # Without a window manager, hiding or destroying a managed top-level
  # window waits 2 s for the manager's answer; tests make many windows.
  if ! grep -q '"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1 || true
  fi
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  # The desktop process likewise: whoever needs a window first starts it and
  # hands it its standard error (see tests/session/desktop_keeper.cpp).
  local keeper="$build/bin/nimbrel_desktop_keeper.exe" ready="$WINEPREFIX/desktop.ready"
  if [ -f "$keeper" ]; then
    rm -f "$ready"
    wine "$keeper" "Z:$(echo "$ready" | tr / '\\')" </dev/null >/dev/null 2>&1 &
    for _ in $(seq 300); do [ -e "$ready" ] && break; sleep 0.1; done
    [ -e "$ready" ] || echo "env: the desktop did not come up" >&2
  fi
}

nimbrel_env_stop() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "${NIMBREL_XVFB_PID:-}" ]; then
    kill "$NIMBREL_XVFB_PID" 2>/dev/null || true
    wait "$NIMBREL_XVFB_PID" 2>/dev/null || true
  fi
}
