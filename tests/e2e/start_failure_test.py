#!/usr/bin/python3
# When the kit cannot start, corvantis ends with 255 within a second (within the 5 s bound for a
# server that never answers), maps no window and prints one line saying why: with DISPLAY unset,
# pointing at no server, with a libX11 that cannot be loaded, or SDL_VIDEODRIVER naming no
# driver, and for an X server that never answers (a stopped Xvfb); an Xvfb of the test's own
# watches for any window being mapped meanwhile. SIGTERM ends a start-up waiting on a server that
# never answers, X or Wayland, within 100 ms.
import contextlib
import signal
import sys
import tempfile
import time

import harness as h
import wlharness as w
import xharness as x
import xvfb
from Xlib import X

FAIL_SECONDS = 1.0
BOUND_SECONDS = 7.0  # the kit's 5 s bound on a server's first answer, and a margin
SIGNAL_SECONDS = 0.1
NO_WAYLAND = {"WAYLAND_DISPLAY": None, "WAYLAND_SOCKET": None, "XDG_RUNTIME_DIR": None}


def expect_refusal(options, env, watched_display, words=("window",)):
    """Refused within FAIL_SECONDS with one line naming the window (or saying `words`), and no
    window mapped on the watched display meanwhile."""
    watcher = x.connect(watched_display)
    watcher.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
    watcher.sync()
    h.expect_refusal([options.program], env, FAIL_SECONDS, words)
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


def xlib_unloadable(options):
    """A live X server, and a libX11.so.6 first on LD_LIBRARY_PATH that is no library: the line
    says why Xlib could not be loaded, naming that file (so it was the one found)."""
    with x.xvfb() as name, h.unloadable_libraries("libX11.so.6") as directory:
        env = x.program_env(name, LD_LIBRARY_PATH=directory, **NO_WAYLAND)
        expect_refusal(options, env, name, ["window", "Xlib", f"{directory}/libX11.so.6"])


def unknown_driver(options):
    # DISPLAY names a live server, so only the driver choice stops it.
    with x.xvfb() as name:
        expect_refusal(options, x.program_env(name, SDL_VIDEODRIVER="nonexistent"), name)


@contextlib.contextmanager
def stopped_x_server():
    """An Xvfb that takes connections and never answers them (stopped); yields the environment
    naming it, and a test of whether a client has connected to it (and so waits on it)."""
    server, name = xvfb.start()
    server.send_signal(signal.SIGSTOP)
    try:
        h.wait_until(lambda: stopped(server.pid), "Xvfb stopped")
        h.check(x.client_connections(name) == 0, "a stopped Xvfb already has a client")
        yield x.program_env(name, **NO_WAYLAND), lambda: x.client_connections(name) > 0
    finally:
        server.send_signal(signal.SIGCONT)
        xvfb.stop(server)


def stopped(pid):
    """Whether the process is stopped by a signal (state T in /proc)."""
    with open(f"/proc/{pid}/stat", encoding="utf-8") as f:
        return f.read().rsplit(")", 1)[1].split()[0] == "T"


@contextlib.contextmanager
def silent_compositor():
    """A Wayland socket whose server never answers; yields the environment naming it, and a test
    of whether a client has sent it a request (and so waits on it)."""
    with w.bare_compositor("wayland-silent", answers=False) as (runtime, heard):
        yield (x.program_env(None, WAYLAND_DISPLAY="wayland-silent", XDG_RUNTIME_DIR=runtime),
               heard.is_set)


def stopped_server(options):
    """Start-up gives up on an X server that never answers, within its bound."""
    with stopped_x_server() as (env, _):
        h.expect_refusal([options.program], env, BOUND_SECONDS, ["did not answer"])


def sigterm_while_starting(options):
    """SIGTERM ends a start-up that waits on a server that never answers, X11's or Wayland's,
    at once."""
    for waiting_on in (stopped_x_server, silent_compositor):
        with waiting_on() as (env, waiting), h.running([options.program],
                                                      h.without_symbols(env)) as program:
            h.wait_until(waiting, f"the program waiting on the {waiting_on.__name__}",
                         program=program)
            sent = time.monotonic()
            program.process.send_signal(signal.SIGTERM)
            status = program.wait_exit()
            seconds = time.monotonic() - sent
            print(f"{waiting_on.__name__}: status {status} {seconds * 1000:.0f} ms after SIGTERM")
            h.check(seconds <= SIGNAL_SECONDS, f"{waiting_on.__name__}: took {seconds:.3f} s")
            # Until the window opens the signal keeps its default action.
            h.check(status == -signal.SIGTERM, f"{waiting_on.__name__}: status {status}")


CASES = {"no_display": no_display, "no_display_empty_runtime_dir": no_display_empty_runtime_dir,
         "absent_server": absent_server, "xlib_unloadable": xlib_unloadable,
         "unknown_driver": unknown_driver,
         "stopped_server": stopped_server, "sigterm_while_starting": sigterm_while_starting}

if __name__ == "__main__":
    sys.exit(h.run_cases(CASES, "corvantis when its kit cannot start.", seconds=20))
