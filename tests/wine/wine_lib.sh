# Sourced by the Wine window tests after ../window_lib.sh: an Xvfb of the test's own that Wine's
# desktop opens on, a program under Wine with its window found, the DPI Wine gives programs, and
# the probe of the window. The test sets here (this folder), loader and prefix.
test_name=$(basename "$0" .sh)
window_wait_seconds=60 # Wine starts a program much more slowly than Linux does
exit_wait_seconds=10
server_end_seconds=30
# The X side's checks (window_check.py, icon_check.py) are built on the end-to-end suite's harness:
# importable by name from here on.
export PYTHONPATH=$(cd "$here/../e2e" && pwd)
export PYTHONDONTWRITEBYTECODE=1
stop_wine() {
  stop_program_and_xvfb
  [ "${dpi:-$default_dpi}" = "$default_dpi" ] || set_dpi "$default_dpi"
  stop_wineserver
}

# Ends the prefix's wineserver and waits until it is gone: one still ending keeps its display for
# the next program that connects, and may write its registry into a prefix being removed.
stop_wineserver() {
  WINEPREFIX=$prefix wineserver -k 2>/dev/null
  WINEPREFIX=$prefix timeout "$server_end_seconds" wineserver -w
}

# Sets the DPI (LogPixels) of the programs Wine starts from now on. Each test starts at 96 (one
# that ctest killed left its own) and puts 96 back when it ends, for the tests without a display.
default_dpi=96
set_dpi() {
  "$here/wine.sh" "$loader" "$prefix" reg add 'HKCU\Control Panel\Desktop' /v LogPixels \
    /t REG_DWORD /d "$1" /f >/dev/null || fail "cannot set LogPixels to $1"
  dpi=$1
}

# Runs tests' win32_probe.exe (the test sets probe) on the program's window with its command and
# arguments (see win32_probe.cpp).
run_probe() { "$here/wine.sh" "$loader" "$prefix" "$probe" "$@"; }

# A check after something that must not end the program: it is still running.
expect_running() { kill -0 "$app_pid" 2>/dev/null || fail "$1 ended it"; }

start_wine_display() {
  trap stop_wine EXIT
  start_xvfb
  # A wineserver left from the tests without a display would keep Wine's desktop off this Xvfb.
  stop_wineserver || fail "the prefix's wineserver did not end within $server_end_seconds s"
  set_dpi "$default_dpi"
}

# Starts EXE under Wine and waits up to SECONDS for its window, polling while Wine runs:
# xdotool search --sync would wait on after Wine has died.
start_wine_program() {
  local exe=$1 seconds=$2
  "$here/wine.sh" "$loader" "$prefix" "$exe" &
  app_pid=$!
  local deadline=$((SECONDS + seconds)) status
  window=
  while [ -z "$window" ]; do
    if ! kill -0 "$app_pid" 2>/dev/null; then
      wait "$app_pid"
      status=$?
      app_pid=
      fail "Wine ended with status $status before a window appeared"
    fi
    [ "$SECONDS" -lt "$deadline" ] || fail "no window appeared within $seconds s"
    sleep 0.5
    window=$(xdotool search --onlyvisible --name 'Corvantis' 2>/dev/null | head -n 1)
  done
}
