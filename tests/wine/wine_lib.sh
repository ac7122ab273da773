# Sourced by the Wine window tests after ../window_lib.sh: an Xvfb of the test's own that Wine's
# desktop opens on, a program under Wine with its window found, the DPI Wine gives programs, and
# the probe of the window's place. The test sets here (this folder), loader and prefix.
test_name=$(basename "$0" .sh)
window_wait_seconds=60 # Wine starts a program much more slowly than Linux does
exit_wait_seconds=10
stop_wine() {
  stop_program_and_xvfb
  [ -n "${dpi_set:-}" ] && set_dpi "$default_dpi"
  WINEPREFIX=$prefix wineserver -k 2>/dev/null
}

# Sets the DPI (LogPixels) of the programs Wine starts from now on; the prefix is back at 96 when
# the test ends.
default_dpi=96
set_dpi() {
  "$here/wine.sh" "$loader" "$prefix" reg add 'HKCU\Control Panel\Desktop' /v LogPixels \
    /t REG_DWORD /d "$1" /f >/dev/null || fail "cannot set LogPixels to $1"
  dpi_set=1
}

# Runs tests' win32_probe.exe (the test sets probe) on the program's window: "place",
# "end-session", "text" or "escape".
run_probe() { "$here/wine.sh" "$loader" "$prefix" "$probe" "$1"; }

start_wine_display() {
  trap stop_wine EXIT
  start_xvfb
  # A wineserver left from the tests without a display would keep Wine's desktop off this Xvfb.
  WINEPREFIX=$prefix wineserver -k 2>/dev/null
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
