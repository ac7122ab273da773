#!/usr/bin/env bash
# Starts corvantis in an Xvfb of its own, checks its window's title, presses Escape and expects
# exit status 0.
set -u
program=$1
expected_title=$'Corvantis\u3000ver0.01'

fail() { echo "window_smoke: $*" >&2; exit 1; }

# Xvfb picks a free display number itself and writes it to the pipe.
exec {fd}< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null)
xvfb_pid=$!
cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT
read -r -t 10 -u "$fd" display || fail "Xvfb did not start"
export DISPLAY=":$display"

"$program" &
app_pid=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --name 'Corvantis' 2>/dev/null | head -n 1)
[ -n "$window" ] || fail "no window appeared"
title=$(xprop -id "$window" -notype _NET_WM_NAME | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p')
[ "$title" = "$expected_title" ] || fail "title is '$title'"

sleep 0.3  # a few frames
# No window manager: the keyboard goes to the window under the pointer.
xdotool mousemove --window "$window" 100 100 key Escape
for _ in $(seq 50); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "still running 5 s after Escape"
wait "$app_pid"
status=$?
app_pid=
[ "$status" -eq 0 ] || fail "exit status $status after Escape"
echo "window_smoke: title '$title', Escape ended it with status 0"
