#!/usr/bin/python3
# The X side of the Wine icon test: the window's _NET_WM_ICON, which Wine makes from the window
# class's icons, holds the program's own icon at 32 and 16 pixels (the committed PNGs, pixel for
# pixel), not Wine's default one. Wine may set the property after the window first shows, so it is
# read again until it holds the icon or WAIT_SECONDS have passed. The property and the PNGs are
# read with the end-to-end suite's harness (tests/e2e, which wine_lib.sh puts on PYTHONPATH).
# Usage: icon_check.py WINDOW ICONS_DIR
import os
import sys
import time

import harness as h
import xharness as x

SIZES = (32, 16)  # the class icon and its small icon, at Wine's default metrics
WAIT_SECONDS = 10


def icon_pixels(path):
    """The committed PNG's 0xRRGGBB pixels."""
    with open(path, "rb") as f:
        return h.read_png(f.read())[0]


def shown_icons(d, window):
    """{size: [0xRRGGBB, ...]} for each image in _NET_WM_ICON, None where a pixel is not
    opaque."""
    return {size: [p & 0xFFFFFF if p >> 24 == 0xFF else None for p in pixels]
            for size, pixels in x.window_icons(d, window).items()}


def differences(shown, expected):
    """One line for each size whose image is missing or not the program's icon."""
    wrong = []
    for size, pixels in expected.items():
        if size not in shown:
            wrong.append(f"no {size}x{size} image in _NET_WM_ICON (sizes: {sorted(shown)})")
        elif shown[size] != pixels:
            count = sum(a != b for a, b in zip(shown[size], pixels))
            wrong.append(f"the {size}x{size} _NET_WM_ICON image is not the program's icon: "
                         f"{count} pixels differ")
    return wrong


def main():
    window_id, icons_dir = int(sys.argv[1], 0), sys.argv[2]
    d = x.connect(os.environ["DISPLAY"])
    window = d.create_resource_object("window", window_id)
    expected = {size: icon_pixels(os.path.join(icons_dir, f"corvantis-{size}.png"))
                for size in SIZES}
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        try:
            wrong = differences(shown_icons(d, window), expected)
        except h.CaseFailure as failure:  # a _NET_WM_ICON that is not a list of images
            wrong = [str(failure)]
        if not wrong:
            for size in SIZES:
                print(f"_NET_WM_ICON {size}x{size} is the program's icon")
            return 0
        if time.monotonic() > deadline:
            for line in wrong:
                print(line, file=sys.stderr)
            return 1
        time.sleep(0.2)


if __name__ == "__main__":
    sys.exit(main())
