#!/usr/bin/env bash
# Runs a gtest program that needs real windows (win32_window_test.exe) under Wine in an Xvfb of its
# own. Usage: window_unit_test.sh LOADER PREFIX EXE
set -u
here=$(dirname "$0")
loader=$1
prefix=$2
exe=$3
test_name=window_unit_test
xvfb_screen=1920x1440x24  # room for the window at twice the size
source "$here/../window_lib.sh"
source "$here/wine_lib.sh"
start_wine_display
"$here/wine.sh" "$loader" "$prefix" "$exe"
