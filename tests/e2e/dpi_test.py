#!/usr/bin/python3
# The X11 window at the desktop's scale: Xft.dpi, set with xrdb before the program starts, gives a
# window of the picture at the largest whole scale up to dpi / 96 that fits the screen, each pixel
# a k x k block, at depth 24 as it is and at depth 16 converted; a new Xft.dpi while it runs
# resizes it (the table below).
import subprocess
import sys

import harness as h
import xharness as x
from Xlib import Xatom

LARGE, SMALL = "2048x1536x24", "1280x1024x24"
# case: (the Xvfb's screen, the Xft.dpi values set in turn (the first before the program starts,
# the others while it runs), and the scale the window must take after each).
CASES = {
    "dpi_96": (LARGE, (96,), (1,)),
    "dpi_144": (LARGE, (144,), (1,)),  # 1.5: no fractional stretch
    "dpi_192": (LARGE, (192,), (2,)),
    "dpi_192_small_screen": (SMALL, (192,), (1,)),  # 1600 x 1200 does not fit 1280 x 1024
    "dpi_96_to_192": (LARGE, (96, 192), (1, 2)),
    "dpi_192_depth16": ("2048x1536x16", (192,), (2,)),  # the picture converted, at scale 2
}


def resources(run):
    prop = run.d.screen().root.get_full_property(Xatom.RESOURCE_MANAGER, Xatom.STRING)
    return prop.value.decode() if prop else ""


def set_dpi(run, dpi):
    """Xft.dpi merged into the root's resources, as a desktop's settings daemon sets it."""
    subprocess.run(["xrdb", "-merge"], input=f"Xft.dpi:\t{dpi}\n".encode(),
                   env=x.program_env(run.name), check=True, timeout=30)
    h.wait_until(lambda: f"Xft.dpi:\t{dpi}\n" in resources(run), f"Xft.dpi {dpi} on the root")


def expect_set_up(run, screen, dpi):
    """With the program running: the screen's size and Xft.dpi as the case set them."""
    width, height = (int(side) for side in screen.split("x")[:2])
    got = run.d.screen()
    h.check((got.width_in_pixels, got.height_in_pixels) == (width, height),
            f"the screen is {got.width_in_pixels}x{got.height_in_pixels}, not {width}x{height}")
    h.check(f"Xft.dpi:\t{dpi}\n" in resources(run),
            f"the root's RESOURCE_MANAGER does not hold Xft.dpi {dpi}: {resources(run)!r}")


def expect_scale(run, artifacts, name, scale):
    """The window the picture's size times `scale`, and in it the lattice in scale x scale blocks
    pixel for pixel."""
    width, height = h.WIDTH * scale, h.HEIGHT * scale

    def size():
        geometry = run.window.get_geometry()
        return geometry.width, geometry.height

    h.wait_until(lambda: size() == (width, height), f"a {width}x{height} window",
                 program=run.program)
    h.await_lattice(lambda: x.colors_through_colormap(run.d, run.window, width, height),
                    artifacts, name, width, height, scale)
    print(f"{width}x{height}, the lattice exact at scale {scale}")


def scaled(screen, dpis, scales):
    def case(options):
        with x.program_in_xvfb([options.program], screen=screen, started=False,
                               corner=x.corner_through_colormap) as run:
            set_dpi(run, dpis[0])
            run.start()
            for turn, (dpi, scale) in enumerate(zip(dpis, scales)):
                if turn > 0:
                    set_dpi(run, dpi)
                expect_set_up(run, screen, dpi)
                expect_scale(run, options.artifacts, f"dpi-{options.case}-{dpi}", scale)
            x.press_escape(run.name, run.window)
            h.expect_clean_exit(run.program, "Escape")

    return case


if __name__ == "__main__":
    sys.exit(h.run_cases({name: scaled(*row) for name, row in CASES.items()},
                         "The X11 window at Xft.dpi's whole scale.", seconds=30))
