#!/usr/bin/python3
# The X side of the Wine icon test: the window's _NET_WM_ICON, which Wine makes from the window
# class's icons, holds the program's own icon at 32 and 16 pixels (the committed PNGs, pixel for
# pixel), not Wine's default one. Wine may set the property after the window first shows, so it is
# read again until it holds the icon or WAIT_SECONDS have passed.
# Usage: icon_check.py WINDOW ICONS_DIR
import os
import struct
import sys
import time
import zlib

from Xlib import X, display

SIZES = (32, 16)  # the class icon and its small icon, at Wine's default metrics
WAIT_SECONDS = 10


def png_pixels(path):
    """0xRRGGBB pixels of an 8-bit RGBA PNG whose rows are unfiltered, as make_icons writes."""
    with open(path, "rb") as f:
        data = f.read()
    width, height = struct.unpack_from(">II", data, 16)
    packed, at = b"", 8
    while at < len(data):
        (length,) = struct.unpack_from(">I", data, at)
        if data[at + 4:at + 8] == b"IDAT":
            packed += data[at + 8:at + 8 + length]
        at += 12 + length
    rows = zlib.decompress(packed)
    stride = 1 + 4 * width
    pixels = []
    for y in range(height):
        row = rows[y * stride:(y + 1) * stride]
        if row[0] != 0:
            raise ValueError(f"{path}: row {y} is filtered")
        pixels += [(row[1 + 4 * x] << 16) | (row[2 + 4 * x] << 8) | row[3 + 4 * x]
                   for x in range(width)]
    return width, pixels


def net_wm_icons(dpy, window):
    """{size: [0xRRGGBB, ...]} for each square image in _NET_WM_ICON, whose alpha must be opaque."""
    prop = window.get_full_property(dpy.intern_atom("_NET_WM_ICON"), X.AnyPropertyType)
    values = list(prop.value) if prop else []
    images, at = {}, 0
    while at + 2 <= len(values):
        width, height = values[at], values[at + 1]
        argb = values[at + 2:at + 2 + width * height]
        if width == height:
            images[width] = [v & 0xFFFFFF if (v >> 24) & 0xFF == 0xFF else None for v in argb]
        at += 2 + width * height
    return images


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
    dpy = display.Display()
    window = dpy.create_resource_object("window", window_id)
    expected = {size: png_pixels(os.path.join(icons_dir, f"corvantis-{size}.png"))[1]
                for size in SIZES}
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        wrong = differences(net_wm_icons(dpy, window), expected)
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
