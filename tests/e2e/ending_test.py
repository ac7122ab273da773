#!/usr/bin/python3
# Every way corvantis ends in a real window, each with status 0 and nothing on stderr: Escape, the
# shortest Escape tap, a window manager's close request and SIGTERM; and the keys that must not
# end it.
import os
import random
import signal
import sys
import time

import xharness as h

# Keys that are not Escape, from every part of the keyboard.
OTHER_KEYS = (
    [chr(c) for c in range(ord("a"), ord("z") + 1)] + [str(n) for n in range(10)]
    + [f"F{n}" for n in range(1, 13)]
    + ["Return", "space", "Tab", "BackSpace", "Up", "Down", "Left", "Right", "Home", "End",
       "Prior", "Next", "Insert", "Delete", "Shift_L", "Shift_R", "Control_L", "Control_R",
       "Alt_L", "Super_L", "Caps_Lock", "minus", "equal", "bracketleft", "semicolon", "comma",
       "period", "slash", "grave", "KP_Enter", "KP_1", "KP_Add", "Pause", "Menu"])
BURST_EVENTS = 400
STILL_RUNNING_SECONDS = 0.5


def in_window(options, act):
    """Starts corvantis, lets `act` end it, and expects a clean exit."""
    with h.xvfb() as name, h.running([options.program], h.program_env(name)) as program:
        d = h.connect(name)
        window = h.wait_for_window(d, program)
        h.wait_for_first_frame(d, window)
        how = act(name, d, window, program)
        h.expect_clean_exit(program, how)


def escape(options):
    def act(name, d, window, program):
        h.point_at(name, window)
        h.xdotool(name, "key", "Escape")
        return "Escape"

    in_window(options, act)


def escape_tap(options):
    # Down and up with no pause reach the program in one batch, between two of its key tests.
    def act(name, d, window, program):
        h.point_at(name, window)
        h.xdotool(name, "keydown", "--delay", "0", "Escape", "keyup", "--delay", "0", "Escape")
        return "the shortest Escape tap"

    in_window(options, act)


def expect_still_running(program, after):
    time.sleep(STILL_RUNNING_SECONDS)
    h.check(program.running(),
            f"ended with status {program.process.returncode} after {after}:\n{program.stderr()}")


def other_keys(options):
    def act(name, d, window, program):
        h.point_at(name, window)
        h.xdotool(name, "key", "--delay", "20", *[chr(c) for c in range(ord("a"), ord("z") + 1)],
                  "Return", "Up", "Down", "Left", "Right")
        expect_still_running(program, "letters, Return and arrows")
        h.xdotool(name, "key", "Escape")
        return "Escape after other keys"

    in_window(options, act)


def burst(options):
    seed = int(os.environ.get("BURST_SEED", random.randrange(1 << 32)))
    print(f"burst seed {seed} (BURST_SEED={seed} repeats it)")
    rng = random.Random(seed)

    def act(name, d, window, program):
        h.point_at(name, window)
        commands = []
        for _ in range(BURST_EVENTS):
            if rng.random() < 0.3:
                commands += ["mousemove", "--window", str(window.id),
                             str(rng.randrange(h.WIDTH)), str(rng.randrange(h.HEIGHT))]
            else:
                commands += ["key", "--delay", "0", rng.choice(OTHER_KEYS)]
        h.xdotool(name, *commands)
        expect_still_running(program, f"{BURST_EVENTS} random keys and pointer moves")
        h.expect_lattice(h.capture(d, window), options.artifacts, "burst")
        h.point_at(name, window)
        h.xdotool(name, "key", "Escape")
        return "Escape after a burst"

    in_window(options, act)


def close_request(options):
    # Not `xdotool windowclose`: that destroys the window instead of asking the program.
    def act(name, d, window, program):
        h.send_close_request(d, window)
        return "WM_DELETE_WINDOW"

    in_window(options, act)


def sigterm(options):
    def act(name, d, window, program):
        program.process.send_signal(signal.SIGTERM)
        return "SIGTERM"

    in_window(options, act)


CASES = {"escape": escape, "escape_tap": escape_tap, "other_keys": other_keys, "burst": burst,
         "close_request": close_request, "sigterm": sigterm}

if __name__ == "__main__":
    sys.exit(h.run_cases(CASES, "Ways corvantis ends, and keys that must not end it."))
