#!/usr/bin/python3
# What the X11 window tells a window manager and how it answers one: WM_CLASS as the desktop entry
# names it, the process and host, its type, protocols and fixed size, a ping answered; a window
# manager that is stopped, or just claiming the screen, as the window opens: start-up never hangs
# (SIGTERM ends it, a window manager that continues shows the window, one that never maps it ends
# start-up with one line); and the screen saver kept off while the window is shown, not while it
# is hidden, and a server without the screen saver's extension or a kit without its library.
import configparser
import os
import signal
import socket
import subprocess
import sys
import time

from Xlib import X, Xatom, Xutil, error as xerror
from Xlib.ext import screensaver
from Xlib.protocol import event as xevent

import harness as h
import xharness as x

DESKTOP_ENTRY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging",
                             "corvantis.desktop")
WM_CLASS = ("corvantis", "Corvantis")
MAP_BOUND_SECONDS = 5  # the kit's start-up bound on the window being shown
SIGNAL_SECONDS = 1.0
CLAIMING_STARTS = 40
SAVER_TIMEOUT = 1  # seconds: the least the server takes


def program_window(d, program, seconds=h.START_SECONDS):
    """The program's top-level window once it has made it, mapped or not, framed or not: the
    window among the root's children and theirs whose _NET_WM_PID is the program's."""
    pid_atom = d.intern_atom("_NET_WM_PID")

    def pid_of(window):
        try:
            pid = window.get_full_property(pid_atom, Xatom.CARDINAL)
            return pid.value[0] if pid else None
        except xerror.BadWindow:
            return None  # gone since the tree was read

    def children(window):
        try:
            return window.query_tree().children
        except xerror.BadWindow:
            return []

    def made():
        for top in children(d.screen().root):
            for window in [top, *children(top)]:
                if pid_of(window) == program.process.pid:
                    return window
        return None

    return h.wait_until(made, "the program's window made", seconds, program=program)


def wm_class(options):
    """WM_CLASS is ("corvantis", "Corvantis"), and the desktop entry's StartupWMClass is its class,
    so docks group the window with its launcher."""
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    h.check(entry.read(DESKTOP_ENTRY), f"no desktop entry at {DESKTOP_ENTRY}")
    startup_class = entry["Desktop Entry"].get("StartupWMClass")
    with x.program_in_xvfb([options.program]) as run:
        shown = run.window.get_wm_class()
        print(f"WM_CLASS {shown}, StartupWMClass {startup_class}")
        h.check(shown == WM_CLASS, f"WM_CLASS is {shown}, not {WM_CLASS}")
        h.check(startup_class == WM_CLASS[1],
                f"the desktop entry's StartupWMClass is {startup_class}, not {WM_CLASS[1]}")
        x.send_close_request(run.d, run.window)
        h.expect_clean_exit(run.program, "WM_DELETE_WINDOW")


def atom_names(d, window, name):
    prop = window.get_full_property(d.intern_atom(name), Xatom.ATOM)
    return [d.get_atom_name(atom) for atom in (prop.value if prop else [])]


def expect_fixed_size(window, width, height):
    hints = window.get_wm_normal_hints()
    h.check(hints is not None, "no WM_NORMAL_HINTS")
    fixed = Xutil.PMinSize | Xutil.PMaxSize
    h.check(hints.flags & fixed == fixed, f"WM_NORMAL_HINTS flags {hints.flags:#x} hold no size")
    sizes = (hints.min_width, hints.min_height, hints.max_width, hints.max_height)
    h.check(sizes == (width, height, width, height),
            f"WM_NORMAL_HINTS' least and largest sizes are {sizes}, not {width} x {height}")


def wm_described(options):
    """_NET_WM_PID and WM_CLIENT_MACHINE name the process and its host; the window is a normal
    one that takes WM_DELETE_WINDOW and _NET_WM_PING, of a fixed 800 x 600 size; and at Xft.dpi
    192, where the window is twice as large, its fixed size is too."""
    with x.program_in_xvfb([options.program]) as run:
        d, window = run.d, run.window
        pid = window.get_full_property(d.intern_atom("_NET_WM_PID"), Xatom.CARDINAL)
        h.check(pid is not None and pid.value[0] == run.program.process.pid,
                f"_NET_WM_PID is {pid.value[0] if pid else None}, not {run.program.process.pid}")
        machine = window.get_wm_client_machine()
        h.check(machine == socket.gethostname(),
                f"WM_CLIENT_MACHINE is {machine!r}, not {socket.gethostname()!r}")
        types = atom_names(d, window, "_NET_WM_WINDOW_TYPE")
        h.check(types == ["_NET_WM_WINDOW_TYPE_NORMAL"], f"_NET_WM_WINDOW_TYPE is {types}")
        protocols = {d.get_atom_name(atom) for atom in window.get_wm_protocols() or []}
        h.check({"WM_DELETE_WINDOW", "_NET_WM_PING"} <= protocols, f"WM_PROTOCOLS is {protocols}")
        expect_fixed_size(window, h.WIDTH, h.HEIGHT)
        x.send_close_request(d, window)
        h.expect_clean_exit(run.program, "WM_DELETE_WINDOW")
    with x.program_in_xvfb([options.program], screen="2048x1536x24", started=False) as run:
        subprocess.run(["xrdb", "-merge"], input=b"Xft.dpi: 192\n", env=x.program_env(run.name),
                       check=True, timeout=30)
        h.check(b"Xft.dpi:\t192" in resources(run.d), "Xft.dpi 192 is not in RESOURCE_MANAGER")
        window = run.start().window
        geometry = window.get_geometry()
        h.check((geometry.width, geometry.height) == (2 * h.WIDTH, 2 * h.HEIGHT),
                f"at Xft.dpi 192 the window is {geometry.width} x {geometry.height}")
        expect_fixed_size(window, 2 * h.WIDTH, 2 * h.HEIGHT)


def resources(d):
    prop = d.screen().root.get_full_property(Xatom.RESOURCE_MANAGER, Xatom.STRING)
    return prop.value if prop else b""


def root_messages(d):
    """The client messages `d` has been sent through the root window since it last looked."""
    messages = []
    while d.pending_events():
        event = d.next_event()
        if event.type == X.ClientMessage:
            messages.append(event)
    return messages


def wm_ping(options):
    """A window manager's _NET_WM_PING comes back to the root window, its timestamp and window
    unchanged: the window is answering."""
    with x.program_in_xvfb([options.program]) as run:
        d, window = run.d, run.window
        root, protocols = d.screen().root, d.intern_atom("WM_PROTOCOLS")
        ping = d.intern_atom("_NET_WM_PING")
        root.change_attributes(event_mask=X.SubstructureNotifyMask)
        d.sync()
        # The listener hears what goes to the root window as a window manager would: a message
        # of its own, sent there the way the answer must be.
        mark = xevent.ClientMessage(window=root, client_type=d.intern_atom("CORVANTIS_MARK"),
                                    data=(32, [0, 0, 0, 0, 0]))
        root.send_event(mark, event_mask=X.SubstructureNotifyMask | X.SubstructureRedirectMask)
        h.wait_until(lambda: root_messages(d), "the listener hearing the root window's messages")
        for stamp in (1234, 5678):
            message = xevent.ClientMessage(window=window, client_type=protocols,
                                           data=(32, [ping, stamp, window.id, 0, 0]))
            window.send_event(message, event_mask=X.NoEventMask)
            d.flush()

            def answered(stamp=stamp):
                return any(m.window == root and m.client_type == protocols and
                           list(m.data[1][:3]) == [ping, stamp, window.id]
                           for m in root_messages(d))

            h.wait_until(answered, f"the answer to ping {stamp}", program=run.program)
        print("both pings answered")
        x.press_escape(run.name, window)
        h.expect_clean_exit(run.program, "Escape")


# --- a window manager stopped, or claiming the screen, as the window opens -----------------------


def stopped(pid):
    """Whether the process is stopped by a signal (state T in /proc)."""
    with open(f"/proc/{pid}/stat", encoding="utf-8") as f:
        return f.read().rsplit(")", 1)[1].split()[0] == "T"


SERVER_ANSWER_SECONDS = 1


def server_answers(display_name):
    """Whether the X server answers a new client within a second: a window manager stopped while
    it grabs the server holds every other client until it runs again."""
    try:
        subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                       env=x.program_env(display_name), capture_output=True,
                       timeout=SERVER_ANSWER_SECONDS, check=True)
        return True
    except subprocess.TimeoutExpired:
        return False


def stop_wm_between_grabs(run):
    """openbox stopped at a moment it holds no server grab: stopped, the server seen to answer,
    else continued and stopped again."""
    def stopped_and_answering():
        run.wm_process.send_signal(signal.SIGSTOP)
        h.wait_until(lambda: stopped(run.wm_process.pid), "openbox stopped")
        if server_answers(run.name):
            return True
        run.wm_process.send_signal(signal.SIGCONT)
        h.wait_until(lambda: not stopped(run.wm_process.pid), "openbox running again")
        return False

    h.wait_until(stopped_and_answering, "openbox stopped between its server grabs", pause=0.05)


def start_under_stopped_wm(options, run):
    """openbox managing the screen, then stopped; the program started, its window made and not
    mapped, openbox still stopped. The program's process."""
    stop_wm_between_grabs(run)
    program = h.Program([options.program], h.without_symbols(x.program_env(run.name)))
    window = program_window(run.d, program)
    h.wait_until(lambda: window.get_wm_class() == WM_CLASS, "the window described",
                 program=program)
    h.check(window.get_attributes().map_state == X.IsUnmapped, "the window is mapped")
    h.check(stopped(run.wm_process.pid), "openbox runs again")
    return program, window


def wm_stopped_sigterm(options):
    """SIGTERM ends a start-up waiting on a stopped window manager within a second."""
    with x.program_in_xvfb([options.program], managed=True, started=False) as run:
        program, _ = start_under_stopped_wm(options, run)
        try:
            sent = time.monotonic()
            program.process.send_signal(signal.SIGTERM)
            status = program.wait_exit(h.EXIT_SECONDS, pause=0.005)
            seconds = time.monotonic() - sent
            print(f"status {status} {seconds * 1000:.0f} ms after SIGTERM")
            h.check(seconds <= SIGNAL_SECONDS, f"took {seconds:.2f} s to end")
            # Until the window is shown the signal keeps its default action.
            h.check(status == -signal.SIGTERM, f"status {status}")
        finally:
            program.close()
            run.wm_process.send_signal(signal.SIGCONT)


def wm_stopped_continued(options):
    """A window manager stopped as the window opens and continued within the start-up bound:
    it maps the window, which shows the lattice and ends on Escape."""
    with x.program_in_xvfb([options.program], managed=True, started=False) as run:
        program, _ = start_under_stopped_wm(options, run)
        try:
            h.check_running(program, "while openbox was stopped")
            run.wm_process.send_signal(signal.SIGCONT)
            window = x.managed_window(run.d, program)
            print(f"shown {time.monotonic() - program.started:.2f} s after its start")
            h.await_lattice(lambda: x.capture(run.d, window), options.artifacts, options.case)
            h.wait_until(lambda: x.has_focus(run.d, window), "openbox's focus on it",
                         program=program)
            x.press_escape(run.name, window)
            h.expect_clean_exit(program, "Escape")
        finally:
            program.close()


def wm_never_maps(options):
    """A window manager that stays stopped never maps the window: start-up ends with 255 and one
    line once the bound has passed."""
    with x.program_in_xvfb([options.program], managed=True, started=False) as run:
        program, _ = start_under_stopped_wm(options, run)
        try:
            h.expect_end_with_line(program, h.FAIL_STATUS, program.started,
                                   MAP_BOUND_SECONDS + 2, ["window manager", "did not show"])
        finally:
            program.close()
            run.wm_process.send_signal(signal.SIGCONT)


def wm_selection_owned(d):
    return d.get_selection_owner(d.intern_atom("WM_S0")) != X.NONE


def claiming_start(options, run, turn):
    """openbox started, and the program started as it claims the screen: at once, or the moment
    it owns WM_S0; its debug output on for half the turns, which slows it. The program shows its
    window and then ends on a close request, or ends with 255 and one line: it never hangs."""
    d = run.d
    command = ["openbox", "--sm-disable", *(["--debug"] if turn % 4 >= 2 else [])]
    wm = subprocess.Popen(command, env=x.program_env(run.name), stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    try:
        if turn % 2:
            h.wait_until(lambda: wm_selection_owned(d), "openbox owning WM_S0", pause=0.001)
        program = h.Program([options.program], h.without_symbols(x.program_env(run.name)))
        try:
            window = program_window(d, program)
            deadline = MAP_BOUND_SECONDS + h.EXIT_SECONDS
            h.wait_until(lambda: not program.running() or x.is_viewable(window),
                         f"turn {turn}: the window shown or the program ended", deadline)
            if program.running():
                # A close request ends it whether its start-up has returned yet or not.
                x.send_close_request(d, window)
                h.expect_clean_exit(program, f"turn {turn}: WM_DELETE_WINDOW once shown")
                outcome = "shown"
            else:
                h.expect_end_with_line(program, h.FAIL_STATUS, program.started, deadline,
                                       ["window"])
                outcome = "ended with one line"
        finally:
            program.close()
        # The turn raced what it meant to: openbox did claim the screen.
        h.wait_until(lambda: x.manager_name(d) == "Openbox", f"turn {turn}: openbox managing")
        return outcome
    finally:
        h.stop(wm)
        h.wait_until(lambda: not wm_selection_owned(d), "openbox gone")


def wm_claiming(options):
    with x.program_in_xvfb([options.program], started=False) as run:
        outcomes = [claiming_start(options, run, turn) for turn in range(CLAIMING_STARTS)]
    print(f"{CLAIMING_STARTS} starts as openbox claimed the screen: "
          f"{outcomes.count('shown')} shown, {outcomes.count('ended with one line')} ended")


# --- the screen saver ----------------------------------------------------------------------------


def saver(d):
    return d.screen().root.screensaver_query_info()


def screen_saver(options):
    """With the saver's timeout at 1 s, it activates with no window (the set-up holds); with the
    window shown it stays off however long the server is idle; hidden, it activates; shown again
    and the saver ended as a user's key would end it, it stays off again."""
    with x.program_in_xvfb([options.program], started=False) as run:
        d = run.d
        h.check(d.query_extension("MIT-SCREEN-SAVER") is not None,
                "the server has no MIT-SCREEN-SAVER")
        d.set_screen_saver(SAVER_TIMEOUT, 0, X.DefaultBlanking, X.DefaultExposures)
        d.sync()
        h.wait_until(lambda: saver(d).state == screensaver.StateOn, "the saver on, no window")
        d.force_screen_saver(X.ScreenSaverReset)
        d.sync()
        window = run.start().window
        idle_ms = 3 * SAVER_TIMEOUT * 1000

        def stayed_off(shown_since):
            info = saver(d)
            h.check(info.state == screensaver.StateOff, f"the saver is on ({info.state}) while "
                    f"the window is shown, the server idle {info.idle} ms")
            return info.idle >= shown_since + idle_ms

        idle = saver(d).idle
        h.wait_until(lambda: stayed_off(idle), f"the server idle {idle_ms} ms more",
                     program=run.program)
        x.xdotool(run.name, "windowunmap", "--sync", str(window.id))
        h.check(window.get_attributes().map_state == X.IsUnmapped, "the window is mapped")
        h.wait_until(lambda: saver(d).state == screensaver.StateOn, "the saver on, window hidden",
                     program=run.program)
        x.xdotool(run.name, "windowmap", "--sync", str(window.id))
        h.check(x.is_viewable(window), "the window is not shown")
        d.force_screen_saver(X.ScreenSaverReset)
        d.sync()
        h.check(saver(d).state == screensaver.StateOff, "the saver is still on")
        idle = saver(d).idle
        h.wait_until(lambda: stayed_off(idle), f"the server idle {idle_ms} ms more",
                     program=run.program)
        x.send_close_request(d, window)
        h.expect_clean_exit(run.program, "WM_DELETE_WINDOW")


def screen_saver_absent(options):
    """A server without MIT-SCREEN-SAVER: the window shows its lattice all the same and ends on
    Escape."""
    with x.program_in_xvfb([options.program], server_options=["-extension", "MIT-SCREEN-SAVER"],
                           started=False) as run:
        h.check(run.d.query_extension("MIT-SCREEN-SAVER") is None,
                "the server has MIT-SCREEN-SAVER")
        window = run.start().window
        h.await_lattice(lambda: x.capture(run.d, window), options.artifacts, options.case)
        x.press_escape(run.name, window)
        h.expect_clean_exit(run.program, "Escape")


def screen_saver_library_absent(options):
    """A libXss.so.1 that cannot be loaded, on a server with MIT-SCREEN-SAVER: the window shows
    its lattice with no libXss mapped, the saver comes on while it is shown (nothing suspends
    it), and Escape ends it."""
    with h.unloadable_libraries("libXss.so.1") as directory, \
            x.program_in_xvfb([options.program], env_changes={"LD_LIBRARY_PATH": directory},
                              started=False) as run:
        d = run.d
        h.check(d.query_extension("MIT-SCREEN-SAVER") is not None,
                "the server has no MIT-SCREEN-SAVER")
        d.set_screen_saver(SAVER_TIMEOUT, 0, X.DefaultBlanking, X.DefaultExposures)
        d.force_screen_saver(X.ScreenSaverReset)
        d.sync()
        window = run.start().window
        loaded = h.mapped_files(run.program, h.X11_LIBRARY)
        h.check(any("/libX11.so" in path for path in loaded), f"no libX11 mapped: {loaded}")
        h.check(not any("/libXss.so" in path for path in loaded), f"libXss came in: {loaded}")
        h.await_lattice(lambda: x.capture(d, window), options.artifacts, options.case)
        h.wait_until(lambda: saver(d).state == screensaver.StateOn, "the saver on, window shown",
                     program=run.program)
        x.press_escape(run.name, window)
        h.expect_clean_exit(run.program, "Escape")


CASES = {"wm_class": wm_class, "wm_described": wm_described, "wm_ping": wm_ping,
         "wm_stopped_sigterm": wm_stopped_sigterm, "wm_stopped_continued": wm_stopped_continued,
         "wm_never_maps": wm_never_maps,
         # 40 starts, each to its window or its one line.
         "wm_claiming": h.Case(wm_claiming, seconds=180), "screen_saver": screen_saver,
         "screen_saver_absent": screen_saver_absent,
         "screen_saver_library_absent": screen_saver_library_absent}

if __name__ == "__main__":
    sys.exit(h.run_cases(CASES, "The X11 window and the window manager, and the screen saver.",
                         seconds=40))
