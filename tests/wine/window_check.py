# The X side of the Wine window tests, with python3-xlib: "lattice WINDOW [SCALE]" waits until the
# window's client area shows exactly the white 16-pixel lattice on black, each pixel a SCALE x SCALE
# block (1 unless given), with no grey anywhere; "close WINDOW" asks the window to close the way a
# window manager does (WM_DELETE_WINDOW).
import sys
import time

from Xlib import X, display
from Xlib.protocol import event

SCREEN_WIDTH, SCREEN_HEIGHT = 800, 600
GRID_PITCH, GRID_RIGHT, GRID_BOTTOM = 16, 640, 592
WAIT_SECONDS = 20


def on_lattice(x, y):
    return x <= GRID_RIGHT and y <= GRID_BOTTOM and (x % GRID_PITCH == 0 or y % GRID_PITCH == 0)


def expected_row(y, scale):
    """One channel of a client row: 0xFF where the lattice is white, 0 elsewhere."""
    return bytes(0xFF if on_lattice(x // scale, y // scale) else 0
                 for x in range(SCREEN_WIDTH * scale))


def client_offset(width, height, scale):
    # A window Wine frames itself has equal borders left, right and below, the caption on top.
    border = (width - SCREEN_WIDTH * scale) // 2
    return border, height - SCREEN_HEIGHT * scale - border


def wrong_pixels(window, scale, rows):
    width, height = SCREEN_WIDTH * scale, SCREEN_HEIGHT * scale
    geometry = window.get_geometry()
    if geometry.width < width or geometry.height < height:
        return [f"window is only {geometry.width}x{geometry.height}, not {width}x{height}"]
    left, top = client_offset(geometry.width, geometry.height, scale)
    image = window.get_image(left, top, width, height, X.ZPixmap, 0xFFFFFFFF)
    data = image.data
    stride = len(data) // height
    wrong = []
    for y in range(height):
        row = data[y * stride:y * stride + 4 * width]
        expected = rows[y // scale]
        if all(row[channel::4] == expected for channel in range(3)):
            continue
        for x in range(width):
            pixel = (row[4 * x + 2], row[4 * x + 1], row[4 * x])
            if pixel != (expected[x],) * 3:
                wrong.append(f"({x},{y}) is {pixel}, not {(expected[x],) * 3}")
    return wrong


def check_lattice(window, scale):
    rows = [expected_row(y * scale, scale) for y in range(SCREEN_HEIGHT)]
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        wrong = wrong_pixels(window, scale, rows)
        if not wrong:
            geometry = window.get_geometry()
            offset = client_offset(geometry.width, geometry.height, scale)
            print(f"lattice exact in {scale}x{scale} blocks at client offset {offset}"
                  f" in a {geometry.width}x{geometry.height} window")
            return 0
        if time.monotonic() > deadline:
            print(f"{len(wrong)} wrong pixels, first: {wrong[:5]}", file=sys.stderr)
            return 1
        time.sleep(0.2)


def request_close(dpy, window):
    protocols = dpy.intern_atom("WM_PROTOCOLS")
    delete = dpy.intern_atom("WM_DELETE_WINDOW")
    message = event.ClientMessage(window=window, client_type=protocols,
                                  data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(message, event_mask=X.NoEventMask)
    dpy.flush()
    return 0


def main():
    command, window_id = sys.argv[1], int(sys.argv[2], 0)
    dpy = display.Display()
    window = dpy.create_resource_object("window", window_id)
    if command == "lattice":
        return check_lattice(window, int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    if command == "close":
        return request_close(dpy, window)
    print(f"unknown command {command}", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
