# The X side of the Wine window test, with python3-xlib: "lattice WINDOW" waits until the window's
# client area shows exactly the white 16-pixel lattice on black; "close WINDOW" asks the window to
# close the way a window manager does (WM_DELETE_WINDOW).
import sys
import time

from Xlib import X, display
from Xlib.protocol import event

CLIENT_WIDTH, CLIENT_HEIGHT = 800, 600
GRID_PITCH, GRID_RIGHT, GRID_BOTTOM = 16, 640, 592
WHITE, BLACK = (255, 255, 255), (0, 0, 0)
WAIT_SECONDS = 20


def on_lattice(x, y):
    return x <= GRID_RIGHT and y <= GRID_BOTTOM and (x % GRID_PITCH == 0 or y % GRID_PITCH == 0)


def client_offset(width, height):
    # A window Wine frames itself has equal borders left, right and below, the caption on top.
    border = (width - CLIENT_WIDTH) // 2
    return border, height - CLIENT_HEIGHT - border


def wrong_pixels(window):
    geometry = window.get_geometry()
    if geometry.width < CLIENT_WIDTH or geometry.height < CLIENT_HEIGHT:
        return [f"window is only {geometry.width}x{geometry.height}"]
    left, top = client_offset(geometry.width, geometry.height)
    image = window.get_image(left, top, CLIENT_WIDTH, CLIENT_HEIGHT, X.ZPixmap, 0xFFFFFFFF)
    data = image.data
    stride = len(data) // CLIENT_HEIGHT
    wrong = []
    for y in range(CLIENT_HEIGHT):
        row = y * stride
        for x in range(CLIENT_WIDTH):
            blue, green, red = data[row + 4 * x], data[row + 4 * x + 1], data[row + 4 * x + 2]
            expected = WHITE if on_lattice(x, y) else BLACK
            if (red, green, blue) != expected:
                wrong.append(f"({x},{y}) is {(red, green, blue)}, not {expected}")
    return wrong


def check_lattice(window):
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        wrong = wrong_pixels(window)
        if not wrong:
            geometry = window.get_geometry()
            print(f"lattice exact at client offset {client_offset(geometry.width, geometry.height)}"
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
        return check_lattice(window)
    if command == "close":
        return request_close(dpy, window)
    print(f"unknown command {command}", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
