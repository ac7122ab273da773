#!/usr/bin/env bash
# Runs corvantis.exe under Wine in an Xvfb of its own and types text into it as the touch keyboard
# and the emoji panel do (win32_probe.exe text: Unicode packets): it must not end it; Escape by
# its virtual key alone (win32_probe.exe escape) must, with status 0.
# Usage: keys_test.sh LOADER PREFIX EXE PROBE
set -u
here=$(dirname "$0")
loader=$1
prefix=$2
exe=$3
probe=$4
source "$here/../window_lib.sh"
source "$here/wine_lib.sh"
start_wine_display
start_wine_program "$exe" "$window_wait_seconds"
# No window manager: the keyboard goes to the window under the pointer.
xdotool mousemove --window "$window" 100 100
run_probe text || fail "after typing text"
expect_running "Unicode packets"
run_probe escape || fail "after pressing Escape"
expect_exit_zero "Unicode packets, then Escape" "$exit_wait_seconds"
