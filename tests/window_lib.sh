# Sourced by the shell window tests: an Xvfb of the test's own, the window's title, and waiting for
# the program to end. The sourcing script sets `test_name` and `app_pid`, and may add to `cleanup`.
expected_title=$'Corvantis\u3000ver0.01'
app_pid=

fail() { echo "$test_name: $*" >&2; exit 1; }

# Starts Xvfb through e2e/xvfb.py, which prints the display number it picked, and exports DISPLAY;
# its screen is xvfb.py's unless the test sets xvfb_screen (WIDTHxHEIGHTxDEPTH).
start_xvfb() {
  exec {xvfb_fd}< <(exec /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/e2e/xvfb.py" ${xvfb_screen:+"$xvfb_screen"})
  xvfb_pid=$!
  local display
  read -r -t 10 -u "$xvfb_fd" display || fail "Xvfb did not start"
  export DISPLAY=":$display"
}

stop_program_and_xvfb() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
}

# The first visible window named Corvantis, within SECONDS (SDL and Wine also make hidden ones).
find_window() {
  local seconds=$1
  window=$(timeout "$seconds" xdotool search --sync --onlyvisible --name 'Corvantis' 2>/dev/null |
    head -n 1)
  [ -n "$window" ] || fail "no window appeared within $seconds s"
}

expect_title() {
  local title
  title=$(xprop -id "$window" -notype _NET_WM_NAME | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p')
  [ "$title" = "$expected_title" ] || fail "title is '$title'"
  echo "$test_name: title '$title'"
}

# No window manager: the keyboard goes to the window under the pointer.
press_escape() { xdotool mousemove --window "$window" 100 100 key Escape; }

# Waits up to SECONDS for the program to end; fails unless its exit status is 0.
expect_exit_zero() {
  local why=$1 seconds=$2 status
  for _ in $(seq $((seconds * 10))); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && fail "still running $seconds s after $why"
  wait "$app_pid"
  status=$?
  app_pid=
  [ "$status" -eq 0 ] || fail "exit status $status after $why"
  echo "$test_name: $why ended it with status 0"
}
