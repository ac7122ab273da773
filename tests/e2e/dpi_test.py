#!/usr/bin/python3
# The X11 window at the desktop's scale: Xft.dpi, set with xrdb before the program starts (checked
# on the root's RESOURCE_MANAGER), gives a window of the picture at the largest whole scale up to
# dpi / 96 that fits the screen, each pixel a k x k block: 96, 144 and 192 on a 2048 x 1536 screen
# give 800 x 600, 800 x 600 and 1600 x 1200, exact at scale 1, 1 and 2; 192 on a 1280 x 1024
# screen, which holds no 1600 x 1200 window, scale 1; at depth 24 as it is and at depth 16
# converted; a new Xft.dpi while it runs (96 to 192) resizes it (the table below). Xft.dpi is taken
# as libXft takes it (checked against libX11's XGetDefault("Xft", "dpi")), from resources of any
# size and binding (the second table: Xft.dpi given twice, the last winning, Xft*dpi, *dpi, and at
# the end of 5 MB of resources), and a current desktop with no work area (_NET_CURRENT_DESKTOP
# 0xFFFFFFFF past the one work area) gives the whole screen.
import ctypes
import subprocess
import sys

import harness as h
import xharness as x
from Xlib import X, Xatom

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


# case: (the root's RESOURCE_MANAGER, the Xft.dpi libXft reads in it, the window's scale on a
# 2048 x 1536 screen). The property is set as is: xrdb would merge a resource given twice.
FILLER = "".join(f"Corvantis.filler{i}:\tof no use to anyone\n" for i in range(120000))
RESOURCES = {
    "dpi_last_wins_192": ("Xft.dpi:\t96\nXft.dpi:\t192\n", "192", 2),
    "dpi_last_wins_96": ("Xft.dpi:\t192\nXft.dpi:\t96\n", "96", 1),
    "dpi_loose_xft": ("Xft*dpi:\t192\n", "192", 2),
    "dpi_loose_any": ("*dpi:\t192\n", "192", 2),
    "dpi_large_resources": (FILLER + "Xft.dpi:\t192\n", "192", 2),  # 5 MB, Xft.dpi at its end
}
PROPERTY_PIECE = 65536  # bytes a request: under the core protocol's request size
ALL_DESKTOPS = 0xFFFFFFFF


def set_resources(run, text):
    """The root's RESOURCE_MANAGER replaced by `text`, in pieces appended one after another."""
    root, data = run.d.screen().root, text.encode()
    for start in range(0, len(data), PROPERTY_PIECE):
        mode = X.PropModeReplace if start == 0 else X.PropModeAppend
        root.change_property(Xatom.RESOURCE_MANAGER, Xatom.STRING, 8,
                             data[start:start + PROPERTY_PIECE], mode)
    run.d.sync()


def libxft_dpi(display_name):
    """Xft.dpi as libXft reads it on a new connection: Xlib's XGetDefault("Xft", "dpi")."""
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XGetDefault.restype = ctypes.c_char_p
    xlib.XGetDefault.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(display_name.encode())
    h.check(display, f"no connection to {display_name}")
    try:
        value = xlib.XGetDefault(display, b"Xft", b"dpi")
        return value.decode() if value is not None else None
    finally:
        xlib.XCloseDisplay(display)


def resources_read(text, libxft, scale):
    """The window at the scale of the Xft.dpi libXft reads in the resources, the lattice exact."""
    def case(options):
        with x.program_in_xvfb([options.program], screen=LARGE, started=False,
                               corner=x.corner_through_colormap) as run:
            set_resources(run, text)
            run.start()
            h.check(resources(run) == text, "the root does not hold the case's resources")
            got = libxft_dpi(run.name)
            h.check(got == libxft, f"libXft reads Xft.dpi {got!r} here, not {libxft!r}")
            print(f"{len(text)} bytes of resources; libXft reads Xft.dpi {got}")
            expect_scale(run, options.artifacts, f"dpi-{options.case}", scale)
            x.press_escape(run.name, run.window)
            h.expect_clean_exit(run.program, "Escape")

    return case


def all_desktops(options):
    """_NET_CURRENT_DESKTOP 0xFFFFFFFF, past the one work area there is: the whole screen is the
    room, and Xft.dpi 192 gives scale 2 on 2048 x 1536."""
    with x.program_in_xvfb([options.program], screen=LARGE, started=False,
                           corner=x.corner_through_colormap) as run:
        root = run.d.screen().root
        root.change_property(run.d.intern_atom("_NET_WORKAREA"), Xatom.CARDINAL, 32,
                             [0, 0, 2048, 1536])
        root.change_property(run.d.intern_atom("_NET_CURRENT_DESKTOP"), Xatom.CARDINAL, 32,
                             [ALL_DESKTOPS])
        set_dpi(run, 192)
        run.start()
        desktop = root.get_full_property(run.d.intern_atom("_NET_CURRENT_DESKTOP"),
                                         Xatom.CARDINAL)
        h.check(desktop is not None and desktop.value[0] & 0xFFFFFFFF == ALL_DESKTOPS,
                f"_NET_CURRENT_DESKTOP is {desktop and list(desktop.value)}")
        expect_set_up(run, LARGE, 192)
        expect_scale(run, options.artifacts, "dpi-all-desktops", 2)
        x.press_escape(run.name, run.window)
        h.expect_clean_exit(run.program, "Escape")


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
    sys.exit(h.run_cases({**{name: scaled(*row) for name, row in CASES.items()},
                          **{name: resources_read(*row) for name, row in RESOURCES.items()},
                          "dpi_all_desktops": all_desktops},
                         "The X11 window at Xft.dpi's whole scale.", seconds=30))
