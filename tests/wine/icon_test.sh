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
source "$here/wine_lib.sh"
start_wine_display
start_wine_program "$exe" "$window_wait_seconds"
/usr/bin/python3 "$here/icon_check.py" "$window" "$icons" ||
  fail "the window's icon is not the program's"
press_escape
expect_exit_zero "Escape" "$exit_wait_seconds"
