#!/usr/bin/env bash
# Runs corvantis.exe under Wine in an Xvfb of its own: checks the window's title and its client
# area pixel for pixel, then that Escape ends it with 0, then (a second run) that a window
# manager's close request (WM_DELETE_WINDOW) ends it with 0.
# Usage: window_test.sh LOADER PREFIX EXE
set -u
here=$(dirname "$0")
loader=$1
prefix=$2
exe=$3
expected_title=$'Corvantis\u3000ver0.01'
# Wine starts a program much more slowly than Linux does.
window_wait_seconds=60
exit_wait_seconds=10

fail() { echo "window_test: $*" >&2; exit 1; }

# Xvfb picks a free display number itself and writes it to the pipe.
exec {fd}< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null)
xvfb_pid=$!
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  WINEPREFIX=$prefix wineserver -k 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT
read -r -t 10 -u "$fd" display || fail "Xvfb did not start"
export DISPLAY=":$display"
# A wineserver left from the tests without a display would keep Wine's desktop off this Xvfb.
WINEPREFIX=$prefix wineserver -k 2>/dev/null

start_program() {
  "$here/wine.sh" "$loader" "$prefix" "$exe" &
  app_pid=$!
  window=$(timeout "$window_wait_seconds" xdotool search --sync --onlyvisible --name 'Corvantis' \
    2>/dev/null | head -n 1)
  [ -n "$window" ] || fail "no window appeared within $window_wait_seconds s"
}

# Waits for the program to end; fails unless its exit status is 0.
expect_exit_zero() {
  local why=$1 status
  for _ in $(seq $((exit_wait_seconds * 10))); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && fail "still running $exit_wait_seconds s after $why"
  wait "$app_pid"
  status=$?
  app_pid=
  [ "$status" -eq 0 ] || fail "exit status $status after $why"
  echo "window_test: $why ended it with status 0"
}

start_program
title=$(xprop -id "$window" -notype _NET_WM_NAME | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p')
[ "$title" = "$expected_title" ] || fail "title is '$title'"
echo "window_test: title '$title'"
/usr/bin/python3 "$here/window_check.py" lattice "$window" || fail "the client area is not the lattice"
# No window manager: the keyboard goes to the window under the pointer.
xdotool mousemove --window "$window" 100 100 key Escape
expect_exit_zero "Escape"

start_program
/usr/bin/python3 "$here/window_check.py" close "$window" || fail "cannot send WM_DELETE_WINDOW"
expect_exit_zero "WM_DELETE_WINDOW"
