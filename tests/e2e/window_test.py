#!/usr/bin/python3
# The real window in an Xvfb: its title (as _NET_WM_NAME, and as the ICCCM WM_NAME, which xprop
# decodes from COMPOUND_TEXT), its _NET_WM_ICON icon (16, 32 and 48 pixels, the 32-pixel one equal
# to the packaged PNG), its 800 x 600 client area, the lattice pixel for pixel, the lattice coming
# back when a window that covered part of it goes away, and the picture centred in a window made
# larger: made 1920 x 1080, 2048 x 1536 and 1000 x 500 by another client (as a window manager
# would), the picture at scale 1, 2 and 1.
import os
import subprocess
import sys

import harness as h
import xharness as x
from Xlib import X, Xatom

ICONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging", "icons")
WINDOW_ICON_SIZES = (16, 32, 48)
# The packaged icon the window's own must equal, pixel for pixel.
COMPARED_ICON_SIZE = 32

# Over the lattice's lower-right corner and both bands it never draws on.
COVER_X, COVER_Y, COVER_WIDTH, COVER_HEIGHT = 560, 480, 240, 120
COVER_COLOR = 0xFF00FF
LARGE_SCREEN = "2048x1536x24"


def with_window(options, check_window, first_frame=False):
    with x.program_in_xvfb([options.program], first_frame=first_frame) as run:
        check_window(run.d, run.window)
        x.press_escape(run.name, run.window)
        h.expect_clean_exit(run.program, "Escape")


def title(options):
    with_window(options, lambda d, window: x.expect_title(d, window))


def wm_name(options):
    """WM_NAME read as a tool that knows only the ICCCM name reads it: xprop decodes the property
    by its type (COMPOUND_TEXT, STRING, ...) into the locale's encoding."""
    def check(d, window):
        prop = window.get_full_property(Xatom.WM_NAME, X.AnyPropertyType)
        h.check(prop is not None, "no WM_NAME")
        print(f"WM_NAME is {d.get_atom_name(prop.property_type)}: {bytes(prop.value)!r}")
        shown = subprocess.run(["xprop", "-id", str(window.id), "-notype", "WM_NAME"],
                               env=x.program_env(d.get_display_name(), LC_ALL="C.UTF-8"),
                               capture_output=True, check=True, timeout=10).stdout.decode()
        expected = f'WM_NAME = "{h.TITLE}"'
        h.check(shown.strip() == expected, f"xprop shows {shown.strip()!r}, not {expected!r}")

    with_window(options, check)


def opaque_icons(d, window):
    """_NET_WM_ICON as {size: 0xRRGGBB pixels}, every pixel checked opaque."""
    icons = x.window_icons(d, window)
    h.check(icons, "no _NET_WM_ICON")
    for size, pixels in icons.items():
        h.check(all(p >> 24 == 0xFF for p in pixels), f"the {size}-pixel icon is not opaque")
    return {size: [p & 0xFFFFFF for p in pixels] for size, pixels in icons.items()}


def icon(options):
    def check(d, window):
        icons = opaque_icons(d, window)
        h.check(sorted(icons) == list(WINDOW_ICON_SIZES),
                f"icons of {sorted(icons)} pixels, not {list(WINDOW_ICON_SIZES)}")
        path = os.path.join(ICONS, f"corvantis-{COMPARED_ICON_SIZE}.png")
        with open(path, "rb") as f:
            packaged, width = h.read_png(f.read())
        h.check(width == COMPARED_ICON_SIZE, f"{path} is {width} pixels wide")
        wrong = sum(1 for a, b in zip(icons[COMPARED_ICON_SIZE], packaged) if a != b)
        h.check(wrong == 0, f"{wrong} pixels of the window's {COMPARED_ICON_SIZE}-pixel icon "
                            f"differ from {path}")

    with_window(options, check)


def client_size(options):
    def check(d, window):
        geometry = window.get_geometry()
        h.check((geometry.width, geometry.height) == (h.WIDTH, h.HEIGHT),
                f"the client area is {geometry.width}x{geometry.height}")

    with_window(options, check)


def lattice(options):
    def check(d, window):
        h.await_lattice(lambda: x.capture(d, window), options.artifacts, "lattice")

    with_window(options, check, first_frame=True)


def covered(options):
    def check(d, window):
        origin = window.translate_coords(d.screen().root, 0, 0)
        cover = d.screen().root.create_window(
            -origin.x + COVER_X, -origin.y + COVER_Y, COVER_WIDTH, COVER_HEIGHT, 0,
            X.CopyFromParent, background_pixel=COVER_COLOR, override_redirect=True)
        cover.map()
        d.sync()
        corner = (COVER_Y + 10) * h.WIDTH + COVER_X + 10
        h.wait_until(lambda: x.capture(d, window)[corner] == COVER_COLOR, "the cover shown")
        cover.unmap()
        d.sync()
        # What the cover hid is black until the program shows its next frame.
        h.await_lattice(lambda: x.capture(d, window), options.artifacts, "uncovered",
                        seconds=2 * h.EXIT_SECONDS)
        cover.destroy()
        d.sync()

    with_window(options, check, first_frame=True)


# Sizes another client gives the window, as a window manager that maximises it or makes it
# fullscreen would, and the scale of the picture centred in each.
RESIZES = (((1920, 1080), 1), ((2048, 1536), 2), ((1000, 500), 1), ((h.WIDTH, h.HEIGHT), 1))


def resized(options):
    """Made larger than its picture, the window shows it centred at the largest whole scale that
    fits, black around it; narrower or lower, from that side's first pixel."""
    def check(d, window):
        for (width, height), scale in RESIZES:
            window.configure(x=0, y=0, width=width, height=height)
            d.sync()
            h.wait_until(lambda: (window.get_geometry().width, window.get_geometry().height)
                         == (width, height), f"the window {width}x{height}")
            origin = h.centred(width, height, scale)
            h.await_lattice(lambda: x.capture(d, window, width=width, height=height),
                            options.artifacts, f"resized-{width}x{height}", width, height, scale,
                            origin=origin)
            print(f"{width}x{height}: the picture at scale {scale} from {origin}")

    with x.program_in_xvfb([options.program], screen=LARGE_SCREEN) as run:
        check(run.d, run.window)
        x.press_escape(run.name, run.window)
        h.expect_clean_exit(run.program, "Escape")


CASES = {"title": title, "wm_name": wm_name, "icon": icon, "client_size": client_size,
         "lattice": lattice, "covered": covered, "resized": resized}

if __name__ == "__main__":
    sys.exit(h.run_cases(CASES, "The real window in an Xvfb.", seconds=30))
