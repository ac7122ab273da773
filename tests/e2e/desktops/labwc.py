# labwc 0.8 from the Debian 13 root, for the desktop cases: the window found by its taskbar entry
# (wlr-foreign-toplevel-management) and by its lattice in a capture of the whole output, closed by
# a click on labwc's close button through a virtual pointer.
import contextlib
import os
import re
import struct
import subprocess

import harness as h
import wlharness as w
import wlwire
from desktops import Desktop, ScaledDesktop

LABWC_RC = """<?xml version="1.0"?>
<labwc_config>
  <core><decoration>server</decoration></core>
  <placement><policy>center</policy></placement>
</labwc_config>
"""
LABWC_OUTPUT = (1280, 720)  # wlroots' headless output
# zwlr_foreign_toplevel_manager_v1's toplevel event; its handles' title, app_id, state and closed
# events; the activated state.
MANAGER_TOPLEVEL = 0
HANDLE_TITLE, HANDLE_APP_ID, HANDLE_STATE, HANDLE_CLOSED = 0, 1, 4, 6
STATE_ACTIVATED = 2


def toplevels(session):
    """The windows the compositor lists to taskbars (wlr-foreign-toplevel-management), each as
    {"title", "app_id", "activated"}."""
    client = wlwire.Client(session.socket_path())
    try:
        registry, offered = client.globals()
        interface = "zwlr_foreign_toplevel_manager_v1"
        h.check(interface in offered, f"the compositor offers no {interface}")
        manager = client.bind(registry, offered[interface], interface, 1)
        found = {}
        for sender, opcode, body in client.roundtrip():
            if sender == manager and opcode == MANAGER_TOPLEVEL:
                found[wlwire.decode("n", body)[0]] = {"activated": False}
            elif sender in found and opcode in (HANDLE_TITLE, HANDLE_APP_ID):
                found[sender]["title" if opcode == HANDLE_TITLE else "app_id"] = \
                    wlwire.decode("s", body)[0]
            elif sender in found and opcode == HANDLE_STATE:
                states = wlwire.decode("a", body)[0]
                found[sender]["activated"] = STATE_ACTIVATED in struct.unpack(
                    f"<{len(states) // 4}I", states)
            elif sender in found and opcode == HANDLE_CLOSED:
                del found[sender]
        return list(found.values())
    finally:
        client.close()


def corvantis_toplevel(session):
    """corvantis's window as the compositor lists it to taskbars; None before it has one."""
    found = [t for t in toplevels(session) if t.get("app_id") == w.APP_ID]
    return found[0] if found else None


@contextlib.contextmanager
def labwc(program, root):
    """A headless labwc from the system tree `root`, with a configuration directory of the case's
    own; yields a Session whose `server` is labwc's process."""
    with w.compositor_dirs(program) as (session, top):
        config_dir = os.path.join(session.workdir, "labwc")
        os.mkdir(config_dir)
        os.chown(config_dir, *session.owner)
        w.write_config(session, "labwc/rc.xml", LABWC_RC)
        with w.serving(session, top, ["labwc", "-C", config_dir], w.SWAY_ENV,
                     w.root_prefix(root, top)) as server:
            display, _ = w.wait_for_socket(session.env["XDG_RUNTIME_DIR"], server, name="labwc",
                                         ipc=False)
            session.env.update(WAYLAND_DISPLAY=display)
            session.server = server
            yield session


def title_bar_top(pixels, width, x, y):
    """The top row of the title bar above a client area at (x, y) in a whole-output capture: the
    highest of the unbroken rows above it that are not the black output, in a column clear of the
    title's text and buttons."""
    column = x + h.WIDTH // 8
    top = y
    while top > 0 and pixels[(top - 1) * width + column] != h.BLACK:
        top -= 1
    return top


class TrixieLabwc(Desktop):
    """labwc 0.8 for the desktop table: the window found by its taskbar entry and by its lattice
    in a capture of the whole output, closed by a click on labwc's close button."""

    shown_title = h.TITLE
    BUTTON_WIDTH = 26  # labwc's default theme's window.button.width; close is the rightmost
    TITLE_BAR_ROWS_AT_LEAST = 16  # room for the title's text

    def __init__(self, session, root, keyboard):
        self.session, self.root, self.keyboard = session, root, keyboard

    def start(self):
        return self.session.start()

    def _lattice_shown(self):
        """The whole output's pixels and the client area's corner, once it shows the lattice."""
        pixels = w.capture(self.session, 0, 0, *LABWC_OUTPUT)
        corner = w.find_lattice(pixels, LABWC_OUTPUT[0])
        return corner and (pixels, corner)

    def window(self, program):
        """The client area's corner (x, y) and the top of labwc's title bar above it, once the
        window has the keyboard and shows a frame."""
        h.wait_until(lambda: (corvantis_toplevel(self.session) or {}).get("activated"),
                     "corvantis's window activated on labwc", h.START_SECONDS, program)
        pixels, (x, y) = h.wait_until(self._lattice_shown, "the lattice on labwc's output",
                                      h.START_SECONDS, program)
        w.expect_from_root(self.session, self.root, "labwc")
        top = title_bar_top(pixels, LABWC_OUTPUT[0], x, y)
        h.check(y - top >= self.TITLE_BAR_ROWS_AT_LEAST,
                f"labwc drew no title bar above the window: {y - top} rows")
        return x, y, top

    def title(self, window):
        return corvantis_toplevel(self.session)["title"]

    def capture(self, window):
        return w.capture(self.session, *window[:2])

    def press_escape(self, window):
        self.keyboard.tap(w.KEY_ESCAPE)

    def close(self, window):
        x, y, top = window
        pointer = w.VirtualPointer(self.session, *LABWC_OUTPUT)
        try:
            pointer.move(x + h.WIDTH - self.BUTTON_WIDTH // 2, (top + y) // 2)
            pointer.click()
        finally:
            pointer.close()


class ScaledTrixieLabwc(TrixieLabwc, ScaledDesktop):
    """labwc 0.8 with its output at `mode` (output pixels) and `scale`, for the fractional table:
    the whole output captured at its own pixels, the window found by its lattice at k, the scale's
    whole part."""

    def __init__(self, session, root, keyboard, mode, scale):
        super().__init__(session, root, keyboard)
        self.mode, self.scale, self.k = mode, scale, max(1, int(scale))

    def window(self, program):
        """The client area's box, in output pixels, around the lattice at k, once the window has
        the keyboard and shows it, and the output is at the mode and scale asked for."""
        h.wait_until(lambda: (corvantis_toplevel(self.session) or {}).get("activated"),
                     "corvantis's window activated on labwc", h.START_SECONDS, program)

        def lattice_shown():
            pixels, width, _ = self.screen()
            return w.find_lattice(pixels, width, self.k)

        x, y = h.wait_until(lattice_shown, f"the lattice at {self.k} on labwc's output",
                            h.START_SECONDS, program, pause=0.1)
        w.expect_from_root(self.session, self.root, "labwc")
        expect_labwc_output(self.session, self.root, self.mode, self.scale)
        return x, y, h.WIDTH * self.k, h.HEIGHT * self.k

    def screen(self):
        return w.output_pixels(self.session)

    def client_area(self, window):
        return window


def wlr_randr(session, root, *arguments):
    """wlr-randr from the root, as the test user, on the session's compositor: its output."""
    top = os.path.dirname(session.workdir)
    result = subprocess.run([*w.root_prefix(root, top), *session.as_user(["wlr-randr", *arguments])],
                            env=session.env, capture_output=True, timeout=30, check=False)
    h.check(result.returncode == 0, f"wlr-randr failed: {result.stderr.decode(errors='replace')}")
    return result.stdout.decode()


def expect_labwc_output(session, root, mode, scale):
    """labwc's output is at `mode` (width, height) and `scale`, as wlr-randr reports it."""
    report = wlr_randr(session, root, "--output", w.OUTPUT)
    # A custom mode has no refresh rate.
    current = re.search(r"(\d+)x(\d+) px(?:, [\d.]+ Hz)? \(.*current", report)
    got_scale = re.search(r"Scale: ([\d.]+)", report)
    h.check(current and got_scale, f"wlr-randr gave no mode or scale:\n{report}")
    got = (int(current.group(1)), int(current.group(2)), float(got_scale.group(1)))
    h.check(got == (*mode, scale), f"labwc's output is {got[0]}x{got[1]} at {got[2]}, not "
            f"{mode[0]}x{mode[1]} at {scale}")


@contextlib.contextmanager
def trixie_labwc(options, mode=None, scale=1):
    """labwc 0.8 from the Debian 13 root, with a virtual keyboard made before the window opens:
    labwc sends no enter to a window for a keyboard that comes after it. With `mode`, its output
    is set to that many pixels at `scale` first (wlr-randr), for the fractional table."""
    root = w.trixie_root(options)
    with labwc(options.program, root) as session:
        if mode is not None:
            wlr_randr(session, root, "--output", w.OUTPUT, "--custom-mode", "{}x{}".format(*mode),
                      "--scale", str(scale))
            expect_labwc_output(session, root, mode, scale)
        with w.virtual_keyboard(session) as keyboard:
            if mode is None:
                yield TrixieLabwc(session, root, keyboard)
            else:
                yield ScaledTrixieLabwc(session, root, keyboard, mode, scale)
