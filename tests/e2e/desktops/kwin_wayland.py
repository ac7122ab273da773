# KDE Plasma's compositor on Wayland, headless, for the desktop and fractional-scale cases:
# kwin_wayland's virtual output, drawn with Mesa's llvmpipe, on a session bus of the case's own.
# Its scripting finds and closes the window, ScreenShot2 captures it, and its fake input protocol
# types at it (wlharness.fake_key_tap).
import contextlib
import json
import os
import time

import harness as h
import wlharness as w
import wlwire
from desktops import ScaledDesktop

KWIN_BINARY = "/usr/bin/kwin_wayland"
KWIN_SOCKET = "wayland-kwin"
KWIN_SERVICE = "org.kde.KWin"
# Both let the case's own clients (a root test, a fake input client) use what Plasma keeps for
# its own programs: the screenshots and the fake input protocol.
KWIN_ENV = {"KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1", "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS": "1"}
# KWin shows a caption's white space, U+3000 too, as plain spaces.
KWIN_TITLE = h.TITLE.replace("\u3000", " ")
PYTHON = "/usr/bin/python3"
# QImage formats of 32-bit words 0xAARRGGBB: RGB32, ARGB32, ARGB32_Premultiplied.
KWIN_WORD_FORMATS = (4, 5, 6)
# The window as the scripts report it: KWin's id, the program's pid, caption, whether it has the
# keyboard, and its frame (with the title bar) and buffer (the client area) in logical pixels.
KWIN_WINDOW_REPORT = """{id: String(w.internalId), pid: w.pid, caption: w.caption,
    active: w.active, frame: [w.frameGeometry.x, w.frameGeometry.y, w.frameGeometry.width,
    w.frameGeometry.height], buffer: [w.bufferGeometry.x, w.bufferGeometry.y,
    w.bufferGeometry.width, w.bufferGeometry.height]}"""


class KWinDesktop(ScaledDesktop):
    """A running KWin, as desktop_test.py's table drives a desktop; `bus` is KWin's session bus,
    `log` its output, where the scripts' print() lines land."""

    shown_title = KWIN_TITLE

    def __init__(self, session, bus, log, scale):
        self.session, self.bus, self.log, self.scale = session, bus, log, scale
        self.scripts = 0

    def start(self):
        return self.session.start()

    def run_script(self, body):
        """Runs `body` in KWin's scripting, where report(value) prints value as JSON; the values
        in the order reported, once the script has ended."""
        self.scripts += 1
        name = f"corvantis-{self.scripts}"
        mark = f"{name}: "
        source = (f"function report(value) {{ print({json.dumps(mark)} + JSON.stringify(value)); }}"
                  f"\n{body}\nprint({json.dumps(mark + 'end')});\n")
        path = w.write_config(self.session, f"{name}.js", source)
        scripting = self.bus.get_object(KWIN_SERVICE, "/Scripting", introspect=False)
        number = scripting.loadScript(path, name, dbus_interface="org.kde.kwin.Scripting",
                                      signature="ss")
        h.check(number >= 0, f"KWin did not load the script {path}")
        # KWin 5.27 puts a loaded script at /<its number>.
        self.bus.get_object(KWIN_SERVICE, f"/{number}", introspect=False).run(
            dbus_interface="org.kde.kwin.Script")

        def printed():
            with open(self.log, encoding="utf-8", errors="replace") as f:
                log = f.readlines()
            errors = [line.strip() for line in log if path in line]
            h.check(not errors, f"KWin's scripting: {errors}")
            lines = [line.split(mark, 1)[1].rstrip("\n") for line in log if mark in line]
            return lines if lines and lines[-1] == "end" else None

        lines = h.wait_until(printed, f"the end of the script {name}")
        scripting.unloadScript(name, dbus_interface="org.kde.kwin.Scripting")
        return [json.loads(line) for line in lines[:-1]]

    def program_windows(self, program):
        """The windows KWin manages for the program, as KWIN_WINDOW_REPORT gives them."""
        return self.run_script(
            f"workspace.clientList().forEach(function (w) {{ if (w.pid === "
            f"{program.process.pid}) report({KWIN_WINDOW_REPORT}); }});")

    def refreshed(self, window):
        """The window as KWin has it now; the case fails where it is gone."""
        found = self.run_script(
            f"workspace.clientList().forEach(function (w) {{ if (String(w.internalId) === "
            f"{json.dumps(window['id'])}) report({KWIN_WINDOW_REPORT}); }});")
        h.check(found, f"KWin no longer has the window {window['id']}")
        return found[0]

    def window(self, program):
        """The program's window, once KWin has given it the keyboard and a title bar of its own
        (the frame taller than the client area and holding it)."""
        def decorated(window):
            (fx, fy, fw, fh), (bx, by, bw, bh) = window["frame"], window["buffer"]
            return (fh > bh and fx <= bx and fy < by and bx + bw <= fx + fw
                    and by + bh <= fy + fh)

        def ready():
            windows = self.program_windows(program)
            h.check(len(windows) <= 1, f"KWin manages {len(windows)} windows of the program")
            shown = windows[0] if windows else None
            return shown if shown and shown["active"] and decorated(shown) else None

        window = h.wait_until(ready, "corvantis's window, active, with KWin's title bar",
                              h.START_SECONDS, program, pause=0.1)
        print(f"KWin's frame {window['frame']}, client area {window['buffer']}")
        return window

    def title(self, window):
        return self.refreshed(window)["caption"]

    def capture(self, window):
        """The window's client area, where KWin has it now, as the screen shows it."""
        pixels, got_width, got_height, _ = kwin_capture_area(self.bus,
                                                             *self.refreshed(window)["buffer"])
        h.check((got_width, got_height) == (h.WIDTH, h.HEIGHT),
                f"KWin captured the client area as {got_width}x{got_height} pixels")
        return pixels

    def screen(self):
        """The whole output at its own pixels: (0xRRGGBB pixels by rows, width, height)."""
        return kwin_screenshot(self.bus, "CaptureActiveScreen")[:3]

    def client_area(self, window):
        """Where the window's client area is on the output, in the output's own pixels."""
        return [round(value * self.scale) for value in self.refreshed(window)["buffer"]]

    def press_escape(self, window):
        h.check(self.refreshed(window)["active"], "the window lost the keyboard")
        # fake_key_tap, run as the test user from copies of these modules in its work directory.
        for path in (h.__file__, wlwire.__file__, w.__file__):
            self.session.copy_in(path)
        self.session.run(PYTHON, "-B", "-c", "import sys; sys.path.insert(0, sys.argv[1]); "
                         "import wlharness; wlharness.fake_key_tap(sys.argv[2], int(sys.argv[3]))",
                         self.session.workdir, self.session.socket_path(), str(w.KEY_ESCAPE))

    def close(self, window):
        """KWin's own close of the window, as its title bar's close button does it."""
        closed = self.run_script(
            f"workspace.clientList().forEach(function (w) {{ if (String(w.internalId) === "
            f"{json.dumps(window['id'])}) {{ w.closeWindow(); report(true); }} }});")
        h.check(closed, f"KWin no longer has the window {window['id']}")


def kwin_screenshot(bus, method, *arguments):
    """A ScreenShot2 capture at the output's own pixels, without the cursor: (0xRRGGBB pixels by
    rows, width, height, the output's scale). KWin answers, then writes the raw image into the
    pipe."""
    import dbus  # python3-dbus, imported where used: the bench has none
    shooter = bus.get_object(KWIN_SERVICE, "/org/kde/KWin/ScreenShot2", introspect=False)
    options = dbus.Dictionary({"native-resolution": True, "include-cursor": False},
                              signature="sv")
    reading, writing = os.pipe()
    try:
        try:
            results = getattr(shooter, method)(*arguments, options, dbus.types.UnixFd(writing),
                                               dbus_interface="org.kde.KWin.ScreenShot2")
        finally:
            os.close(writing)
        data = bytearray()
        while chunk := os.read(reading, 1 << 20):
            data += chunk
    finally:
        os.close(reading)
    width, height, stride = (int(results[k]) for k in ("width", "height", "stride"))
    h.check(results.get("type") == "raw" and int(results["format"]) in KWIN_WORD_FORMATS,
            f"KWin's capture is not of 32-bit words: {dict(results)}")
    h.check(len(data) >= stride * height, f"KWin's capture has {len(data)} bytes")
    words = memoryview(bytes(data)).cast("I")
    pixels = [word & 0xFFFFFF for row in range(height)
              for word in words[row * stride // 4:row * stride // 4 + width]]
    return pixels, width, height, float(results["scale"])


def kwin_capture_area(bus, x, y, width, height):
    """What the screen shows in the rectangle (in logical pixels), at the output's own pixels."""
    import dbus  # python3-dbus, imported where used: the bench has none
    return kwin_screenshot(bus, "CaptureArea", dbus.Int32(x), dbus.Int32(y), dbus.UInt32(width),
                           dbus.UInt32(height))


def kwin_answers(server, bus):
    """Whether KWin's scripting and ScreenShot2 answer on its bus: it takes its name first."""
    import dbus  # python3-dbus, imported where used: the bench has none
    h.check(server.poll() is None, f"KWin exited with {server.returncode}")
    try:
        if not bus.name_has_owner(KWIN_SERVICE):
            return False
        bus.get_object(KWIN_SERVICE, "/Scripting", introspect=False).Introspect(
            dbus_interface="org.freedesktop.DBus.Introspectable")
        bus.get_object(KWIN_SERVICE, "/org/kde/KWin/ScreenShot2", introspect=False).Get(
            "org.kde.KWin.ScreenShot2", "Version", dbus_interface=dbus.PROPERTIES_IFACE)
        return True
    except dbus.DBusException:
        return False


def expect_kwin_output(bus, width, height, scale):
    """KWin's one output is width x height logical pixels at `scale`, as the case started it: its
    own pixels are that times the scale."""
    _, got_width, got_height, got_scale = kwin_screenshot(bus, "CaptureActiveScreen")
    pixels = round(width * scale), round(height * scale)
    h.check((got_width, got_height, got_scale) == (*pixels, scale),
            f"KWin's output is {got_width}x{got_height} pixels at scale {got_scale}, not "
            f"{pixels[0]}x{pixels[1]} at {scale}")


@contextlib.contextmanager
def kwin(options, width=1024, height=768, scale=1):
    """A headless KWin (its virtual output width x height pixels at `scale`) on a session bus of
    its own, which the program gets too, as on Plasma; yields a KWinDesktop. No process of the
    run may outlive it. kwin_wayland runs as a copy: the installed one carries a file capability
    a container cannot grant, and KWin loads its platform only for a program of that name."""
    import dbus  # python3-dbus, imported where used: the bench has none
    with h.no_process_left() as mark, w.compositor_dirs(options.program) as (session, top):
        session.env[h.RUN_MARK] = mark
        kwin_copy = session.copy_in(KWIN_BINARY)
        with w.session_bus(session) as address:
            session.env["DBUS_SESSION_BUS_ADDRESS"] = address
            command = [kwin_copy, "--virtual", f"--width={width}", f"--height={height}",
                       f"--scale={scale}", f"--socket={KWIN_SOCKET}"]
            started = time.monotonic()
            with w.serving(session, top, command, KWIN_ENV) as server:
                session.server = server
                session.env["WAYLAND_DISPLAY"] = KWIN_SOCKET
                bus = dbus.bus.BusConnection(address)
                try:
                    h.wait_until(lambda: kwin_answers(server, bus), "KWin on its session bus",
                                 h.START_SECONDS, pause=0.05)
                    h.check(os.path.exists(session.socket_path()), "KWin made no socket")
                    print(f"KWin answered {time.monotonic() - started:.2f} s after its start")
                    expect_kwin_output(bus, width, height, scale)
                    yield KWinDesktop(session, bus, os.path.join(top, "compositor.log"), scale)
                finally:
                    bus.close()
