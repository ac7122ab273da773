# What the X11 window managers of the desktop cases share (kwin_x11.py, xfwm4.py): the program in
# an Xvfb of its own under a window manager that frames, composites and focuses its window, and
# draws a title bar. On Xvfb, GetImage of the root window returns what the compositor painted.
import contextlib
import os
import tempfile

from Xlib import X, error as xerror
from Xlib.protocol import event as xevent

import harness as h
import xharness as x
from desktops import Desktop

NORMAL_STATE = 1  # ICCCM WM_STATE
PAGER_SOURCE = 2  # _NET_CLOSE_WINDOW's source indication: a pager or taskbar, as the user's hand


def compositing_manager(d):
    """Whether a compositing manager has claimed the screen: it owns _NET_WM_CM_S<screen>. KWin
    keeps that claim while its compositing is suspended."""
    selection = d.intern_atom(f"_NET_WM_CM_S{d.get_default_screen()}")
    return d.get_selection_owner(selection) != X.NONE


def redirected(d, window):
    """Whether the window is redirected off screen (Composite): a compositor paints it, not the
    server. Naming its pixmap fails with BadMatch otherwise."""
    refused = xerror.CatchError(xerror.BadMatch)
    pixmap = window.composite_name_window_pixmap(onerror=refused)
    d.sync()
    if refused.get_error():
        return False
    pixmap.free()
    return True


def top_level(d, window):
    """The child of the root window that holds `window`: a window manager's frame, or itself."""
    root = d.screen().root
    while True:
        parent = window.query_tree().parent
        if parent == root:
            return window
        window = parent


def in_titled_frame(d, window):
    """Whether the window sits in a frame of the window manager's with room above it for a title
    bar: reparented, and the frame's top above the window's."""
    frame = top_level(d, window)
    window_top = -window.translate_coords(d.screen().root, 0, 0).y
    return frame != window and frame.get_geometry().y < window_top


def synthetic_configure_seen(d):
    """Whether a ConfigureNotify that a client sent (not the server) is among `d`'s events."""
    seen = False
    while d.pending_events():
        event = d.next_event()
        seen = seen or (event.type == X.ConfigureNotify and event.send_event)
    return seen


def wm_round_trip(display_name, window, seconds=h.EXIT_SECONDS):
    """Returns once the window manager has handled a request sent now, and so what it had queued
    before it (KWin suspends compositing for a window a moment after managing it): asked to
    configure its client as it is, it answers with a synthetic ConfigureNotify (ICCCM 4.1.5)."""
    d = x.connect(display_name)
    try:
        client = d.create_resource_object("window", window.id)
        client.change_attributes(event_mask=X.StructureNotifyMask)
        geometry = client.get_geometry()
        client.configure(width=geometry.width, height=geometry.height)
        d.flush()
        h.wait_until(lambda: synthetic_configure_seen(d),
                     "the window manager's answer to a ConfigureRequest", seconds)
    finally:
        d.close()


def title_shown(d, window):
    """The title as the window manager shows it: _NET_WM_VISIBLE_NAME where it sets one (a title
    it changed), else the _NET_WM_NAME it reads; UTF-8."""
    utf8 = d.intern_atom("UTF8_STRING")
    for name in ("_NET_WM_VISIBLE_NAME", "_NET_WM_NAME"):
        title = window.get_full_property(d.intern_atom(name), utf8)
        if title is not None:
            return title.value.decode("utf-8")
    return None


def request_wm_close(d, window):
    """A pager's close: _NET_CLOSE_WINDOW sent to the root window, which the window manager turns
    into its own close (WM_DELETE_WINDOW to the program)."""
    root = d.screen().root
    message = xevent.ClientMessage(window=window, client_type=d.intern_atom("_NET_CLOSE_WINDOW"),
                                   data=(32, [X.CurrentTime, PAGER_SOURCE, 0, 0, 0]))
    root.send_event(message, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    d.flush()


class ReparentingDesktop(Desktop):
    """A window manager that frames, composites and focuses the program's window, in an Xvfb of
    its own (the XRun `run`), as desktop_test.py's table drives a desktop."""

    shown_title = h.TITLE

    def __init__(self, run, wm):
        self.run, self.wm = run, wm

    def start(self):
        return self.run.start().program

    def window(self, program):
        """The program's window once the window manager, still managing the screen, has framed
        it and set it normal, with compositing on."""
        d, window = self.run.d, self.run.window
        h.wait_until(lambda: in_titled_frame(d, window), "the window in a frame with a title bar",
                     program=program)
        h.wait_until(lambda: x.wm_state(d, window)[0] == NORMAL_STATE, "WM_STATE normal",
                     program=program)
        # Composited: the screen shows it as the compositor paints it.
        wm_round_trip(self.run.name, window)
        claimed, painted = compositing_manager(d), redirected(d, top_level(d, window))
        bypass = window.get_full_property(d.intern_atom("_NET_WM_BYPASS_COMPOSITOR"),
                                          X.AnyPropertyType)
        h.check(claimed and painted, f"not composited: _NET_WM_CM_S0 {'' if claimed else 'not '}"
                f"owned, the window's frame {'' if painted else 'not '}redirected (its "
                f"_NET_WM_BYPASS_COMPOSITOR is {bypass.value[0] if bypass else None})")
        h.check(self.run.wm_process.poll() is None and x.manager_name(d) == self.wm.name,
                f"{self.wm.name} no longer manages the screen")
        return window

    def title(self, window):
        return title_shown(self.run.d, window)

    def capture(self, window):
        return x.capture(self.run.d, window)

    def press_escape(self, window):
        h.wait_until(lambda: x.has_focus(self.run.d, window), "the window manager's focus on it",
                     program=self.run.program)
        x.press_escape(self.run.name, window)

    def close(self, window):
        request_wm_close(self.run.d, window)


@contextlib.contextmanager
def reparenting_desktop(options, wm):
    """`wm` (a WindowManager) on an Xvfb of the case's own, with a session bus, HOME and XDG
    directories of its own, and the program, not started, without them; yields the
    ReparentingDesktop. No process of the run may be left once it is over."""
    with contextlib.ExitStack() as ending:
        mark = ending.enter_context(h.no_process_left())
        dirs = h.fresh_dirs(ending.enter_context(tempfile.TemporaryDirectory(prefix="xwm-")))
        wm_env = {**h.fresh_env_changes(dirs), h.RUN_MARK: mark, **wm.env_changes}
        # Without a bus of their own, KWin and xfwm4 would autolaunch one (dbus-x11), and that
        # bus and what it started would outlive the case.
        bus = ending.enter_context(h.session_bus(dirs["XDG_RUNTIME_DIR"],
                                                 h.changed_env(os.environ, **wm_env)))
        wm = wm._replace(env_changes={**wm_env, "DBUS_SESSION_BUS_ADDRESS": bus})
        run = ending.enter_context(x.program_in_xvfb([options.program], managed=wm, started=False,
                                                   env_changes={h.RUN_MARK: mark}))
        yield ReparentingDesktop(run, wm)
