#!/usr/bin/python3
# A hidden window runs no frames: unmapped, or minimised by a window manager (openbox), for 2 s,
# the program waits without waking (no frame counted, no wake-up) until it is shown again, then
# shows the lattice and ends on Escape; SIGTERM or a close request still ends it while it waits.
# Built without sanitizers, with the pump counter preloaded to count frames.
import functools
import os
import signal
import sys
import time

from Xlib import X

import harness as h
import xharness as x

# Long enough for 120 frames had it kept running.
HIDDEN_SECONDS = 2
# Waking at 60 Hz would make 120 switches in those 2 s; the wait itself makes none.
MAX_HIDDEN_SWITCHES = 5
SHOWN_FRAMES = 10
ICONIC_STATE = 3  # ICCCM WM_STATE


def ways_to_hide(window_manager):
    """(hide, show) as xdotool commands: unmapped by hand without a window manager, minimised
    (iconified: unmapped, _NET_WM_STATE_HIDDEN) and activated again with one."""
    if window_manager:
        return "windowminimize", "windowactivate"
    return "windowunmap", "windowmap"


def hidden(d, window, window_manager):
    """Whether the window is hidden as the case hid it: unmapped, or minimised (iconic, and
    _NET_WM_STATE_HIDDEN) by the window manager."""
    if window.get_attributes().map_state != X.IsUnmapped:
        return False
    if not window_manager:
        return True
    state, net_states = x.wm_state(d, window)
    return state == ICONIC_STATE and "_NET_WM_STATE_HIDDEN" in net_states


def hidden_window(options, window_manager, end):
    """Starts the program, hides its window and expects no frame and almost no wake-up while it
    stays hidden; then `end` ends it with status 0."""
    os.makedirs(options.artifacts, exist_ok=True)
    counter = h.PumpCounter(h.pump_counter_library(options),
                            os.path.join(options.artifacts, f"{options.case}-pumps"))
    hide, show = ways_to_hide(window_manager)
    with x.program_in_xvfb([options.program], env_changes=counter.env_changes(),
                           managed=window_manager) as run:
        d, window, program = run.d, run.window, run.program
        counter.wait_for_frames(program, SHOWN_FRAMES, h.EXIT_SECONDS)  # it counts
        x.xdotool(run.name, hide, "--sync", str(window.id))
        h.wait_until(lambda: hidden(d, window, window_manager), f"the window hidden ({hide})")
        counter.wait_until_still(program)
        frames, switches = counter.pumps(), h.voluntary_switches(program.process.pid)
        time.sleep(HIDDEN_SECONDS)  # the span measured, not a wait for a state
        frames = counter.pumps() - frames
        switches = h.voluntary_switches(program.process.pid) - switches
        print(f"hidden ({hide}) for {HIDDEN_SECONDS} s: {frames} frames, {switches} "
              "voluntary context switches")
        h.check_running(program, "while hidden")
        h.check(hidden(d, window, window_manager), "the window was shown meanwhile")
        h.check(frames == 0, f"{frames} frames ran while the window was hidden")
        h.check(switches <= MAX_HIDDEN_SWITCHES,
                f"{switches} wake-ups in {HIDDEN_SECONDS} s while hidden")
        run.options, run.show, run.counter = options, show, counter
        h.expect_clean_exit(program, end(run))


def show_then_escape(run):
    x.xdotool(run.name, run.show, "--sync", str(run.window.id))
    # The focus went with the unmapped window; without a window manager nobody gives it back.
    x.xdotool(run.name, "windowfocus", "--sync", str(run.window.id))
    run.counter.wait_for_frames(run.program, SHOWN_FRAMES, h.EXIT_SECONDS)
    h.await_lattice(lambda: x.capture(run.d, run.window), run.options.artifacts, "shown-again")
    x.press_escape(run.name, run.window)
    return "Escape once shown again"


def terminate(run):
    run.program.process.send_signal(signal.SIGTERM)
    return "SIGTERM while hidden"


def request_close(run):
    x.send_close_request(run.d, run.window)
    return "WM_DELETE_WINDOW while hidden"

CASES = {name: h.Case(functools.partial(hidden_window, window_manager=manager, end=end),
                     seconds=40, tools=True, pump_counter=True)
         for name, manager, end in (("hidden_unmapped", False, show_then_escape),
                                    ("hidden_minimised", True, show_then_escape),
                                    ("hidden_sigterm", False, terminate),
                                    ("hidden_close_request", True, request_close))}

if __name__ == "__main__":
    sys.exit(h.run_cases(CASES, "A hidden window runs no frames and still ends as it should."))
