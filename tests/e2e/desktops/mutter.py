# GNOME's mutter 43 for the desktop cases: headless, as GNOME runs it but without gnome-shell, on
# a session bus of the case's own. Keys and the pointer go in through its remote desktop service
# and the screen comes out through its screen cast, which PipeWire and WirePlumber carry to
# gst-launch-1.0. mutter draws no title bars: libdecor's cairo plugin draws the program's. D-Bus
# is python3-gi's GDBus, whose GLib loop brings the screen cast's node in a signal, imported where
# used: the bench has no python3-gi.
import contextlib
import os
import re

import harness as h
import wlharness as w
import wlwire
from desktops import Desktop

MUTTER_SOCKET = "wayland-mutter"
MUTTER_MONITOR = (1280, 800)  # mutter's virtual monitor, which it names MUTTER_CONNECTOR
MUTTER_CONNECTOR = "Meta-0"
PIPEWIRE_SOCKET = "pipewire-0"
BUS_CALL_MS = 10000
REMOTE_DESKTOP, SCREEN_CAST = "org.gnome.Mutter.RemoteDesktop", "org.gnome.Mutter.ScreenCast"
DISPLAY_CONFIG = "org.gnome.Mutter.DisplayConfig"
CURSOR_HIDDEN = 0  # the screen cast's cursor-mode: the pointer is not in the frames
KEY_LEFTSHIFT = 42
# wl_seat's capabilities event and its bits.
SEAT_CAPABILITIES, SEAT_POINTER, SEAT_KEYBOARD = 0, 1, 2
# libdecor 0.1's cairo plugin: its title bar's height and colour while the window is active, and
# its buttons' width (the close button is the rightmost).
LIBDECOR_TITLE_HEIGHT, LIBDECOR_ACTIVE_TITLE, LIBDECOR_BUTTON_WIDTH = 24, 0x080706, 32
# mutter's Wayland server logs each request it is sent (WAYLAND_DEBUG=server): the title it got.
SET_TITLE = re.compile(r'xdg_toplevel@\d+\.set_title\("(.*)"\)$', re.MULTILINE)


def running_daemon(process, name):
    """Fails the case when a daemon it started has ended; True otherwise."""
    h.check(process.poll() is None, f"{name} exited with {process.returncode}")
    return True


def log_dir(top, name):
    """A directory of its own under `top` for a daemon's log (serving's compositor.log)."""
    path = os.path.join(top, name)
    os.mkdir(path)
    return path


def bus_connection(address):
    """A connection to the bus at `address`; None while nothing answers there."""
    from gi.repository import Gio, GLib

    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
             | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    try:
        return Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
    except GLib.Error:
        return None


def bus_call(bus, name, path, method, signature="", *values):
    """A D-Bus method call (`method` with its interface before the last dot); the answer's
    values."""
    from gi.repository import Gio, GLib

    interface, member = method.rsplit(".", 1)
    arguments = GLib.Variant(f"({signature})", values) if signature else None
    try:
        answer = bus.call_sync(name, path, interface, member, arguments, None,
                               Gio.DBusCallFlags.NONE, BUS_CALL_MS, None)
    except GLib.Error as error:
        raise h.CaseFailure(f"{method}: {error.message}") from None
    return answer.unpack()


def bus_has_owner(bus, name):
    return bus_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                    "org.freedesktop.DBus.NameHasOwner", "s", name)[0]


def dispatch_pending():
    """Runs the D-Bus signal handlers for what has come in."""
    from gi.repository import GLib

    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


@contextlib.contextmanager
def mutter_bus(session):
    """session_bus's session bus, named in session.env; yields the case's GDBus connection to it."""
    with w.session_bus(session) as address:
        session.env["DBUS_SESSION_BUS_ADDRESS"] = address
        bus = h.wait_until(lambda: bus_connection(address), "the session bus", h.START_SECONDS)
        try:
            yield bus
        finally:
            bus.close_sync(None)


@contextlib.contextmanager
def pipewire(session, top):
    """PipeWire and WirePlumber, which links a screen cast to its reader, run by the test user."""
    with w.serving(session, log_dir(top, "pipewire"), ["pipewire"], {}) as server:
        socket_path = os.path.join(session.env["XDG_RUNTIME_DIR"], PIPEWIRE_SOCKET)
        h.wait_until(lambda: running_daemon(server, "pipewire") and os.path.exists(socket_path),
                     "PipeWire's socket", h.START_SECONDS)
        with w.serving(session, log_dir(top, "wireplumber"), ["wireplumber"], {}):
            yield


@contextlib.contextmanager
def mutter_server(session, top, bus):
    """A headless mutter with one virtual monitor, its Wayland socket in session.env, once its
    remote desktop and screen cast services are on the bus. Its log, top's compositor.log, holds
    each Wayland request it is sent."""
    width, height = MUTTER_MONITOR
    command = ["mutter", "--wayland", "--headless", "--no-x11", "--wayland-display",
               MUTTER_SOCKET, "--virtual-monitor", f"{width}x{height}"]
    with w.serving(session, top, command, {"WAYLAND_DEBUG": "server"}) as server:
        session.env["WAYLAND_DISPLAY"] = MUTTER_SOCKET
        h.wait_until(lambda: running_daemon(server, "mutter")
                     and os.path.exists(session.socket_path())
                     and all(bus_has_owner(bus, name) for name in (REMOTE_DESKTOP, SCREEN_CAST)),
                     "mutter's socket and services", h.START_SECONDS)
        session.server = server
        yield server


def mutter_monitor_scales(bus):
    """The scale of each of mutter's logical monitors."""
    _, _, logical_monitors, _ = bus_call(bus, DISPLAY_CONFIG, "/org/gnome/Mutter/DisplayConfig",
                                         f"{DISPLAY_CONFIG}.GetCurrentState")
    return [monitor[2] for monitor in logical_monitors]


def seat_capabilities(session):
    """The capabilities (SEAT_POINTER, SEAT_KEYBOARD) the compositor's seat offers a client now."""
    client = wlwire.Client(session.socket_path())
    try:
        registry, offered = client.globals()
        h.check("wl_seat" in offered, "the compositor offers no wl_seat")
        seat = client.bind(registry, offered["wl_seat"], "wl_seat", 1)
        return next((wlwire.decode("u", body)[0] for sender, opcode, body in client.roundtrip()
                     if sender == seat and opcode == SEAT_CAPABILITIES), 0)
    finally:
        client.close()


class MutterRemote:
    """A remote desktop session of mutter's with a screen cast of the virtual monitor linked to
    it, started: keys and the pointer go in through the one and the screen comes out of the other,
    a PipeWire node. A with-statement stops them at its end: mutter, sent SIGTERM while its screen
    cast runs, spins and does not end."""

    def __init__(self, bus):
        from gi.repository import Gio, GLib

        self.bus = bus
        self.path, = bus_call(bus, REMOTE_DESKTOP, "/org/gnome/Mutter/RemoteDesktop",
                              f"{REMOTE_DESKTOP}.CreateSession")
        session_id, = bus_call(bus, REMOTE_DESKTOP, self.path,
                               "org.freedesktop.DBus.Properties.Get", "ss",
                               f"{REMOTE_DESKTOP}.Session", "SessionId")
        cast, = bus_call(bus, SCREEN_CAST, "/org/gnome/Mutter/ScreenCast",
                         f"{SCREEN_CAST}.CreateSession", "a{sv}",
                         {"remote-desktop-session-id": GLib.Variant("s", session_id)})
        self.stream, = bus_call(bus, SCREEN_CAST, cast, f"{SCREEN_CAST}.Session.RecordMonitor",
                                "sa{sv}", MUTTER_CONNECTOR,
                                {"cursor-mode": GLib.Variant("u", CURSOR_HIDDEN)})
        nodes = []
        bus.signal_subscribe(None, f"{SCREEN_CAST}.Stream", "PipeWireStreamAdded", self.stream,
                             None, Gio.DBusSignalFlags.NONE,
                             lambda *signal: nodes.append(signal[5].unpack()[0]))
        self._call("Start")
        self.node = h.wait_until(lambda: dispatch_pending() or nodes,
                                 "the screen cast's PipeWire node", h.START_SECONDS)[0]

    def _call(self, method, signature="", *values):
        return bus_call(self.bus, REMOTE_DESKTOP, self.path, f"{REMOTE_DESKTOP}.Session.{method}",
                        signature, *values)

    def __enter__(self):
        return self

    def __exit__(self, failure, *_):
        try:
            self._call("Stop")
        except h.CaseFailure:
            if failure is None:  # a case that failed already says why, mutter gone or not
                raise

    def key(self, code, pressed):
        """An evdev key code pressed or released on the remote desktop's keyboard."""
        self._call("NotifyKeyboardKeycode", "ub", code, pressed)

    def tap(self, code):
        self.key(code, True)
        self.key(code, False)

    def point(self, x, y):
        """The pointer moved to (x, y) on the monitor."""
        self._call("NotifyPointerMotionAbsolute", "sdd", self.stream, x, y)

    def click(self, button=w.BTN_LEFT):
        self._call("NotifyPointerButton", "ib", button, True)
        self._call("NotifyPointerButton", "ib", button, False)

    def screen(self, session):
        """The monitor as RGB bytes, rows top to bottom: mutter repaints the screen for a reader
        once it is linked, so the frame is one painted after the call."""
        data = session.run("gst-launch-1.0", "-q", "pipewiresrc", f"path={self.node}",
                           "num-buffers=1", "!", "videoconvert", "!", "video/x-raw,format=RGB",
                           "!", "fdsink", binary=True)
        width, height = MUTTER_MONITOR
        h.check(len(data) == width * height * 3,
                f"a screen of {len(data)} bytes, not {width}x{height} RGB")
        return data


def rgb_pixels(data, width, x, y, columns, rows):
    """The rectangle at (x, y) of an RGB screen `width` pixels wide as 0xRRGGBB, rows top to
    bottom."""
    pixels = []
    for row in range(y, y + rows):
        line = data[(row * width + x) * 3:(row * width + x + columns) * 3]
        pixels.extend((r << 16) | (g << 8) | b for r, g, b in zip(*[iter(line)] * 3))
    return pixels


def under_libdecor_title_bar(pixels, width, x, y):
    """Whether the client area at (x, y) has libdecor's title bar of an active window right above
    it and as wide: LIBDECOR_TITLE_HEIGHT rows of its colour, clear of the title's text and the
    buttons, and not beyond."""
    column = x + h.WIDTH // 8
    bar = [pixels[row * width + column] for row in range(y - LIBDECOR_TITLE_HEIGHT - 1, y)]
    edges = [pixels[(y - 1) * width + c] for c in (x - 1, x, x + h.WIDTH - 1, x + h.WIDTH)]
    return (bar[1:] == [LIBDECOR_ACTIVE_TITLE] * LIBDECOR_TITLE_HEIGHT
            and bar[0] != LIBDECOR_ACTIVE_TITLE
            and [e == LIBDECOR_ACTIVE_TITLE for e in edges] == [False, True, True, False])


class Mutter(Desktop):
    """mutter for the desktop table: the window found by its lattice under libdecor's title bar
    of an active window on the captured screen, keys and the close button's click sent through
    the remote desktop session, the title as mutter's Wayland server logged it."""

    shown_title = h.TITLE

    def __init__(self, session, top, bus, remote, artifacts):
        self.session, self.top, self.bus, self.remote = session, top, bus, remote
        self.artifacts = artifacts
        self.last_screen = None

    def start(self):
        return self.session.start()

    def _framed_lattice(self):
        """The client area's corner once the screen shows the lattice under an active title
        bar."""
        width, height = MUTTER_MONITOR
        self.last_screen = rgb_pixels(self.remote.screen(self.session), width, 0, 0, width, height)
        corner = w.find_lattice(self.last_screen, width)
        if corner and under_libdecor_title_bar(self.last_screen, width, *corner):
            return corner
        return None

    def window(self, program):
        """The client area's corner (x, y) on the monitor at scale 1, once shown in an active
        window."""
        scales = mutter_monitor_scales(self.bus)
        h.check(scales == [1.0], f"mutter's monitors at scales {scales}, not 1")
        try:
            return h.wait_until(self._framed_lattice, "the lattice under libdecor's title bar "
                                "of an active window", h.START_SECONDS, program)
        except h.CaseFailure as failure:
            if self.last_screen is None:
                raise
            os.makedirs(self.artifacts, exist_ok=True)
            path = os.path.join(self.artifacts, "desktop-mutter-screen.png")
            h.write_png(path, self.last_screen, *MUTTER_MONITOR)
            raise h.CaseFailure(f"{failure}\n  screen: {path}") from None

    def title(self, window):
        """The last title mutter's Wayland server was sent (xdg_toplevel.set_title)."""
        with open(os.path.join(self.top, "compositor.log"), encoding="utf-8",
                  errors="replace") as log:
            titles = SET_TITLE.findall(log.read())
        h.check(titles, "mutter was sent no title")
        return titles[-1]

    def capture(self, window):
        return rgb_pixels(self.remote.screen(self.session), MUTTER_MONITOR[0], *window,
                          h.WIDTH, h.HEIGHT)

    def press_escape(self, window):
        self.remote.tap(w.KEY_ESCAPE)

    def close(self, window):
        x, y = window
        self.remote.point(x + h.WIDTH - LIBDECOR_BUTTON_WIDTH // 2,
                          y - LIBDECOR_TITLE_HEIGHT // 2)
        self.remote.click()


@contextlib.contextmanager
def mutter(options):
    """A headless mutter with a remote desktop session whose keyboard and pointer exist before the
    program starts: mutter makes them on their first events, and a key sent while it does is
    lost. No process of it outlives the case."""
    with h.no_process_left() as mark, w.compositor_dirs(options.program) as (session, top):
        session.env[h.RUN_MARK] = mark
        with mutter_bus(session) as bus, pipewire(session, top), \
                mutter_server(session, top, bus), MutterRemote(bus) as remote:
            remote.tap(KEY_LEFTSHIFT)
            remote.point(0, 0)
            h.wait_until(lambda: seat_capabilities(session) == SEAT_POINTER | SEAT_KEYBOARD,
                         "mutter's seat with the remote desktop's keyboard and pointer")
            yield Mutter(session, top, bus, remote, options.artifacts)
