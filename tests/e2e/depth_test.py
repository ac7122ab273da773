#!/usr/bin/python3
# The real window on each kind of visual an X server gives a top-level window: Xvfb at depths 8,
# 15, 16, 24 and 30, its default visual class set with -cc (StaticGray, GrayScale, StaticColor,
# PseudoColor, TrueColor and DirectColor at 8; TrueColor and DirectColor at 15, 16, 24 and 30, BGR
# at 30; the 32-bit ARGB one), and the window put on that visual through SDL's
# SDL_VIDEO_X11_WINDOW_VISUALID (by itself SDL takes DirectColor wherever the server offers it).
# Each case checks the title, the lattice pixel for pixel through the window's colormap (white:
# every channel at its maximum; black: zero) and Escape. One more case leaves the choice to the kit
# on an 8-bit screen and reads what the screen shows through its installed colormap, as a display
# with no window manager shows it, black and white at pixels of its own, and again when the screen
# has no Render and another client holds every free cell of that colormap.
import sys

import harness as h
import xharness as x
from Xlib import X, error as xerror

# name: (screen depth, visual depth, class, red mask or None for the class's first visual)
VISUALS = {
    "depth8_staticgray": (8, 8, X.StaticGray, None),
    "depth8_grayscale": (8, 8, X.GrayScale, None),
    "depth8_staticcolor": (8, 8, X.StaticColor, None),
    "depth8_pseudocolor": (8, 8, X.PseudoColor, None),
    "depth8_truecolor": (8, 8, X.TrueColor, None),
    "depth8_directcolor": (8, 8, X.DirectColor, None),
    "depth15_truecolor": (15, 15, X.TrueColor, None),
    "depth15_directcolor": (15, 15, X.DirectColor, None),
    "depth16_truecolor": (16, 16, X.TrueColor, None),
    "depth16_directcolor": (16, 16, X.DirectColor, None),
    "depth24_truecolor": (24, 24, X.TrueColor, None),
    "depth24_directcolor": (24, 24, X.DirectColor, None),
    "depth32_argb": (24, 32, X.TrueColor, 0xFF0000),  # alpha in the top byte
    "depth30_truecolor": (30, 30, X.TrueColor, 0x3FF00000),
    "depth30_directcolor": (30, 30, X.DirectColor, 0x3FF00000),
    "depth30_bgr_truecolor": (30, 30, X.TrueColor, 0x3FF),
}


def find_visual(d, depth, visual_class, red_mask):
    screen = d.screen()
    offered = [v for allowed in screen.allowed_depths if allowed.depth == depth
               for v in allowed.visuals
               if v.visual_class == visual_class and red_mask in (None, v.red_mask)]
    h.check(offered, "the server offers no such visual")
    # The default visual where it is one of them: the one a server set up so would hand out.
    return next((v for v in offered if v.visual_id == screen.root_visual), offered[0])


# The lattice's corner pixel as the screen shows it (x.corner_through_colormap reads it from the
# window): the first frame has come when it is white.
def corner_on_screen(d, window):
    return x.colors_on_screen(d, window, 1, 1)[0]


def run_case(options, name):
    screen_depth, depth, visual_class, red_mask = VISUALS[name]
    server_options = ["-cc", str(visual_class)] if depth == screen_depth else []
    with x.program_in_xvfb([options.program], screen=f"1024x768x{screen_depth}",
                           server_options=server_options, corner=x.corner_through_colormap,
                           started=False) as run:
        d = run.d
        h.check(d.screen().root_depth == screen_depth,
                f"the screen is {d.screen().root_depth} bits deep, not {screen_depth}")
        visual = find_visual(d, depth, visual_class, red_mask)
        window = run.start(SDL_VIDEO_X11_WINDOW_VISUALID=hex(visual.visual_id)).window
        shown = window.get_attributes().visual
        h.check(shown == visual.visual_id, f"the window has visual {shown:#x}")
        x.expect_title(d, window)
        h.await_lattice(lambda: x.colors_through_colormap(d, window), options.artifacts, name)
        x.press_escape(run.name, window)
        h.expect_clean_exit(run.program, "Escape")


# Black and white far from 0 and 255 in the default colormap: the pixels must come from it.
BLACK_PIXEL, WHITE_PIXEL = 200, 100
SCREEN_PIXELS = ["-blackpixel", str(BLACK_PIXEL), "-whitepixel", str(WHITE_PIXEL)]


def expect_screen_pixels(screen):
    h.check((screen.black_pixel, screen.white_pixel) == (BLACK_PIXEL, WHITE_PIXEL),
            f"the screen's black and white are pixels {screen.black_pixel} and "
            f"{screen.white_pixel}, not {BLACK_PIXEL} and {WHITE_PIXEL}")


def depth8_default(options):
    with x.program_in_xvfb([options.program], screen="1024x768x8", server_options=SCREEN_PIXELS,
                           corner=corner_on_screen) as run:
        d, window = run.d, run.window
        screen = d.screen()
        expect_screen_pixels(screen)
        attributes = window.get_attributes()
        h.check(attributes.visual == screen.root_visual,
                f"the window has visual {attributes.visual:#x}, not the default")
        h.await_lattice(lambda: x.colors_on_screen(d, window), options.artifacts,
                        "depth8_default")
        x.press_escape(run.name, window)
        h.expect_clean_exit(run.program, "Escape")


def hold_every_free_cell(d):
    """Allocates every free cell of the default colormap on connection `d`; how many it took."""
    colormap, held, count = d.screen().default_colormap, 0, 256
    while count:
        try:
            colormap.alloc_color_cells(False, count, 0)
            d.sync()
            held += count
        except xerror.BadAlloc:
            count //= 2
    return held


def colormap_full(d):
    """Whether the default colormap has no free cell: one more allocation is refused."""
    try:
        cells = d.screen().default_colormap.alloc_color_cells(False, 1, 0)
    except xerror.BadAlloc:
        return True
    d.screen().default_colormap.free_colors(cells.pixels, 0)
    d.sync()
    return False


def depth8_full_colormap(options):
    """An 8-bit screen without Render whose default colormap another client has filled: the window
    shows the exact lattice through that colormap, in the screen's own black and white."""
    with x.program_in_xvfb([options.program], screen="1024x768x8",
                           server_options=[*SCREEN_PIXELS, "-extension", "RENDER"],
                           corner=corner_on_screen, started=False) as run:
        hog, d = x.connect(run.name), run.d
        expect_screen_pixels(d.screen())
        h.check(d.query_extension("RENDER") is None, "the server has Render")
        held = hold_every_free_cell(hog)
        h.check(held > 0, "another client could hold no colour cell")
        print(f"another client holds {held} colour cells")
        window = run.start().window
        h.check(colormap_full(d), "the default colormap has free cells with the window open")
        h.await_lattice(lambda: x.colors_on_screen(d, window), options.artifacts,
                        "depth8_full_colormap")
        x.press_escape(run.name, window)
        h.expect_clean_exit(run.program, "Escape")
        hog.close()


CASES = {name: (lambda options, name=name: run_case(options, name)) for name in VISUALS}
CASES["depth8_default"] = depth8_default
CASES["depth8_full_colormap"] = depth8_full_colormap

if __name__ == "__main__":
    sys.exit(h.run_cases(CASES, "The real window on each kind of X visual.", seconds=30))
