#!/usr/bin/python3
# When the kit cannot start, corvantis ends with 255 within a second, maps no window and prints
# one line saying why. An Xvfb of the test's own watches for any window being mapped meanwhile.
import sys
import tempfile

import harness as h
import xharness as x
from Xlib import X

FAIL_SECONDS = 1.0
NO_WAYLAND = {"WAYLAND_DISPLAY": None, "WAYLAND_SOCKET": None, "XDG_RUNTIME_DIR": None}


def expect_refusal(options, env, watched_display):
    """Refused within FAIL_SECONDS with one line naming the window, and no window mapped on the
    watched display meanwhile."""
    watcher = x.connect(watched_display)
    watcher.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
    watcher.sync()
    h.expect_refusal([options.program], env, FAIL_SECONDS, ["window"])
    watcher.sync()
    while watcher.pending_events():
        event = watcher.next_event()
        h.check(event.type != X.MapNotify, "a window was mapped")
    watcher.close()


def no_display(options):
    with x.xvfb() as name:
        expect_refusal(options, x.program_env(None, **NO_WAYLAND), name)


def no_display_empty_runtime_dir(options):
    # With a runtime directory, SDL's Wayland driver is tried too and must fail quietly.
    with x.xvfb() as name, tempfile.TemporaryDirectory() as runtime:
        env = x.program_env(None, **dict(NO_WAYLAND, XDG_RUNTIME_DIR=runtime))
        expect_refusal(options, env, name)


def absent_server(options):
    with x.xvfb() as name:
        expect_refusal(options, x.program_env(x.free_display_name(), **NO_WAYLAND), name)


def unknown_driver(options):
    # DISPLAY names a live server, so only the driver choice stops it.
    with x.xvfb() as name:
        expect_refusal(options, x.program_env(name, SDL_VIDEODRIVER="nonexistent"), name)


CASES = {"no_display": no_display, "no_display_empty_runtime_dir": no_display_empty_runtime_dir,
         "absent_server": absent_server, "unknown_driver": unknown_driver}

if __name__ == "__main__":
    sys.exit(h.run_cases(CASES, "corvantis when its kit cannot start."))
