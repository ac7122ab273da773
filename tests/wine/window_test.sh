#!/usr/bin/env bash
# Runs corvantis.exe under Wine in an Xvfb of its own: checks the window's title and its client
# area pixel for pixel, then that Escape after a lone F10 tap ends it with 0, then (a second run)
# that the lattice is whole while the window menu's loop runs and that a window manager's close
# request (WM_DELETE_WINDOW) ends it with 0.
# Usage: window_test.sh LOADER PREFIX EXE
set -u
here=$(dirname "$0")
loader=$1
prefix=$2
exe=$3
# Wine starts a program much more slowly than Linux does.
window_wait_seconds=60
exit_wait_seconds=10
test_name=window_test
source "$here/../window_lib.sh"

cleanup() {
  stop_program_and_xvfb
  WINEPREFIX=$prefix wineserver -k 2>/dev/null
}
trap cleanup EXIT
start_xvfb
# A wineserver left from the tests without a display would keep Wine's desktop off this Xvfb.
WINEPREFIX=$prefix wineserver -k 2>/dev/null

# Polls for the window while Wine runs: xdotool search --sync would wait on after Wine has died.
start_program() {
  "$here/wine.sh" "$loader" "$prefix" "$exe" &
  app_pid=$!
  local deadline=$((SECONDS + window_wait_seconds)) status
  window=
  while [ -z "$window" ]; do
    if ! kill -0 "$app_pid" 2>/dev/null; then
      wait "$app_pid"
      status=$?
      app_pid=
      fail "Wine ended with status $status before a window appeared"
    fi
    [ "$SECONDS" -lt "$deadline" ] || fail "no window appeared within $window_wait_seconds s"
    sleep 0.5
    window=$(xdotool search --onlyvisible --name 'Corvantis' 2>/dev/null | head -n 1)
  done
}

start_program
expect_title
expect_lattice() {
  /usr/bin/python3 "$here/window_check.py" lattice "$window" || fail "the client area is not the lattice $1"
}

expect_lattice ""
# A lone F10 tap must not enter keyboard menu mode, which would take the Escape for itself.
xdotool mousemove --window "$window" 100 100 key F10
press_escape
expect_exit_zero "F10, then Escape" "$exit_wait_seconds"

start_program
# The window menu runs a modal loop that the frame loop waits out: Windows asks the window itself
# to paint what the menu uncovers.
xdotool mousemove --window "$window" 100 100 key alt+space
sleep 1
xdotool key Escape
expect_lattice "after the window menu closed"
xdotool key Escape  # leaves menu mode
expect_lattice "after menu mode"
/usr/bin/python3 "$here/window_check.py" close "$window" || fail "cannot send WM_DELETE_WINDOW"
expect_exit_zero "WM_DELETE_WINDOW" "$exit_wait_seconds"
