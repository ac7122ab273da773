# sway 1.10 from the Debian 13 root, for the desktop and fractional-scale cases: the window and its
# title as swaymsg's tree shows them, closed by swaymsg kill.
import contextlib
import json

import harness as h
import wlharness as w
from desktops import ScaledDesktop

TRIXIE_SWAY_VERSION = "1.10."


class TrixieSway(ScaledDesktop):
    """sway 1.10 for the desktop table: the window and its title as swaymsg's tree shows them,
    closed by swaymsg kill."""

    shown_title = h.TITLE

    def __init__(self, session, root, keyboard):
        self.session, self.root, self.keyboard = session, root, keyboard

    def start(self):
        return self.session.start()

    def window(self, program):
        """The window once a frame shows in it, at whatever scale the output is."""
        def frame_shown():
            view = w.wait_for_view(self.session, program)
            pixels, width, _ = self.screen()
            x, y, area_width, area_height = self.client_area(view)
            black = [h.BLACK] * area_width
            return any(pixels[row * width + x:row * width + x + area_width] != black
                       for row in range(y, y + area_height))

        h.wait_until(frame_shown, "a frame in the window", h.START_SECONDS, program, pause=0.1)

        # sway may place it again after that frame, and gives it the title bar the kit asks for
        # (server-side decoration) only once it is shown: an emulated armhf client sees it later.
        def decorated_view():
            view = w.wait_for_view(self.session, program)
            return view if view.get("border") == "normal" else None

        view = h.wait_until(decorated_view, "sway's title bar on the window", h.START_SECONDS,
                            program, pause=0.05)
        w.expect_from_root(self.session, self.root, "sway")
        version = json.loads(self.session.run("swaymsg", "-r", "-t", "get_version"))
        h.check(version["human_readable"].startswith(TRIXIE_SWAY_VERSION),
                f"sway {version['human_readable']}, not {TRIXIE_SWAY_VERSION}x")
        return view

    def title(self, view):
        return view["name"]

    def capture(self, view):
        return w.capture(self.session, *w.client_origin(view))

    def screen(self):
        return w.output_pixels(self.session)

    def client_area(self, view):
        """Where the window's client area is on the output, in the output's own pixels."""
        scale = w.output_scale(self.session)
        x, y = w.client_origin(view)
        area = view["window_rect"]
        return [round(value * scale) for value in (x, y, area["width"], area["height"])]

    def press_escape(self, view):
        self.keyboard.tap(w.KEY_ESCAPE)

    def close(self, view):
        self.session.run("swaymsg", f"[con_id={view['id']}]", "kill")


@contextlib.contextmanager
def trixie_sway(options, config="", wallpaper=True):
    """sway 1.10 from the Debian 13 root, with `config` after the suite's own lines and a virtual
    keyboard (`wallpaper` as sway's)."""
    root = w.trixie_root(options)
    with w.sway(options.program, config, root=root, wallpaper=wallpaper) as session, \
            w.virtual_keyboard(session) as keyboard:
        yield TrixieSway(session, root, keyboard)
