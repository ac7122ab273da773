# The X server side of the end-to-end suite: an Xvfb of the case's own (xvfb.py) with the program
# started on it, the program's environment there, its window found and captured at any depth, its
# title and icons, and keys and a close request sent to it. harness.py holds what every window
# system shares; the window managers of the desktop cases (KWin, xfwm4) are in desktops/, and
# openbox, which the minimising cases run, is here. Runs under Debian's /usr/bin/python3, which
# has python3-xlib.
import contextlib
import os
import random
import struct
import subprocess
import time
import types
import typing

from Xlib import X, Xatom, display as xdisplay, error as xerror
from Xlib.protocol import event as xevent, request as xrequest

import harness as h
import xvfb as xvfb_server

xvfb = xvfb_server.xvfb


def free_display_name():
    """A display name no server answers at now: the case for a DISPLAY pointing at nothing."""
    rng = random.Random()
    for _ in range(100):
        number = rng.randrange(1000, 30000)
        if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
            continue
        try:
            xdisplay.Display(f":{number}").close()
        except (xerror.DisplayError, OSError):
            return f":{number}"
    raise h.CaseFailure("every display number tried was taken")


def program_env(display_name, **changes):
    """The test's environment with DISPLAY set and no session bus, as under ssh -X, startx with a
    bare window manager or Xvfb; a change to None removes that variable."""
    return h.changed_env(os.environ, DISPLAY=display_name,
                         **{"DBUS_SESSION_BUS_ADDRESS": None, **changes})


def client_connections(display_name):
    """How many client connections the local X server at `display_name` holds, taken in or still
    waiting to be: the sockets /proc/net/unix lists at its address that are not listening."""
    address = f"/tmp/.X11-unix/X{display_name.lstrip(':').split('.')[0]}"
    listening = 0x10000  # __SO_ACCEPTCON
    with open("/proc/net/unix", encoding="utf-8") as table:
        rows = [line.split() for line in table.readlines()[1:]]
    return sum(1 for row in rows if len(row) >= 8 and row[7].lstrip("@") == address
               and not int(row[3], 16) & listening)


def connect(display_name):
    return xdisplay.Display(display_name)


def is_viewable(window):
    """Whether the window is mapped and shown; False once it is gone. Clients make short-lived
    windows (the kit's startup-notification sender is one), which may go between the tree query
    and this one."""
    try:
        return window.get_attributes().map_state == X.IsViewable
    except xerror.BadWindow:
        return False


def shown_windows(d):
    """The viewable top-level windows."""
    return [w for w in d.screen().root.query_tree().children if is_viewable(w)]


def wait_for_window(d, program, seconds=h.START_SECONDS):
    """corvantis's window once it is mapped. SDL also makes an unmapped helper window."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        h.check_running(program, "before showing a window")
        windows = shown_windows(d)
        if windows:
            h.check(len(windows) == 1, f"{len(windows)} windows shown")
            return windows[0]
        time.sleep(0.02)
    raise h.CaseFailure(f"no window within {seconds} s")


def capture(d, window, left=0, top=0, width=h.WIDTH, height=h.HEIGHT):
    """What the screen shows where the window is (from (left, top) in it, width x height), as
    0xRRGGBB, rows top to bottom. Taken from the root window: a window's own image is undefined
    where something covers it."""
    root = d.screen().root
    origin = window.translate_coords(root, 0, 0)
    image = root.get_image(left - origin.x, top - origin.y, width, height, X.ZPixmap, 0xFFFFFFFF)
    h.check(len(image.data) == width * height * 4, "the capture is not 32 bits a pixel")
    words = struct.unpack(f"<{width * height}I", image.data)
    return [w & 0xFFFFFF for w in words]


def expect_title(d, window):
    utf8 = d.intern_atom("UTF8_STRING")
    name = window.get_full_property(d.intern_atom("_NET_WM_NAME"), utf8)
    h.check(name is not None, "no _NET_WM_NAME")
    shown = name.value.decode("utf-8")
    h.check(shown == h.TITLE, f"_NET_WM_NAME is {shown!r}, not {h.TITLE!r}")


def window_icons(d, window):
    """The window's _NET_WM_ICON images as {size: 0xAARRGGBB words}, each checked square and
    whole; {} where it has none."""
    prop = window.get_full_property(d.intern_atom("_NET_WM_ICON"), Xatom.CARDINAL)
    words, icons = list(prop.value) if prop else [], {}
    while words:
        h.check(len(words) >= 2, "a truncated _NET_WM_ICON")
        width, height = words[0], words[1]
        pixels = words[2:2 + width * height]
        h.check(width == height and len(pixels) == width * height,
                f"a {width}x{height} icon with {len(pixels)} pixels")
        icons[width] = pixels
        words = words[2 + width * height:]
    return icons


def channel_byte(value):
    """A 16-bit colormap channel as 8 bits, where only exactly 0 and 65535 become 0 and 255."""
    return 0 if value == 0 else 255 if value == 0xFFFF else min(max(value >> 8, 1), 254)


def pixel_values(d, drawable, x, y, width, height):
    """A drawable's pixel values, at whatever depth and bits a pixel it has."""
    image = drawable.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
    info = d.display.info
    layout = next(f for f in info.pixmap_formats if f.depth == image.depth)
    bits, pad = layout.bits_per_pixel, layout.scanline_pad
    row_bytes = (width * bits + pad - 1) // pad * pad // 8
    order = "little" if info.image_byte_order == X.LSBFirst else "big"
    step = bits // 8
    h.check(bits in (8, 16, 24, 32), f"a capture of {bits} bits a pixel")
    return [int.from_bytes(image.data[y * row_bytes + x * step:y * row_bytes + (x + 1) * step],
                           order) for y in range(height) for x in range(width)]


def as_rgb(colormap, pixels):
    values = sorted(set(pixels))
    colors = colormap.query_colors(values)
    rgb = {v: channel_byte(c.red) << 16 | channel_byte(c.green) << 8 | channel_byte(c.blue)
           for v, c in zip(values, colors)}
    return [rgb[p] for p in pixels]


def colors_through_colormap(d, window, width=h.WIDTH, height=h.HEIGHT):
    """What the window shows as 0xRRGGBB, rows top to bottom, whatever its visual: each pixel value
    looked up in the window's colormap, so TrueColor, DirectColor and the indexed visuals read
    alike. Bits of the depth outside the colour masks are alpha and must be opaque."""
    pixels = pixel_values(d, window, 0, 0, width, height)
    attributes = window.get_attributes()
    visual = next(v for depth in d.screen().allowed_depths for v in depth.visuals
                  if v.visual_id == attributes.visual)
    depth = window.get_geometry().depth
    alpha = ((1 << depth) - 1) & ~(visual.red_mask | visual.green_mask | visual.blue_mask)
    if visual.visual_class in (X.TrueColor, X.DirectColor) and alpha:
        clear = sum(1 for p in pixels if p & alpha != alpha)
        h.check(clear == 0, f"{clear} pixels are not opaque (alpha mask {alpha:#x})")
    return as_rgb(attributes.colormap, pixels)


def colors_on_screen(d, window, width=h.WIDTH, height=h.HEIGHT):
    """What the screen shows where the window is, as 0xRRGGBB: the root's pixel values through the
    colormap installed, which on an 8-bit screen is the only one the screen can show."""
    root = d.screen().root
    origin = window.translate_coords(root, 0, 0)
    pixels = pixel_values(d, root, -origin.x, -origin.y, width, height)
    return as_rgb(root.list_installed_colormaps()[0], pixels)


def corner_through_colormap(d, window):
    """The window's corner pixel as 0xRRGGBB, whatever its visual (colors_through_colormap)."""
    return colors_through_colormap(d, window, 1, 1)[0]


def corner_as_xrgb(d, window):
    corner = window.get_image(0, 0, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
    return struct.unpack("<I", corner[:4])[0] & 0xFFFFFF


def wait_for_first_frame(d, window, seconds=h.START_SECONDS, corner=corner_as_xrgb):
    """Until the lattice's corner pixel is lit: a frame has come. `corner` reads that pixel as
    0xRRGGBB: by default from a 24-bit window as it is. A case that judges the whole picture
    waits for it with h.await_lattice."""
    h.wait_until(lambda: corner(d, window) == h.WHITE, "the first frame", seconds)


def wait_for_no_window(d, seconds=h.EXIT_SECONDS):
    """Until no top-level window is shown: an ended program's window is gone."""
    h.wait_until(lambda: not shown_windows(d), "the last window gone", seconds)


def xdotool(display_name, *args):
    subprocess.run(["xdotool", *args], env=program_env(display_name), check=True, timeout=30)


def point_at(display_name, window, x=100, y=100):
    """With no window manager the keyboard goes to the window under the pointer (the focus is
    PointerRoot); a window manager gives it the focus itself. The arrival and the focus are
    checked here: xdotool's --sync waits 15 s when the pointer is already in place."""
    xdotool(display_name, "mousemove", "--window", str(window.id), str(x), str(y))

    def arrived():
        pointer = window.query_pointer()
        return (pointer.win_x, pointer.win_y) == (x, y)

    h.wait_until(arrived, "the pointer in the window")
    focus = xrequest.GetInputFocus(display=window.display).focus
    h.check(focus in (X.PointerRoot, window), f"the keyboard's focus is on {focus}, not the window")


def press_escape(display_name, window):
    point_at(display_name, window)
    xdotool(display_name, "key", "Escape")


def send_close_request(d, window):
    """What a window manager sends when the user closes a window: WM_DELETE_WINDOW."""
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    offered = window.get_wm_protocols() or []
    h.check(delete in offered, "the window does not take WM_DELETE_WINDOW")
    message = xevent.ClientMessage(window=window, client_type=protocols,
                                   data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(message, event_mask=X.NoEventMask)
    d.flush()


class WindowManager(typing.NamedTuple):
    """A window manager to run: its command, the _NET_WM_NAME it gives its check window, and
    changes to the environment it runs in (on top of program_env's)."""
    command: list
    name: str
    env_changes: dict = {}


OPENBOX = WindowManager(["openbox", "--sm-disable"], "Openbox")


def manager_name(d):
    """The name of the window manager that manages the screen: the _NET_WM_NAME of the window
    that _NET_SUPPORTING_WM_CHECK on the root window names; None while none does."""
    check = d.screen().root.get_full_property(d.intern_atom("_NET_SUPPORTING_WM_CHECK"),
                                              X.AnyPropertyType)
    if check is None:
        return None
    try:
        name = d.create_resource_object("window", check.value[0]).get_full_property(
            d.intern_atom("_NET_WM_NAME"), X.AnyPropertyType)
    except xerror.BadWindow:
        return None  # a window manager that went left its property behind
    return name.value.decode("utf-8", errors="replace") if name else None


@contextlib.contextmanager
def window_manager(display_name, wm=OPENBOX, seconds=h.START_SECONDS):
    """`wm` (a WindowManager) on the display for the block, once it manages the screen under its
    own name (manager_name); yields its process."""
    started = time.monotonic()
    process = subprocess.Popen(wm.command, env=program_env(display_name, **wm.env_changes),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        d = connect(display_name)

        def managing():
            h.check(process.poll() is None, f"{wm.name} ended with status {process.returncode}")
            return manager_name(d) == wm.name

        h.wait_until(managing, f"{wm.name} managing the screen", seconds)
        print(f"{wm.name} managed the screen {time.monotonic() - started:.2f} s after its start")
        d.close()
        yield process
    finally:
        h.stop(process)


class XRun:
    """A program in an Xvfb of its own (program_in_xvfb): `name` (the DISPLAY value), `server`,
    `d` (a connection made before the program starts) and, once started, `program` (h.Program),
    the `env` it was given and its `window`; `wm_process`, the window manager's process in a
    managed run. A case may keep its own pieces on it."""

    def __init__(self, server, name, d, how):
        self.server, self.name, self.d, self._how = server, name, d, how
        self.program = self.window = self.env = self.wm_process = None

    def start(self, **env_changes):
        """Starts the program, with these changes to its environment on top of the run's, and
        waits for its window and (unless the run was told not to) its first frame."""
        how = self._how
        env = program_env(self.name, **{**how.env_changes, **env_changes})
        self.env = h.without_symbols(env) if how.timed_end else env
        self.program = h.Program(how.command, self.env, cwd=how.cwd)
        find = managed_window if how.managed else wait_for_window
        self.window = find(self.d, self.program, how.window_seconds)
        if how.first_frame:
            wait_for_first_frame(self.d, self.window, corner=how.corner)
        return self

    def close(self):
        if self.program is not None:
            self.program.close()


def close_connection(d):
    """Closes a connection, also one whose server the case has ended."""
    with contextlib.suppress(xerror.ConnectionClosedError):
        d.close()


@contextlib.contextmanager
def program_in_xvfb(command, screen=xvfb_server.SCREEN, server_options=(), env_changes=None,
                    cwd=None, first_frame=True, corner=corner_as_xrgb,
                    window_seconds=h.START_SECONDS, timed_end=False, managed=False,
                    started=True):
    """An Xvfb of the block's own (`screen`, `server_options`), a connection to it and the program
    (`command`, in program_env with `env_changes`, in `cwd`) started on it, its window mapped and
    its first frame come (wait_for_first_frame with `corner`); yields the XRun. For what a case
    needs besides: `first_frame=False` waits for no frame, `window_seconds` bounds the wait for
    the window, `timed_end` leaves LeakSanitizer's report unsymbolized for a case that times the
    program's end (h.without_symbols), `managed` runs a window manager for the block (a
    WindowManager; True: openbox) and finds the window it manages, and `started=False` leaves
    the start (run.start()) to the case, once it has set the server up. The program, the
    connection, the window manager and the server are ended however the block ends."""
    how = types.SimpleNamespace(command=command, env_changes=env_changes or {}, cwd=cwd,
                                first_frame=first_frame, corner=corner,
                                window_seconds=window_seconds, timed_end=timed_end,
                                managed=managed)
    with contextlib.ExitStack() as ending:
        server, name = xvfb_server.start(screen, server_options)
        ending.callback(xvfb_server.stop, server)
        d = connect(name)
        ending.callback(close_connection, d)
        run = XRun(server, name, d, how)
        if managed:
            wm = OPENBOX if managed is True else managed
            run.wm_process = ending.enter_context(window_manager(name, wm))
        ending.callback(run.close)
        if started:
            run.start()
        yield run


def wm_state(d, window):
    """The window's ICCCM WM_STATE as a window manager set it (1 normal, 3 iconic), and its
    _NET_WM_STATE atoms' names."""
    state = window.get_full_property(d.intern_atom("WM_STATE"), X.AnyPropertyType)
    net = window.get_full_property(d.intern_atom("_NET_WM_STATE"), X.AnyPropertyType)
    return (state.value[0] if state else None,
            {d.get_atom_name(atom) for atom in (net.value if net else [])})


def managed_window(d, program, seconds=h.START_SECONDS):
    """The program's own window under a window manager, which reparents it: the client of
    _NET_CLIENT_LIST whose _NET_WM_PID is the program's, once it is viewable."""
    clients, pid_atom = d.intern_atom("_NET_CLIENT_LIST"), d.intern_atom("_NET_WM_PID")
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        h.check_running(program, "before showing a window")
        listed = d.screen().root.get_full_property(clients, X.AnyPropertyType)
        for window_id in (listed.value if listed else []):
            window = d.create_resource_object("window", window_id)
            try:
                pid = window.get_full_property(pid_atom, X.AnyPropertyType)
            except xerror.BadWindow:
                continue  # gone since the list was read
            if pid is not None and pid.value[0] == program.process.pid and is_viewable(window):
                return window
        time.sleep(0.02)
    raise h.CaseFailure(f"no managed window within {seconds} s")


def is_within(d, window, ancestor):
    """Whether `window` is `ancestor` or one of its descendants; `window` may also be no window
    at all, as the focus may be (None, PointerRoot)."""
    root = d.screen().root
    while hasattr(window, "query_tree") and window != root:
        if window == ancestor:
            return True
        window = window.query_tree().parent
    return False


def has_focus(d, window):
    """Whether the window manager has given the window the focus: it is _NET_ACTIVE_WINDOW and
    the keyboard's focus is on it or within it."""
    active = d.screen().root.get_full_property(d.intern_atom("_NET_ACTIVE_WINDOW"),
                                               X.AnyPropertyType)
    focus = xrequest.GetInputFocus(display=d.display).focus
    return bool(active) and active.value[0] == window.id and is_within(d, focus, window)
