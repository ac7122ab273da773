#!/usr/bin/python3
"""Starts corvantis in an Xvfb of its own and reads its window back from the X server: the lattice
must be there after start-up and again after another window covered it and went away.

Usage: window_lattice.py PROGRAM. Needs Debian's python3-xlib (so /usr/bin/python3) and Xvfb.
"""
import os
import subprocess
import sys
import time

from Xlib import X, display as xdisplay

WIDTH, HEIGHT = 800, 600
TITLE = "Corvantis\u3000ver0.01"


def fail(message):
    print(f"window_lattice: {message}", file=sys.stderr)
    sys.exit(1)


def expected(x, y):
    on_lattice = x <= 640 and y <= 592 and (x % 16 == 0 or y % 16 == 0)
    return 0xFFFFFF if on_lattice else 0


# Rows and columns through cells and on lines (some under the covering window below), on the far
# borders and in the bands never drawn on.
ROWS = (0, 8, 16, 200, 208, 591, 592, 593, 599)
COLUMNS = (0, 8, 200, 208, 640, 641, 799)


def read_pixels(dpy, win, x, y, width, height):
    """What the screen shows there. Read from the root window: Xvfb answers for a window from the
    contents it keeps for it, even where the screen shows something else."""
    root = dpy.screen().root
    origin = win.translate_coords(root, 0, 0)
    data = root.get_image(x - origin.x, y - origin.y, width, height, X.ZPixmap, 0xFFFFFFFF).data
    return [int.from_bytes(data[i:i + 3], "little") for i in range(0, len(data), 4)]


def lattice_mismatch(dpy, win):
    """The first pixel that differs from the lattice, or None."""
    for y in ROWS:
        for x, value in enumerate(read_pixels(dpy, win, 0, y, WIDTH, 1)):
            if value != expected(x, y):
                return x, y, value
    for x in COLUMNS:
        for y, value in enumerate(read_pixels(dpy, win, x, 0, 1, HEIGHT)):
            if value != expected(x, y):
                return x, y, value
    return None


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.02)
    fail(f"timed out waiting for {what}")


def find_window(dpy):
    name_atom = dpy.intern_atom("_NET_WM_NAME")
    for win in dpy.screen().root.query_tree().children:
        prop = win.get_full_property(name_atom, X.AnyPropertyType)
        if prop is not None and prop.value.decode("utf-8", "replace") == TITLE:
            if win.get_attributes().map_state == X.IsViewable:
                return win
    return None


def main():
    program = sys.argv[1]
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    app = None
    try:
        number = xvfb.stdout.readline().decode().strip()
        if not number:
            fail("Xvfb did not start")
        env = dict(os.environ, DISPLAY=f":{number}")
        app = subprocess.Popen([program], env=env)
        dpy = xdisplay.Display(f":{number}")
        win = wait_for(lambda: find_window(dpy), 10, "the window")
        wait_for(lambda: lattice_mismatch(dpy, win) is None, 5, "the lattice")

        # A window over the middle of it, then gone: the uncovered part must be the lattice again.
        root = dpy.screen().root
        origin = win.translate_coords(root, 0, 0)
        cover = root.create_window(-origin.x + 100, -origin.y + 100, 500, 400, 0,
                                   X.CopyFromParent, background_pixel=0x123456,
                                   override_redirect=True)
        cover.map()
        dpy.sync()
        time.sleep(0.2)
        cover.destroy()
        dpy.sync()
        wait_for(lambda: lattice_mismatch(dpy, win) is None, 2, "the lattice after exposure")
        app.terminate()  # SDL makes SIGTERM a quit request: a normal end
        status = app.wait(10)
        app = None
        if status != 0:
            fail(f"exit status {status}")
        print("window_lattice: the lattice was on screen, and again after exposure")
    finally:
        if app is not None:
            app.kill()
            app.wait()
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
