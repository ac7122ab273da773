#!/usr/bin/python3
# When the kit cannot start, corvantis ends with 255 within a second, maps no window and prints
# one line saying why. An Xvfb of the test's own watches for any window being mapped meanwhile.
import os
import sys
import tempfile
import time

import xharness as h
from Xlib import X

FAIL_STATUS = 255
FAIL_SECONDS = 1.0
NO_WAYLAND = {"WAYLAND_DISPLAY": None, "WAYLAND_SOCKET": None, "XDG_RUNTIME_DIR": None}


def failing_env(display_name, **changes):
    """The sanitized build's exit takes LeakSanitizer's symbolizer most of a second on a busy
    machine, naming the frames of a suppressed libdbus leak; suppressions by library name need no
    symbols, so the timing stays the program's own."""
    lsan = ":".join(filter(None, [os.environ.get("LSAN_OPTIONS"), "symbolize=0"]))
    return h.program_env(display_name, LSAN_OPTIONS=lsan, **changes)


def expect_refusal(options, env, watched_display):
    watcher = h.connect(watched_display)
    root = watcher.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    watcher.sync()
    with h.running([options.program], env) as program:
        status = program.wait_exit()
        seconds = time.monotonic() - program.started
        stderr, stdout = program.stderr(), program.stdout()
    h.check(status == FAIL_STATUS, f"exit status {status}, not {FAIL_STATUS}; stderr:\n{stderr}")
    h.check(seconds <= FAIL_SECONDS, f"took {seconds:.2f} s to give up")
    lines = stderr.splitlines()
    h.check(len(lines) == 1 and stderr.endswith("\n"), f"stderr is not one line:\n{stderr}")
    h.check("window" in lines[0], f"the line does not say what failed: {lines[0]!r}")
    h.check(stdout == "", f"it printed to stdout: {stdout!r}")
    watcher.sync()
    while watcher.pending_events():
        event = watcher.next_event()
        h.check(event.type != X.MapNotify, "a window was mapped")
    watcher.close()
    print(f"status {status} after {seconds:.2f} s: {lines[0]}")


def no_display(options):
    with h.xvfb() as name:
        expect_refusal(options, failing_env(None, **NO_WAYLAND), name)


def no_display_empty_runtime_dir(options):
    # With a runtime directory, SDL's Wayland driver is tried too and must fail quietly.
    with h.xvfb() as name, tempfile.TemporaryDirectory() as runtime:
        env = failing_env(None, **dict(NO_WAYLAND, XDG_RUNTIME_DIR=runtime))
        expect_refusal(options, env, name)


def absent_server(options):
    with h.xvfb() as name:
        expect_refusal(options, failing_env(h.free_display_name(), **NO_WAYLAND), name)


def unknown_driver(options):
    # DISPLAY names a live server, so only the driver choice stops it.
    with h.xvfb() as name:
        expect_refusal(options, failing_env(name, SDL_VIDEODRIVER="nonexistent"), name)


CASES = {"no_display": no_display, "no_display_empty_runtime_dir": no_display_empty_runtime_dir,
         "absent_server": absent_server, "unknown_driver": unknown_driver}

if __name__ == "__main__":
    sys.exit(h.run_cases(CASES, "corvantis when its kit cannot start."))
