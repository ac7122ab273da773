# The X side of the bench: a program's window found by its title, the lattice read from the
# screen, and Escape pressed through XTest, timed to the millisecond.
import time

from Xlib import X
from Xlib.ext import xtest

import harness as h
import xharness as x

# Three rows tell the lattice from anything else: across cells, its last line, below it.
CHECK_ROWS = {y: [h.WHITE if h.on_lattice(x, y) else h.BLACK for x in range(h.WIDTH)]
              for y in (8, h.GRID_BOTTOM, 596)}
XK_ESCAPE = 0xFF1B


def window_name(dpy, win):
    for atom in ("_NET_WM_NAME", "WM_NAME"):
        try:
            prop = win.get_full_property(dpy.intern_atom(atom), X.AnyPropertyType)
        except Exception:  # the window went away while we looked
            return ""
        if prop is not None and prop.value:
            value = prop.value
            return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)
    return ""


def window_pid(dpy, win):
    prop = win.get_full_property(dpy.intern_atom("_NET_WM_PID"), X.AnyPropertyType)
    return prop.value[0] if prop is not None and len(prop.value) else None


def find_window(dpy, name, pid=None):
    """A mapped top-level window whose title contains name (and, when given, of that process)."""
    for win in dpy.screen().root.query_tree().children:
        try:
            if (win.get_attributes().map_state == X.IsViewable and name in window_name(dpy, win)
                    and (pid is None or window_pid(dpy, win) == pid)):
                return win
        except Exception:
            continue
    return None


def client_area(win):
    """The window that holds the 800x600 picture: the window itself or its first such descendant
    (Wine may put the client area in a child window)."""
    queue = [win]
    while queue:
        w = queue.pop(0)
        try:
            geometry = w.get_geometry()
            if geometry.width == h.WIDTH and geometry.height == h.HEIGHT:
                return w
            queue.extend(w.query_tree().children)
        except Exception:
            continue
    return win


def wait_for_window(dpy, program, limit_s):
    """The client area of the program's window (a processes.Measured) once it is mapped."""
    deadline = time.monotonic() + limit_s
    while time.monotonic() < deadline:
        pid = None if program.wine_prefix else program.run.process.pid
        win = find_window(dpy, program.title, pid)
        if win is not None:
            return client_area(win)
        if not program.run.running():
            raise RuntimeError(f"{program.label} ended with status "
                               f"{program.run.process.returncode}")
        time.sleep(0.005)
    raise RuntimeError(f"{program.label}: no window after {limit_s} s")


def row_pixels(dpy, win, y):
    """One row as the screen shows it: read from the root window, since Xvfb answers for a window
    from contents it keeps for it even where the screen shows something else."""
    root = dpy.screen().root
    origin = win.translate_coords(root, 0, 0)
    data = root.get_image(-origin.x, y - origin.y, h.WIDTH, 1, X.ZPixmap, 0xFFFFFFFF).data
    return [int.from_bytes(data[i:i + 3], "little") for i in range(0, 4 * h.WIDTH, 4)]


def lattice_shown(dpy, win):
    try:
        return all(row_pixels(dpy, win, y) == row for y, row in CHECK_ROWS.items())
    except Exception:  # not yet viewable
        return False


def lattice_values_shown(dpy, win):
    """The lattice in two distinct pixel values of the window's own depth; that they are white
    and black through the colormap is the end-to-end suite's check."""
    try:
        lit, dark = set(), set()
        for y, expected in CHECK_ROWS.items():
            for value, want in zip(x.pixel_values(dpy, win, 0, y, h.WIDTH, 1), expected):
                (lit if want else dark).add(value)
        return len(lit) == 1 and len(dark) == 1 and lit != dark
    except Exception:  # not yet viewable
        return False


def press_escape(dpy, win):
    """Sends Escape to the window; returns the time the server had it."""
    pos = win.translate_coords(dpy.screen().root, 0, 0)
    xtest.fake_input(dpy, X.MotionNotify, x=-pos.x + 100, y=-pos.y + 100)  # inside the window
    dpy.set_input_focus(win, X.RevertToPointerRoot, X.CurrentTime)
    dpy.sync()
    keycode = dpy.keysym_to_keycode(XK_ESCAPE)
    xtest.fake_input(dpy, X.KeyPress, keycode)
    dpy.sync()
    pressed = time.monotonic()
    xtest.fake_input(dpy, X.KeyRelease, keycode)
    dpy.sync()
    return pressed
