# Shared by the end-to-end cases: an Xvfb of their own, the real corvantis started and stopped in
# it, its window found and captured, the lattice it must show, keys through xdotool, and the case
# runner with its time bound. Runs under Debian's /usr/bin/python3, which has python3-xlib.
import argparse
import contextlib
import os
import random
import select
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from Xlib import X, display as xdisplay, error as xerror
from Xlib.protocol import event as xevent

TITLE = "Corvantis\u3000ver0.01"
WIDTH, HEIGHT = 800, 600
GRID_PITCH, GRID_RIGHT, GRID_BOTTOM = 16, 640, 592
WHITE, BLACK = 0xFFFFFF, 0x000000
FRAME_SECONDS = 1 / 60
SCREEN = "1024x768x24"
START_SECONDS = 15  # the sanitized build on a busy machine, from exec to a mapped window
EXIT_SECONDS = 5


class CaseFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CaseFailure(message)


# --- processes -----------------------------------------------------------------------------------


def stop(process):
    """Ends a process this harness started, politely and then not."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


@contextlib.contextmanager
def xvfb(screen=SCREEN, options=()):
    """An Xvfb on a display number it picks itself (-displayfd), its screen WIDTHxHEIGHTxDEPTH and
    any further server options; yields the DISPLAY value."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, *options,
         "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    try:
        ready, _, _ = select.select([read_end], [], [], 10)
        number = os.read(read_end, 32).decode().strip() if ready else ""
        check(number.isdigit(), "Xvfb did not start")
        yield ":" + number
    finally:
        os.close(read_end)
        stop(server)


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
    raise CaseFailure("every display number tried was taken")


class Program:
    """corvantis, running, with its output kept in files."""

    def __init__(self, command, env, cwd=None):
        self.output = tempfile.TemporaryDirectory(prefix="corvantis-e2e-")
        self.stdout_path = os.path.join(self.output.name, "stdout")
        self.stderr_path = os.path.join(self.output.name, "stderr")
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen(command, env=env, cwd=cwd, stdout=out, stderr=err)
        self.started = time.monotonic()

    def wait_exit(self, seconds=EXIT_SECONDS):
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise CaseFailure(f"still running {seconds} s later") from None

    def running(self):
        return self.process.poll() is None

    def stdout(self):
        with open(self.stdout_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def close(self):
        stop(self.process)
        self.output.cleanup()


def changed_env(env, **changes):
    """A copy of env with the changes made; a change to None removes that variable."""
    env = dict(env)
    for name, value in changes.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    return env


def program_env(display_name, **changes):
    """The test's environment with DISPLAY set; a change to None removes that variable."""
    return changed_env(os.environ, DISPLAY=display_name, **changes)


@contextlib.contextmanager
def running(command, env, cwd=None):
    program = Program(command, env, cwd)
    try:
        yield program
    finally:
        program.close()


def expect_clean_exit(program, how):
    status = program.wait_exit()
    check(status == 0, f"{how}: exit status {status}, stderr:\n{program.stderr()}")
    check(program.stderr() == "", f"{how}: it printed to stderr:\n{program.stderr()}")


# --- the X side ----------------------------------------------------------------------------------


def connect(display_name):
    return xdisplay.Display(display_name)


def shown_windows(d, ours=()):
    """The viewable top-level windows, other than those this harness made."""
    children = d.screen().root.query_tree().children
    return [w for w in children
            if w.id not in ours and w.get_attributes().map_state == X.IsViewable]


def wait_for_window(d, program, seconds=START_SECONDS):
    """corvantis's window once it is mapped. SDL also makes an unmapped helper window."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        check(program.running(),
              f"exited with {program.process.returncode} before showing a window:\n"
              f"{program.stderr()}")
        windows = shown_windows(d)
        if windows:
            check(len(windows) == 1, f"{len(windows)} windows shown")
            return windows[0]
        time.sleep(0.02)
    raise CaseFailure(f"no window within {seconds} s")


def capture(d, window):
    """What the screen shows where the window is, as 0xRRGGBB, rows top to bottom. Taken from the
    root window: a window's own image is undefined where something covers it."""
    root = d.screen().root
    origin = window.translate_coords(root, 0, 0)
    image = root.get_image(-origin.x, -origin.y, WIDTH, HEIGHT, X.ZPixmap, 0xFFFFFFFF)
    check(len(image.data) == WIDTH * HEIGHT * 4, "the capture is not 32 bits a pixel")
    words = struct.unpack(f"<{WIDTH * HEIGHT}I", image.data)
    return [w & 0xFFFFFF for w in words]


def expect_title(d, window):
    utf8 = d.intern_atom("UTF8_STRING")
    name = window.get_full_property(d.intern_atom("_NET_WM_NAME"), utf8)
    check(name is not None, "no _NET_WM_NAME")
    shown = name.value.decode("utf-8")
    check(shown == TITLE, f"_NET_WM_NAME is {shown!r}, not {TITLE!r}")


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
    check(bits in (8, 16, 24, 32), f"a capture of {bits} bits a pixel")
    return [int.from_bytes(image.data[y * row_bytes + x * step:y * row_bytes + (x + 1) * step],
                           order) for y in range(height) for x in range(width)]


def as_rgb(colormap, pixels):
    values = sorted(set(pixels))
    colors = colormap.query_colors(values)
    rgb = {v: channel_byte(c.red) << 16 | channel_byte(c.green) << 8 | channel_byte(c.blue)
           for v, c in zip(values, colors)}
    return [rgb[p] for p in pixels]


def colors_through_colormap(d, window, width=WIDTH, height=HEIGHT):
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
        check(clear == 0, f"{clear} pixels are not opaque (alpha mask {alpha:#x})")
    return as_rgb(attributes.colormap, pixels)


def colors_on_screen(d, window, width=WIDTH, height=HEIGHT):
    """What the screen shows where the window is, as 0xRRGGBB: the root's pixel values through the
    colormap installed, which on an 8-bit screen is the only one the screen can show."""
    root = d.screen().root
    origin = window.translate_coords(root, 0, 0)
    pixels = pixel_values(d, root, -origin.x, -origin.y, width, height)
    return as_rgb(root.list_installed_colormaps()[0], pixels)


def on_lattice(x, y):
    return x <= GRID_RIGHT and y <= GRID_BOTTOM and (x % GRID_PITCH == 0 or y % GRID_PITCH == 0)


def lattice():
    return [WHITE if on_lattice(x, y) else BLACK for y in range(HEIGHT) for x in range(WIDTH)]


def corner_as_xrgb(d, window):
    corner = window.get_image(0, 0, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
    return struct.unpack("<I", corner[:4])[0] & 0xFFFFFF


def wait_for_first_frame(d, window, seconds=START_SECONDS, corner=corner_as_xrgb):
    """Until the lattice's corner pixel is lit, then a few frames more. `corner` reads that pixel
    as 0xRRGGBB: by default from a 24-bit window as it is."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if corner(d, window) == WHITE:
            time.sleep(5 * FRAME_SECONDS)
            return
        time.sleep(0.02)
    raise CaseFailure(f"no frame within {seconds} s")


def write_png(path, pixels, width, height):
    rows = b"".join(
        b"\0" + b"".join(struct.pack(">I", p)[1:] for p in pixels[y * width:(y + 1) * width])
        for y in range(height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body)))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)  # 8-bit RGB
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))


def expect_lattice(pixels, artifacts, name):
    """Fails unless the capture is the lattice exactly; on a mismatch it leaves the capture and a
    diff (red: wrong pixels, grey: the lattice where right) as PNG files in `artifacts`."""
    expected = lattice()
    wrong = [i for i, (got, want) in enumerate(zip(pixels, expected)) if got != want]
    if not wrong:
        return
    os.makedirs(artifacts, exist_ok=True)
    capture_path = os.path.join(artifacts, f"{name}-capture.png")
    diff_path = os.path.join(artifacts, f"{name}-diff.png")
    write_png(capture_path, pixels, WIDTH, HEIGHT)
    diff = [0x808080 if want == WHITE else BLACK for want in expected]
    for i in wrong:
        diff[i] = 0xFF0000
    write_png(diff_path, diff, WIDTH, HEIGHT)
    first = wrong[0]
    raise CaseFailure(
        f"{len(wrong)} pixels differ from the lattice, the first at "
        f"({first % WIDTH}, {first // WIDTH}): {pixels[first]:06x} instead of {expected[first]:06x}"
        f"\n  capture: {capture_path}\n  diff:    {diff_path}")


def xdotool(display_name, *args):
    subprocess.run(["xdotool", *args], env=program_env(display_name), check=True, timeout=30)


def point_at(display_name, window, x=100, y=100):
    """With no window manager the keyboard goes to the window under the pointer. The arrival is
    checked here: xdotool's --sync waits 15 s when the pointer is already in place."""
    xdotool(display_name, "mousemove", "--window", str(window.id), str(x), str(y))
    deadline = time.monotonic() + EXIT_SECONDS
    while True:
        pointer = window.query_pointer()
        if (pointer.win_x, pointer.win_y) == (x, y):
            return
        check(time.monotonic() < deadline, "the pointer did not reach the window")
        time.sleep(0.01)


def send_close_request(d, window):
    """What a window manager sends when the user closes a window: WM_DELETE_WINDOW."""
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    offered = window.get_wm_protocols() or []
    check(delete in offered, "the window does not take WM_DELETE_WINDOW")
    message = xevent.ClientMessage(window=window, client_type=protocols,
                                   data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(message, event_mask=X.NoEventMask)
    d.flush()


# --- the case runner -----------------------------------------------------------------------------


def run_cases(cases, description):
    """`script CASE --program PATH [options]`: runs one case within its time bound. Exit status 0
    when it passes."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("case", choices=sorted(cases))
    parser.add_argument("--program", required=True, help="the corvantis to drive")
    parser.add_argument("--artifacts", default=".", help="where pictures of a failure go")
    parser.add_argument("--pump-counter", help="the pump counter library (valgrind run)")
    parser.add_argument("--seconds", type=float, default=60, help="the case's time bound")
    options = parser.parse_args()
    options.program = os.path.abspath(options.program)
    if not os.access(options.program, os.X_OK):
        print(f"{options.case}: no program at {options.program}; the tools build is made by "
              "`cmake --preset tools && cmake --build --preset tools`", file=sys.stderr)
        return 1
    options.artifacts = os.path.abspath(options.artifacts)

    def out_of_time(signum, frame):
        raise CaseFailure(f"out of time after {options.seconds} s")

    signal.signal(signal.SIGALRM, out_of_time)
    signal.setitimer(signal.ITIMER_REAL, options.seconds)
    try:
        cases[options.case](options)
    except CaseFailure as failure:
        print(f"{options.case}: FAILED: {failure}", file=sys.stderr)
        return 1
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
    print(f"{options.case}: passed")
    return 0
