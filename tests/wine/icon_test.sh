#!/usr/bin/env bash
# Runs corvantis.exe under Wine in an Xvfb of its own, a 1093 x 614 screen (1366 x 768 at 125 %),
# lower than the window with its frame (the probe checks both): checks that its window shows the
# program's own icon (the window class's, from the .exe's resources) and keeps its caption on the
# screen, then ends it with Escape. Usage: icon_test.sh LOADER PREFIX EXE ICONS_DIR PROBE
set -u
here=$(dirname "$0")
loader=$1
prefix=$2
exe=$3
icons=$4
probe=$5
xvfb_screen=1093x614x24
source "$here/../window_lib.sh"
source "$here/wine_lib.sh"
start_wine_display
start_wine_program "$exe" "$window_wait_seconds"
run_probe place 1093x614 taller ||
  fail "the window is not taller than the 1093 x 614 work area with its caption on it"
/usr/bin/python3 "$here/icon_check.py" "$window" "$icons" ||
  fail "the window's icon is not the program's"
press_escape
expect_exit_zero "Escape" "$exit_wait_seconds"
