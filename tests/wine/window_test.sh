#!/usr/bin/env bash
# Runs corvantis.exe under Wine in a 1280 x 1024 Xvfb of its own: checks the window's title, its
# client area pixel for pixel and its place (centred on the work area), then that Escape after a
# lone F10 tap ends it with 0; then (a second run) that the lattice is whole while the window
# menu's loop runs and that a window manager's close request (WM_DELETE_WINDOW) ends it with 0;
# then (a third, at 144 dpi) that the lattice is still exact, a whole 1 x 1 scale with no grey,
# and that the end of the Windows session ends it with 0 within 2 s.
# Usage: window_test.sh LOADER PREFIX EXE PROBE
set -u
here=$(dirname "$0")
loader=$1
prefix=$2
exe=$3
probe=$4
xvfb_screen=1280x1024x24
source "$here/../window_lib.sh"
source "$here/wine_lib.sh"
start_wine_display
start_wine_program "$exe" "$window_wait_seconds"
expect_title
expect_lattice() {
  /usr/bin/python3 "$here/window_check.py" lattice "$window" || fail "the client area is not the lattice $1"
}
# Keys sent through X go to the window in front.
expect_in_front() { run_probe front || fail "the window is not in front $1"; }

expect_lattice ""
run_probe place 1280x1024 fits || fail "the window is not centred on the 1280 x 1024 work area"
# A lone F10 tap must not enter keyboard menu mode, which would take the Escape for itself.
expect_in_front "for F10"
xdotool mousemove --window "$window" 100 100 key F10
press_escape
expect_exit_zero "F10, then Escape" "$exit_wait_seconds"

start_wine_program "$exe" "$window_wait_seconds"
# The window menu runs a modal loop that the frame loop waits out: Windows asks the window itself
# to paint what the menu uncovers.
expect_lattice "before the window menu"
expect_in_front "for alt+space"
xdotool mousemove --window "$window" 100 100 key alt+space
run_probe menu open || fail "alt+space did not open the window menu"
# The first Escape closes the menu's popup and stays in menu mode; the second leaves it.
xdotool key Escape
run_probe menu closed || fail "Escape did not close the window menu's popup alone"
expect_running "Escape in the window menu"
expect_lattice "after the window menu closed"
xdotool key Escape
run_probe menu off || fail "the second Escape did not leave menu mode"
expect_running "Escape in menu mode"
expect_lattice "after menu mode"
/usr/bin/python3 "$here/window_check.py" close "$window" || fail "cannot send WM_DELETE_WINDOW"
expect_exit_zero "WM_DELETE_WINDOW" "$exit_wait_seconds"

# 150 %: the window stays at the largest whole scale, 1, and exact; Wine stretches nothing.
set_dpi 144
start_wine_program "$exe" "$window_wait_seconds"
run_probe dpi 144 || fail "LogPixels 144 did not take"
expect_lattice "at 144 dpi"
run_probe end-session || fail "the end of the session did not end it with 0 within 2 s"
expect_exit_zero "WM_ENDSESSION" "$exit_wait_seconds"
