#!/usr/bin/env bash
# Runs corvantis.exe under Wine in an Xvfb of its own and checks that its window shows the
# program's own icon (the window class's, from the .exe's resources), then ends it with Escape.
# Usage: icon_test.sh LOADER PREFIX EXE ICONS_DIR
set -u
here=$(dirname "$0")
loader=$1
prefix=$2
exe=$3
icons=$4
window_wait_seconds=60  # Wine starts a program much more slowly than Linux does
exit_wait_seconds=10
test_name=icon_test
source "$here/../window_lib.sh"

cleanup() {
  stop_program_and_xvfb
  WINEPREFIX=$prefix wineserver -k 2>/dev/null
}
trap cleanup EXIT
start_xvfb
# A wineserver left from the tests without a display would keep Wine's desktop off this Xvfb.
WINEPREFIX=$prefix wineserver -k 2>/dev/null

"$here/wine.sh" "$loader" "$prefix" "$exe" &
app_pid=$!
find_window "$window_wait_seconds"
/usr/bin/python3 "$here/icon_check.py" "$window" "$icons" ||
  fail "the window's icon is not the program's"
press_escape
expect_exit_zero "Escape" "$exit_wait_seconds"
