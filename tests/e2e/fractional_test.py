#!/usr/bin/python3
# corvantis at an output's scale on the desktops that offer fractional scales (wp_fractional_
# scale_v1 with wp_viewporter): KDE Plasma's KWin at 1, 1.25, 1.5, 1.75 and 2, and sway 1.10 and
# labwc 0.8 (Raspberry Pi OS's, its output set with wlr-randr) at 1.5 and 2. The whole output is
# captured at its own pixels: in the window's place, the picture must be whole k x k blocks of pure
# black and white, k the scale's whole part (41 vertical and 38 horizontal lines k pixels wide
# every 16k), and Escape through the desktop's own input still ends it with 0. The placed_ cases:
# sway 1.10 at 1.5, 1.75 and 2 on a 1920 x 1080 output places the window centred, its whole frame
# (title bar too) on the output; KWin at the same scales, the whole frame on the output.
import functools
import json
import math
import sys
import time

import harness as h
import wlharness as w
from desktops import kwin_wayland, labwc, sway_trixie

# The lattice's lines: vertical at x = 0, 16, ..., 640 and horizontal at y = 0, 16, ..., 592.
VERTICAL_LINES = h.GRID_RIGHT // 16 + 1
HORIZONTAL_LINES = h.GRID_BOTTOM // 16 + 1
OUTPUT_WIDTH, OUTPUT_HEIGHT = 1920, 1080  # KWin's, in logical pixels
PLACE_SLACK = 2  # output pixels


def blended(pixels):
    """How many pixels are neither pure black nor pure white: a picture stretched and filtered."""
    return sum(1 for pixel in pixels if pixel not in (h.BLACK, h.WHITE))


def area_pixels(pixels, width, x, y, area_width, area_height):
    return [pixels[row * width + column]
            for row in range(y, y + area_height) for column in range(x, x + area_width)]


def white_runs(line):
    """(start, length) of each run of white in a row or column of pixels."""
    runs, start = [], None
    for i, pixel in enumerate(line + [h.BLACK]):
        if pixel == h.WHITE and start is None:
            start = i
        elif pixel != h.WHITE and start is not None:
            runs.append((start, i - start))
            start = None
    return runs


def expect_lines(runs, count, k, what):
    """`count` lines, each k pixels wide, one every 16k pixels from the picture's edge."""
    expected = [(16 * k * i, k) for i in range(count)]
    h.check(runs == expected, f"the {what} lines are {runs[:4]}... ({len(runs)} of them), not "
            f"{count} lines {k} wide every {16 * k}")


def picture_in_window(desktop, window, k):
    """The 800k x 600k picture, cut from a capture of the whole output where it lies in the
    window's client area; fails with the count of blended pixels in the client area where no pure
    lattice at k is in it."""
    pixels, width, height = desktop.screen()
    x, y, area_width, area_height = desktop.client_area(window)
    h.check(0 <= x and 0 <= y and x + area_width <= width and y + area_height <= height,
            f"the client area {x},{y} {area_width}x{area_height} is not all on the output")
    # The compositor's logical place for the window, times a fractional scale, may be a pixel
    # off the one it shows it at.
    x, y = max(0, x - PLACE_SLACK), max(0, y - PLACE_SLACK)
    area_width = min(width - x, area_width + 2 * PLACE_SLACK)
    area_height = min(height - y, area_height + 2 * PLACE_SLACK)
    area = area_pixels(pixels, width, x, y, area_width, area_height)
    corner = w.find_lattice(area, area_width, k)
    picture_width, picture_height = h.WIDTH * k, h.HEIGHT * k
    h.check(corner is not None and corner[0] + picture_width <= area_width
            and corner[1] + picture_height <= area_height,
            f"no lattice at scale {k} in the {area_width}x{area_height} client area: "
            f"{blended(area)} of its pixels are neither black nor white")
    return area_pixels(area, area_width, *corner, picture_width, picture_height)


def await_picture(desktop, window, k, seconds=h.EXIT_SECONDS):
    """picture_in_window once a frame at k has come (the compositor may send its scale after the
    first frame); its failure after `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            return picture_in_window(desktop, window, k)
        except h.CaseFailure:
            if time.monotonic() >= deadline:
                raise
        time.sleep(0.1)


def crisp_at_scale(options, desktop, k):
    """The picture exact at k (whole blocks, pure colours, every line k pixels wide at a pitch of
    16k), then Escape through the desktop's own input path ends it with 0."""
    with desktop.start() as program:
        window = desktop.window(program)
        h.await_lattice(lambda: await_picture(desktop, window, k), options.artifacts,
                        options.case, h.WIDTH * k, h.HEIGHT * k, k)
        picture = await_picture(desktop, window, k)
        expect_lines(white_runs(picture[8 * k * h.WIDTH * k:(8 * k + 1) * h.WIDTH * k]),
                     VERTICAL_LINES, k, "vertical")
        expect_lines(white_runs(picture[8 * k::h.WIDTH * k]), HORIZONTAL_LINES, k, "horizontal")
        print(f"k = {k}: {VERTICAL_LINES} vertical and {HORIZONTAL_LINES} horizontal lines, "
              f"{k} pixels wide; {blended(picture)} blended pixels")
        desktop.press_escape(window)
        h.expect_clean_exit(program, "Escape")


def on_kwin(options, scale):
    with kwin_wayland.kwin(options, OUTPUT_WIDTH, OUTPUT_HEIGHT, scale) as desktop:
        crisp_at_scale(options, desktop, max(1, math.floor(scale)))


def on_sway_trixie(options, scale, mode=(1920, 1080)):
    config = f"output {w.OUTPUT} resolution {mode[0]}x{mode[1]} scale {scale}\n"
    with sway_trixie.trixie_sway(options, config, wallpaper=False) as desktop:
        w.expect_output(desktop.session, scale, *mode)
        crisp_at_scale(options, desktop, max(1, math.floor(scale)))


def on_labwc(options, scale, mode):
    with labwc.trixie_labwc(options, mode, scale) as desktop:
        crisp_at_scale(options, desktop, max(1, math.floor(scale)))


# The window's logical size at each scale on a 1920 x 1080 output (its picture at k = 1 on whole
# device pixels; at 2, 1600 x 1200 does not fit 960 x 540).
PLACED_SIZES = {1.5: (534, 400), 1.75: (460, 344), 2: (400, 300)}


def placed_on_sway_trixie(options, scale):
    """Opened on an output at a fractional scale, the window takes its size for that scale before
    sway places it: once at that size, the whole frame, title bar and all, is on the output, and
    the window is centred on it."""
    config = f"output {w.OUTPUT} resolution 1920x1080 scale {scale}\n"
    size = PLACED_SIZES[scale]
    with sway_trixie.trixie_sway(options, config, wallpaper=False) as desktop:
        w.expect_output(desktop.session, scale, 1920, 1080)
        with desktop.start() as program:
            desktop.window(program)

            def at_size():
                view = w.wait_for_view(desktop.session, program)
                area = view["window_rect"]
                return view if (area["width"], area["height"]) == size else None

            view = h.wait_until(at_size, f"a {size[0]}x{size[1]} window", program=program)
            output = [o["rect"] for o in json.loads(desktop.session.run(
                "swaymsg", "-r", "-t", "get_outputs")) if o["name"] == w.OUTPUT][0]
            rect, title = view["rect"], view["deco_rect"]["height"]
            frame = (rect["x"], rect["y"] - title, rect["width"], rect["height"] + title)
            h.check(frame[0] >= output["x"] and frame[1] >= output["y"]
                    and frame[0] + frame[2] <= output["x"] + output["width"]
                    and frame[1] + frame[3] <= output["y"] + output["height"],
                    f"the frame {frame} is not all on the output {output}")
            # sway centres the window below its title bar.
            centred = (output["x"] + (output["width"] - rect["width"]) // 2,
                       output["y"] + (output["height"] - rect["height"]) // 2)
            placed = (rect["x"], rect["y"])
            h.check(all(abs(got - want) <= PLACE_SLACK for got, want in zip(placed, centred)),
                    f"the window at {placed} is not centred on the output {output}: {centred}")
            print(f"at {scale}: the frame {frame} on the output {output}")


# KWin's output is 1920 x 1080 logical pixels at every scale: at 2 it holds the window at 2.
KWIN_PLACED_SIZES = {**PLACED_SIZES, 2: (h.WIDTH, h.HEIGHT)}


def placed_on_kwin(options, scale):
    """On KWin at a fractional scale, once the window has its size for the scale, its whole
    frame, title bar and all, is on the output."""
    size = KWIN_PLACED_SIZES[scale]
    output = (0, 0, OUTPUT_WIDTH, OUTPUT_HEIGHT)
    with kwin_wayland.kwin(options, OUTPUT_WIDTH, OUTPUT_HEIGHT, scale) as desktop:
        with desktop.start() as program:
            window = desktop.window(program)

            def at_size():
                shown = desktop.refreshed(window)
                return shown if tuple(shown["buffer"][2:]) == size else None

            shown = h.wait_until(at_size, f"a {size[0]}x{size[1]} window", program=program)
            x, y, width, height = shown["frame"]
            h.check(x >= 0 and y >= 0 and x + width <= output[2] + PLACE_SLACK
                    and y + height <= output[3] + PLACE_SLACK,
                    f"the frame {shown['frame']} is not all on the output {output}")
            print(f"at {scale}: the frame {shown['frame']} on the output {output}")


CASES = {**{f"scaled_kwin_{round(scale * 100)}": functools.partial(on_kwin, scale=scale)
            for scale in (1, 1.25, 1.5, 1.75, 2)},
         "scaled_sway_trixie_150": h.Case(functools.partial(on_sway_trixie, scale=1.5),
                                          needs=("trixie_root",)),
         # Twice the pixels of 1280 x 720, so that the window fits the output at 2 as at 1.5.
         "scaled_sway_trixie_200": h.Case(functools.partial(on_sway_trixie, scale=2,
                                                            mode=(2560, 1440)),
                                          needs=("trixie_root",)),
         "scaled_labwc_150": h.Case(functools.partial(on_labwc, scale=1.5, mode=(1920, 1080)),
                                    needs=("trixie_root",)),
         "scaled_labwc_200": h.Case(functools.partial(on_labwc, scale=2, mode=(2560, 1440)),
                                    needs=("trixie_root",)),
         **{f"placed_sway_trixie_{round(scale * 100)}":
            h.Case(functools.partial(placed_on_sway_trixie, scale=scale), needs=("trixie_root",))
            for scale in PLACED_SIZES},
         **{f"placed_kwin_{round(scale * 100)}": functools.partial(placed_on_kwin, scale=scale)
            for scale in PLACED_SIZES}}

if __name__ == "__main__":
    sys.exit(h.run_cases(CASES, "corvantis crisp at fractional scales.", seconds=60))
