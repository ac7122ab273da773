#!/usr/bin/python3
# The real window in an Xvfb: its title, its client size, the lattice pixel for pixel, and the
# lattice coming back when a window that covered part of it goes away.
import sys
import time

import harness as h
import xharness as x
from Xlib import X

# Over the lattice's lower-right corner and both bands it never draws on.
COVER_X, COVER_Y, COVER_WIDTH, COVER_HEIGHT = 560, 480, 240, 120
COVER_COLOR = 0xFF00FF


def with_window(options, check_window):
    with x.xvfb() as name, h.running([options.program], x.program_env(name)) as program:
        d = x.connect(name)
        window = x.wait_for_window(d, program)
        check_window(d, window)
        x.press_escape(name, window)
        h.expect_clean_exit(program, "Escape")
        d.close()


def title(options):
    with_window(options, lambda d, window: x.expect_title(d, window))


def client_size(options):
    def check(d, window):
        geometry = window.get_geometry()
        h.check((geometry.width, geometry.height) == (h.WIDTH, h.HEIGHT),
                f"the client area is {geometry.width}x{geometry.height}")

    with_window(options, check)


def lattice(options):
    def check(d, window):
        x.wait_for_first_frame(d, window)
        h.expect_lattice(x.capture(d, window), options.artifacts, "lattice")

    with_window(options, check)


def covered(options):
    def check(d, window):
        x.wait_for_first_frame(d, window)
        origin = window.translate_coords(d.screen().root, 0, 0)
        cover = d.screen().root.create_window(
            -origin.x + COVER_X, -origin.y + COVER_Y, COVER_WIDTH, COVER_HEIGHT, 0,
            X.CopyFromParent, background_pixel=COVER_COLOR, override_redirect=True)
        cover.map()
        d.sync()
        time.sleep(5 * h.FRAME_SECONDS)
        corner = (COVER_Y + 10) * h.WIDTH + COVER_X + 10
        h.check(x.capture(d, window)[corner] == COVER_COLOR, "the cover did not show")
        cover.unmap()
        d.sync()
        time.sleep(2 * h.FRAME_SECONDS)
        h.expect_lattice(x.capture(d, window), options.artifacts, "uncovered")
        cover.destroy()
        d.sync()

    with_window(options, check)


CASES = {"title": title, "client_size": client_size, "lattice": lattice, "covered": covered}

if __name__ == "__main__":
    sys.exit(h.run_cases(CASES, "The real window in an Xvfb."))
