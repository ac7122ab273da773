#!/usr/bin/env bash
# Runs corvantis.exe under Wine in an Xvfb of its own and types text into it as the touch keyboard
# and the emoji panel do (win32_send_text.exe text: Unicode packets): it must not end it; Escape
# by its virtual key alone (win32_send_text.exe escape) must, with status 0.
# Usage: keys_test.sh LOADER PREFIX EXE SEND_TEXT_EXE
set -u
here=$(dirname "$0")
loader=$1
prefix=$2
exe=$3
send_text=$4
window_wait_seconds=60
exit_wait_seconds=10
test_name=keys_test
source "$here/../window_lib.sh"
source "$here/wine_lib.sh"
start_wine_display
start_wine_program "$exe" "$window_wait_seconds"
# No window manager: the keyboard goes to the window under the pointer.
xdotool mousemove --window "$window" 100 100
type_in() { "$here/wine.sh" "$loader" "$prefix" "$send_text" "$1" || fail "after typing $1"; }
type_in text
kill -0 "$app_pid" 2>/dev/null || fail "Unicode packets ended it"
type_in escape
expect_exit_zero "Unicode packets, then Escape" "$exit_wait_seconds"
