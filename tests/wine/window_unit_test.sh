#!/usr/bin/env bash
# Runs a gtest program that needs real windows (win32_window_test.exe) under Wine in a 1920 x 1440
# Xvfb of its own, then corvantis.exe there at 192 dpi: its client area must be the lattice in
# 2 x 2 blocks of pure black and white, and Escape must end it with 0.
# Usage: window_unit_test.sh LOADER PREFIX TEST_EXE EXE PROBE
set -u
here=$(dirname "$0")
loader=$1
prefix=$2
test_exe=$3
exe=$4
probe=$5
xvfb_screen=1920x1440x24  # room for the window at twice the size
source "$here/../window_lib.sh"
source "$here/wine_lib.sh"
start_wine_display
"$here/wine.sh" "$loader" "$prefix" "$test_exe"
unit_status=$?

set_dpi 192
start_wine_program "$exe" "$window_wait_seconds"
run_probe dpi 192 || fail "LogPixels 192 did not take"
/usr/bin/python3 "$here/window_check.py" lattice "$window" 2 ||
  fail "the client area at 192 dpi is not the lattice in 2 x 2 blocks"
press_escape
expect_exit_zero "Escape at 192 dpi" "$exit_wait_seconds"
[ "$unit_status" -eq 0 ] || fail "the window procedure's tests failed"
