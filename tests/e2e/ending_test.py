#!/usr/bin/python3
# Every way corvantis ends in a real window, each with status 0 and nothing on stderr: Escape, the
# shortest Escape tap, a window manager's close request (WM_DELETE_WINDOW) and SIGTERM; and the
# keys that must not end it: letters, Return, arrows, and a burst of random keys and pointer moves
# (BURST_SEED=n repeats a burst).
import functools
import os
import random
import signal
import sys

import harness as h
import xharness as x

# Keys that are not Escape, from every part of the keyboard.
OTHER_KEYS = (
    [chr(c) for c in range(ord("a"), ord("z") + 1)] + [str(n) for n in range(10)]
    + [f"F{n}" for n in range(1, 13)]
    + ["Return", "space", "Tab", "BackSpace", "Up", "Down", "Left", "Right", "Home", "End",
       "Prior", "Next", "Insert", "Delete", "Shift_L", "Shift_R", "Control_L", "Control_R",
       "Alt_L", "Super_L", "Caps_Lock", "minus", "equal", "bracketleft", "semicolon", "comma",
       "period", "slash", "grave", "KP_Enter", "KP_1", "KP_Add", "Pause", "Menu"])
BURST_EVENTS = 400


def in_window(act, options):
    """Starts corvantis, lets `act` end it, and expects a clean exit."""
    with x.program_in_xvfb([options.program]) as run:
        run.options = options
        h.expect_clean_exit(run.program, act(run))


def press_escape(run):
    x.press_escape(run.name, run.window)
    return "Escape"


def tap_escape(run):
    # Down and up with no pause reach the program in one batch, between two of its key tests.
    x.point_at(run.name, run.window)
    x.xdotool(run.name, "keydown", "--delay", "0", "Escape", "keyup", "--delay", "0", "Escape")
    return "the shortest Escape tap"


def press_other_keys(run):
    x.point_at(run.name, run.window)
    x.xdotool(run.name, "key", "--delay", "20", *[chr(c) for c in range(ord("a"), ord("z") + 1)],
              "Return", "Up", "Down", "Left", "Right")
    h.expect_still_running(run.program, "letters, Return and arrows")
    return "Escape after other keys: " + press_escape(run)


def send_burst(run):
    seed = int(os.environ.get("BURST_SEED", random.randrange(1 << 32)))
    print(f"burst seed {seed} (BURST_SEED={seed} repeats it)")
    rng = random.Random(seed)
    x.point_at(run.name, run.window)
    commands = []
    for _ in range(BURST_EVENTS):
        if rng.random() < 0.3:
            commands += ["mousemove", "--window", str(run.window.id),
                         str(rng.randrange(h.WIDTH)), str(rng.randrange(h.HEIGHT))]
        else:
            commands += ["key", "--delay", "0", rng.choice(OTHER_KEYS)]
    x.xdotool(run.name, *commands)
    h.expect_still_running(run.program, f"{BURST_EVENTS} random keys and pointer moves")
    h.expect_lattice(x.capture(run.d, run.window), run.options.artifacts, "burst")
    return "Escape after a burst: " + press_escape(run)


def request_close(run):
    # Not `xdotool windowclose`: that destroys the window instead of asking the program.
    x.send_close_request(run.d, run.window)
    return "WM_DELETE_WINDOW"


def terminate(run):
    run.program.process.send_signal(signal.SIGTERM)
    return "SIGTERM"


ACTS = {"escape": press_escape, "escape_tap": tap_escape, "other_keys": press_other_keys,
        "burst": send_burst, "close_request": request_close, "sigterm": terminate}
CASES = {case: functools.partial(in_window, act) for case, act in ACTS.items()}

if __name__ == "__main__":
    sys.exit(h.run_cases(CASES, "Ways corvantis ends, and keys that must not end it.",
                         seconds=30))
