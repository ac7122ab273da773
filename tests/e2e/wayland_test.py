#!/usr/bin/python3
# corvantis on Wayland with no X server: a headless sway (WLR_BACKENDS=headless, pixman renderer,
# no Xwayland) of the case's own, on a runtime directory and socket of its own (wlharness.py).
# When the suite runs as root, sway and corvantis run as the user corvantis-test (a copy of the
# program in a directory that user owns). swaymsg reads the window, grim captures it, and a
# virtual keyboard spoken to in the Wayland wire protocol types Linux key codes. The cases: the
# window's title, its 800 x 600 size and the lattice pixel for pixel, the lattice back after a
# switch to another workspace and back; no GL, EGL, Mesa driver or LLVM (nor libdecor's plugins)
# in the process's maps; Escape, the shortest Escape tap, other keys ignored, sway's close request
# and SIGTERM ending it with 0; nothing written (strace, fresh HOME); valgrind memcheck over at
# least 300 frames; the refusal (255 within 1 s and one line) when WAYLAND_DISPLAY names no socket
# or a fake compositor offers nothing, the 5 s bound on a fake compositor that never answers, and
# a file-size limit below the frame buffers' size (255 and the line, not SIGXFSZ); a close that
# comes while it starts (sway's for_window ... kill: 0, no frame); and libdecor's title bar with
# the exact lattice on a headless Weston, which draws no title bars (as GNOME). choice_test.py has
# which display it opens on.
import functools
import os
import re
import shutil
import signal
import sys
import tempfile
import time

import harness as h
import wlharness as w

STILL_RUNNING_SECONDS = 1.0
FAIL_SECONDS = 1.0
SILENT_SECONDS = 7.0  # the kit's 5 s bound on the compositor's answers, and a margin
# What a process has mapped when OpenGL came in: the GL and EGL libraries, Mesa's drivers, LLVM.
# (libgbm is there either way: SDL2 links it for its KMS driver, and it loads no driver unused.)
GL_LIBRARY = re.compile(r"libGL|libEGL|libglapi|/dri/|_dri\.so|libLLVM|swrast")
LIBDECOR_PLUGIN = re.compile(r"/libdecor/plugins")


class Run:
    """corvantis started in a sway with a keyboard plugged in, its window shown and focused."""

    def __init__(self, session, program, keyboard, view):
        self.session, self.program, self.keyboard, self.view = session, program, keyboard, view


def in_sway(act, options):
    """Starts corvantis on sway and hands the running window to `act`."""
    with w.sway(options.program) as session, w.virtual_keyboard(session) as keyboard:
        with session.start() as program:
            view = w.wait_for_lattice(session, program)
            act(Run(session, program, keyboard, view), options)


# --- what the window shows -----------------------------------------------------------------------


def title(run, options):
    name = run.view.get("name")
    h.check(name == h.TITLE, f"the title is {name!r}, not {h.TITLE!r}")


def client_area(run, options):
    area = run.view["window_rect"]
    size = (area["width"], area["height"])
    h.check(size == (h.WIDTH, h.HEIGHT), f"the client area is {size[0]}x{size[1]}")
    h.check(run.view["type"] == "floating_con", "a fixed-size window is not left floating")


def lattice(run, options):
    h.await_lattice(lambda: w.capture(run.session, *w.client_origin(run.view)),
                    options.artifacts, "wayland-lattice")


def hidden_and_shown(run, options):
    # Away to another workspace, where the output shows only its background, and back.
    origin = w.client_origin(run.view)
    w.show_workspace(run.session, "2")
    away = w.capture(run.session, *origin)
    h.check(h.WHITE not in away, "the window still shows on another workspace")
    w.show_workspace(run.session, "1")
    h.await_lattice(lambda: w.capture(run.session, *origin), options.artifacts,
                    "wayland-shown-again")


def no_gl(run, options):
    loaded = h.mapped_files(run.program, GL_LIBRARY)
    h.check(not loaded, "OpenGL came in: " + ", ".join(sorted(loaded)))
    plugins = h.mapped_files(run.program, LIBDECOR_PLUGIN)
    h.check(not plugins, "libdecor's plugins came in where sway draws the title bar: "
            + ", ".join(sorted(plugins)))


# --- keys and endings ----------------------------------------------------------------------------


def expect_clean_exit(run, how):
    h.expect_clean_exit(run.program, how)


def escape(run, options):
    run.keyboard.tap(w.KEY_ESCAPE)
    expect_clean_exit(run, "Escape")


def escape_tap(run, options):
    # Down and up in one write: they reach the program in one batch, between two key tests.
    run.keyboard.keys((w.KEY_ESCAPE, True), (w.KEY_ESCAPE, False))
    expect_clean_exit(run, "the shortest Escape tap")


def other_keys(run, options):
    codes = [*range(w.KEY_A - 14, w.KEY_Z + 7), w.KEY_ENTER, w.KEY_UP, w.KEY_DOWN, w.KEY_LEFT,
             w.KEY_RIGHT]
    run.keyboard.tap(*codes, pause=0.005)
    h.expect_still_running(run.program, "keys other than Escape", STILL_RUNNING_SECONDS)
    run.keyboard.tap(w.KEY_ESCAPE)  # the keyboard did reach it
    expect_clean_exit(run, "Escape after other keys")


def close_request(run, options):
    run.session.run("swaymsg", f"[app_id={w.APP_ID}]", "kill")
    expect_clean_exit(run, "the compositor's close request")


def sigterm(run, options):
    run.program.process.send_signal(signal.SIGTERM)
    expect_clean_exit(run, "SIGTERM")


# --- cases of their own --------------------------------------------------------------------------


def writes_nothing(options):
    """Under strace (which runs as the test's own user, tracing through setpriv), with fresh HOME,
    XDG directories and working directory, and the compositor's socket named by its full path."""
    with w.sway(options.program) as session, w.virtual_keyboard(session) as keyboard, \
            h.no_process_left() as mark:
        fresh = h.fresh_dirs(session.workdir, session.owner)
        env = session.program_env(WAYLAND_DISPLAY=session.socket_path(),
                                  **h.fresh_env_changes(fresh), **{h.RUN_MARK: mark})
        with tempfile.TemporaryDirectory(prefix="corvantis-strace-") as traces:
            trace_path = os.path.join(traces, "strace.log")
            tracer = h.strace_command(trace_path)
            with session.start(env, cwd=fresh["CWD"], tracer=tracer) as program:
                w.wait_for_lattice(session, program)
                keyboard.tap(w.KEY_ESCAPE)
                h.expect_clean_exit(program, "Escape under strace")
            h.expect_nothing_written(trace_path, fresh)


def expect_refusal(options, socket_name, runtime, seconds, words):
    """corvantis with only this Wayland socket, no X server: refused within `seconds`."""
    env = h.changed_env(os.environ, DISPLAY=None, WAYLAND_DISPLAY=socket_name,
                        XDG_RUNTIME_DIR=runtime, WAYLAND_SOCKET=None, SDL_VIDEODRIVER=None)
    h.expect_refusal([options.program], env, seconds, words)


def absent_compositor(options):
    """WAYLAND_DISPLAY naming no socket, and no X server: in a runtime directory, and with none
    (where libwayland would print a line of its own)."""
    with tempfile.TemporaryDirectory(prefix="corvantis-runtime-") as runtime:
        expect_refusal(options, "wayland-none", runtime, FAIL_SECONDS, ["wayland-none"])
    expect_refusal(options, "wayland-none", None, FAIL_SECONDS, ["wayland-none", "XDG_RUNTIME_DIR"])


def bare_compositor(options):
    """A compositor offering nothing the window needs: refused at once, naming what is missing."""
    with w.bare_compositor("wayland-bare", answers=True) as (runtime, heard):
        expect_refusal(options, "wayland-bare", runtime, FAIL_SECONDS, ["wl_compositor"])
        h.check(heard.is_set(), "the program never spoke to the bare compositor")


def silent_compositor(options):
    """A compositor that takes the connection and never answers: refused once the start-up bound
    (5 s) has passed, not left waiting."""
    with w.bare_compositor("wayland-silent", answers=False) as (runtime, heard):
        expect_refusal(options, "wayland-silent", runtime, SILENT_SECONDS, ["did not answer"])
        h.check(heard.is_set(), "the program never spoke to the silent compositor")


def libdecor(options):
    """On Weston, which draws no title bars, libdecor draws it; the lattice is exact, and SIGTERM
    still ends it with 0."""
    with w.weston(options.program) as session:
        with session.start() as program:
            deadline = time.monotonic() + h.START_SECONDS
            while not h.mapped_files(program, LIBDECOR_PLUGIN):
                h.check_running(program)
                h.check(time.monotonic() < deadline, "libdecor's plugin never came in")
                time.sleep(0.05)
            h.await_lattice(lambda: w.weston_lattice(session, program), options.artifacts,
                            "wayland-libdecor")
            program.process.send_signal(signal.SIGTERM)
            h.expect_clean_exit(program, "SIGTERM under libdecor")


def memcheck(options):
    """valgrind memcheck over at least 300 frames on sway (the pump counter's), ended by Escape:
    no memory error and nothing definitely lost (third-party noise in valgrind.supp)."""
    with w.sway(options.program) as session, w.virtual_keyboard(session) as keyboard:
        log_path = os.path.join(session.workdir, "memcheck.log")
        counter = h.PumpCounter(session.copy_in(h.pump_counter_library(options)),
                                os.path.join(session.workdir, "memcheck-pumps"))
        valgrind = h.memcheck_command(log_path, session.copy_in(h.MEMCHECK_SUPPRESSIONS))
        env = session.program_env(**counter.env_changes())
        with session.start(env, inside=valgrind) as program:
            w.wait_for_lattice(session, program, h.MEMCHECK_START_SECONDS)
            frames = counter.wait_for_frames(program, h.MEMCHECK_FRAMES,
                                             h.MEMCHECK_FRAMES_SECONDS)
            keyboard.tap(w.KEY_ESCAPE)
            status = program.wait_exit(h.MEMCHECK_START_SECONDS)
        os.makedirs(options.artifacts, exist_ok=True)
        kept = shutil.copy(log_path, os.path.join(options.artifacts, "wayland-memcheck.log"))
    h.expect_memcheck_clean(status, kept, frames)


def close_at_start(options):
    """sway closes the window the moment it maps (a for_window rule): the request, which comes
    while the kit starts, ends the program with 0 before any frame."""
    rule = f'for_window [app_id="{w.APP_ID}"] kill\n'
    with w.sway(options.program, config=rule) as session:
        with session.start() as program:
            h.expect_clean_exit(program, "closed as it opened")


def file_size_limit(options):
    """A file-size limit below the frame buffers' shared memory (ulimit -f): a start-up failure
    with its one line, not a process killed by SIGXFSZ."""
    limit_bytes = 1 << 20
    with w.sway(options.program) as session:
        command = session.as_user(["prlimit", f"--fsize={limit_bytes}", session.program])
        # Refused once the window is configured: a compositor's answers, not a fixed second.
        h.expect_refusal(command, session.env, h.EXIT_SECONDS, ["frame buffers", "File too large"])


ACTS = {"title": title, "client_area": client_area, "lattice": lattice,
        "hidden_and_shown": hidden_and_shown, "no_gl": no_gl, "escape": escape,
        "escape_tap": escape_tap, "other_keys": other_keys, "close_request": close_request,
        "sigterm": sigterm}
# Named wayland_* so that the ctest names (e2e.wayland_title, ...) say which display they use.
CASES = {f"wayland_{case}": functools.partial(in_sway, act) for case, act in ACTS.items()}
CASES.update(wayland_writes_nothing=h.Case(writes_nothing, seconds=60, tools=True),
             wayland_absent_compositor=absent_compositor,
             wayland_libdecor=libdecor, wayland_bare_compositor=bare_compositor,
             wayland_close_at_start=close_at_start, wayland_file_size_limit=file_size_limit,
             wayland_silent_compositor=silent_compositor,
             wayland_memcheck=h.Case(memcheck, seconds=120, tools=True, pump_counter=True,
                                     serial=True))

if __name__ == "__main__":
    sys.exit(h.run_cases(CASES, "corvantis on Wayland with no X server.", seconds=40))
