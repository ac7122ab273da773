#!/usr/bin/python3
# Every way corvantis ends in a real window, each with status 0 and nothing on stderr: Escape, the
# shortest Escape tap, a window manager's close request (WM_DELETE_WINDOW) and SIGTERM, also while
# the X server is stopped, between frames or in the middle of writing one (within 100 ms: the
# program waits on no server that does not answer); and the keys that must not end it: letters,
# Return, arrows, and a burst of random keys and pointer moves (BURST_SEED=n repeats a burst).
import functools
import os
import random
import signal
import sys
import time

from Xlib import X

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
STOPPED_END_SECONDS = 0.1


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


def stopped(pid):
    """Whether the process is stopped by a signal (state T in /proc)."""
    with open(f"/proc/{pid}/stat", encoding="utf-8") as f:
        return f.read().rsplit(")", 1)[1].split()[0] == "T"


POLL_SYSCALL = 7  # x86-64: what Xlib's connection blocks in while the server takes nothing


def blocked_in_poll(pid):
    """Whether the process is in poll(2): at a frame it only reads the socket and sleeps, so in
    poll it is waiting for the server to take a frame it is writing."""
    with open(f"/proc/{pid}/syscall", encoding="utf-8") as f:
        return f.read().split()[0] == str(POLL_SYSCALL)


def flood_exposures(run):
    """A window mapped over the program's and unmapped again, many times: each exposure makes the
    program repaint, a frame's write the server must read."""
    cover = run.d.screen().root.create_window(0, 0, h.WIDTH, h.HEIGHT, 0, X.CopyFromParent,
                                              override_redirect=True)
    for _ in range(200):
        cover.map()
        cover.unmap()
    run.d.sync()  # the server has sent the exposures: the program's next frame repaints


def sigterm_server_stopped(options, writing):
    """SIGTERM while the X server is stopped ends the program within 100 ms with status 0: with
    the program idle between frames, and `writing` a frame the server does not take."""
    with x.program_in_xvfb([options.program], timed_end=True) as run:
        if writing:
            flood_exposures(run)
        run.server.send_signal(signal.SIGSTOP)
        try:
            h.wait_until(lambda: stopped(run.server.pid), "Xvfb stopped")
            if writing:
                h.wait_until(lambda: blocked_in_poll(run.program.process.pid),
                             "the program blocked writing a frame", program=run.program)
            h.check_running(run.program, "once the server stopped")
            sent = time.monotonic()
            run.program.process.send_signal(signal.SIGTERM)
            status = run.program.wait_exit(pause=0.002)
            seconds = time.monotonic() - sent
            print(f"status {status} {seconds * 1000:.0f} ms after SIGTERM")
            h.check(stopped(run.server.pid), "Xvfb ran again meanwhile")
        finally:
            run.server.send_signal(signal.SIGCONT)
        h.check(seconds <= STOPPED_END_SECONDS, f"took {seconds:.3f} s to end")
        h.check(status == 0, f"exit status {status}, stderr:\n{run.program.stderr()}")
        h.check(run.program.stderr() == "", f"it printed to stderr:\n{run.program.stderr()}")


ACTS = {"escape": press_escape, "escape_tap": tap_escape, "other_keys": press_other_keys,
        "burst": send_burst, "close_request": request_close, "sigterm": terminate}
CASES = {case: functools.partial(in_window, act) for case, act in ACTS.items()}
CASES["sigterm_server_stopped"] = functools.partial(sigterm_server_stopped, writing=False)
CASES["sigterm_server_stopped_writing"] = functools.partial(sigterm_server_stopped, writing=True)

if __name__ == "__main__":
    sys.exit(h.run_cases(CASES, "Ways corvantis ends, and keys that must not end it.",
                         seconds=30))
