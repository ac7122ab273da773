#!/usr/bin/env bash
# Starts corvantis in an Xvfb of its own, checks its window's title, presses Escape and expects
# exit status 0.
set -u
test_name=window_smoke
source "$(dirname "$0")/window_lib.sh"
program=$1

trap stop_program_and_xvfb EXIT
start_xvfb
"$program" &
app_pid=$!
find_window 10
expect_title
press_escape
expect_exit_zero "Escape" 5
