# The Wayland side of the end-to-end suite: a headless sway or Weston of the case's own on a socket
# of its own (no X server), run with the program as an unprivileged user when the tests run as root
# (sway refuses root), the window found with swaymsg, captured with grim or weston-screenshooter,
# typed at through a virtual keyboard that sends Linux evdev key codes, and fake compositors
# (wlwire.py speaks the protocol). harness.py holds what every window system shares.
import contextlib
import json
import os
import pwd
import re
import shutil
import socket
import struct
import subprocess
import tempfile
import time

import harness as h
import wlwire

# The user scripts/test.sh creates for running the compositor and the program when run as root.
TEST_USER = "corvantis-test"
OUTPUT = "HEADLESS-1"
WALLPAPER = 0x000080
SWAY_CONFIG = f"""xwayland disable
output {OUTPUT} resolution 1024x768 position 0 0 bg #{WALLPAPER:06x} solid_color
"""
WESTON_CONFIG = """[shell]
animation=none
startup-animation=none
"""
WESTON_SOCKET = "wayland-corvantis"
SWAY_ENV = {"WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"}
APP_ID = "corvantis"
KEY_ESCAPE = 1  # Linux evdev codes
KEY_ENTER, KEY_A, KEY_Z, KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT = 28, 30, 44, 103, 108, 105, 106


class Session:
    """A running compositor: the environment its clients need, the user they run as, and the
    test user's work directory, where the program's copy lives."""

    def __init__(self, workdir, env, user_prefix, owner, program):
        self.workdir = workdir
        self.env = env
        self.user_prefix = user_prefix
        self.owner = owner  # the test user's (uid, gid)
        self.program = program
        self.server = None  # the compositor's process

    def as_user(self, command):
        return [*self.user_prefix, *command]

    def socket_path(self):
        return os.path.join(self.env["XDG_RUNTIME_DIR"], self.env["WAYLAND_DISPLAY"])

    def copy_in(self, path):
        """A copy of a file in the work directory, the test user's; its path."""
        copy = shutil.copy(path, self.workdir)
        os.chown(copy, *self.owner)
        return copy

    def start(self, env=None, cwd=None, tracer=(), inside=(), program=None):
        """The program's copy (or another copied in), run as the test user behind `inside`
        (valgrind, say); a `tracer` (strace) runs before the change of user and follows it."""
        command = [*tracer, *self.as_user([*inside, program or self.program])]
        return h.Program(command, env or self.env, cwd=cwd or self.workdir)

    def run(self, *command, binary=False):
        result = subprocess.run(self.as_user(list(command)), env=self.env, capture_output=True,
                                timeout=30, check=False)
        h.check(result.returncode == 0,
                f"{command[0]} failed: {result.stderr.decode(errors='replace')}")
        return result.stdout if binary else result.stdout.decode()

    def program_env(self, **changes):
        return h.changed_env(self.env, **changes)


def user_prefix():
    """setpriv to the test user when root, nothing otherwise; with its uid and gid."""
    if os.geteuid() != 0:
        return [], os.getuid(), os.getgid()
    try:
        user = pwd.getpwnam(TEST_USER)
    except KeyError:
        raise h.CaseFailure(f"run as root, the Wayland cases need the user {TEST_USER}, "
                            "which scripts/test.sh creates") from None
    prefix = ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups"]
    return prefix, user.pw_uid, user.pw_gid


def accepting(path):
    """Whether the Unix socket at `path` takes connections: a compositor makes the file before it
    listens on it, and a client connecting in between is refused."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
        try:
            probe.connect(path)
            return True
        except (ConnectionRefusedError, FileNotFoundError):
            return False


def wait_for_socket(runtime, server, seconds=h.START_SECONDS, name="sway", ipc=True):
    """The Wayland socket's name, once it takes connections, and (with `ipc`) sway's IPC socket's
    path, once it is made."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        h.check(server.poll() is None, f"{name} exited with {server.returncode}")
        names = os.listdir(runtime)
        wayland = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
        ipcs = [n for n in names if n.startswith("sway-ipc.")]
        if wayland and (ipcs or not ipc) and accepting(os.path.join(runtime, wayland[0])):
            return wayland[0], os.path.join(runtime, ipcs[0]) if ipcs else None
        time.sleep(0.02)
    raise h.CaseFailure(f"{name} made no socket within {seconds} s")


def readable_suppressions(lsan_options, session):
    """LSAN_OPTIONS with its suppressions file copied where the test user can read it."""
    options = []
    for option in lsan_options.split(":"):
        if option.startswith("suppressions="):
            option = "suppressions=" + session.copy_in(option.split("=", 1)[1])
        options.append(option)
    return ":".join(options)


@contextlib.contextmanager
def compositor_dirs(program):
    """A work directory holding a copy of `program` the test user can run (whatever the source
    tree's modes), a runtime directory and a home, all the test user's; with the environment the
    compositor and its clients share."""
    prefix, uid, gid = user_prefix()
    with tempfile.TemporaryDirectory(prefix="corvantis-wl-") as top:
        workdir, runtime, home = (os.path.join(top, n) for n in ("work", "runtime", "home"))
        for path in (workdir, runtime, home):
            os.mkdir(path, 0o700)
            os.chown(path, uid, gid)
        os.chmod(top, 0o755)
        env = {"PATH": "/usr/bin:/bin", "HOME": home, "XDG_RUNTIME_DIR": runtime,
               "LANG": "C.UTF-8"}
        session = Session(workdir, env, prefix, (uid, gid), None)
        session.program = session.copy_in(program)
        lsan = os.environ.get("LSAN_OPTIONS")
        if lsan:
            env["LSAN_OPTIONS"] = readable_suppressions(lsan, session)
        yield session, top


def write_config(session, name, text):
    path = os.path.join(session.workdir, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    os.chown(path, *session.owner)
    return path


@contextlib.contextmanager
def serving(session, top, command, extra_env, inside=()):
    """The compositor's `command` run as the test user, behind `inside` (root_prefix, say)."""
    log = open(os.path.join(top, "compositor.log"), "wb")
    server = subprocess.Popen([*inside, *session.as_user(command)],
                              env={**session.env, **extra_env}, stdout=log,
                              stderr=subprocess.STDOUT)
    try:
        yield server
    finally:
        h.stop(server)
        log.close()


def wallpaper_shown(session):
    try:
        return capture(session, 8, 8, 1, 1) == [WALLPAPER]  # clear of the edge grim blends
    except h.CaseFailure:  # no output yet to capture
        return False


@contextlib.contextmanager
def sway(program, config="", outputs=1, root=None, wallpaper=True):
    """A headless sway with `outputs` outputs (HEADLESS-1, HEADLESS-2, ...) on a runtime directory
    of its own, with `config` after the suite's own lines, run from the system tree `root` when
    given (root_prefix); yields a Session whose `server` is sway's process, once the wallpaper
    shows, unless `wallpaper` is False (at a fractional scale swaybg's colour comes out filtered,
    no longer the pure one)."""
    with compositor_dirs(program) as (session, top):
        config = write_config(session, "sway.conf", SWAY_CONFIG + config)
        env = {**SWAY_ENV, "WLR_HEADLESS_OUTPUTS": str(outputs)}
        inside = root_prefix(root, top) if root else ()
        with serving(session, top, ["sway", "-c", config], env, inside) as server:
            display, ipc = wait_for_socket(session.env["XDG_RUNTIME_DIR"], server)
            session.env.update(WAYLAND_DISPLAY=display, SWAYSOCK=ipc)
            session.server = server
            # swaybg paints the wallpaper after the sockets are made: a case that tells the
            # wallpaper from the window needs it there.
            if wallpaper:
                h.wait_until(lambda: wallpaper_shown(session), "sway's wallpaper",
                             h.START_SECONDS)
            yield session


@contextlib.contextmanager
def weston(program, scale=1):
    """A headless Weston, which offers no server-side decorations (libdecor's case, as GNOME),
    with its screenshooter enabled (--debug), no window animations and its output at `scale`."""
    with compositor_dirs(program) as (session, top):
        config = write_config(session, "weston.ini", WESTON_CONFIG)
        command = ["weston", "--backend=headless-backend.so", "--use-pixman", "--idle-time=0",
                   f"--socket={WESTON_SOCKET}", "--width=1024", "--height=768", "--debug",
                   f"--config={config}", f"--scale={scale}"]
        with serving(session, top, command, {}) as server:
            socket_path = os.path.join(session.env["XDG_RUNTIME_DIR"], WESTON_SOCKET)
            deadline = time.monotonic() + h.START_SECONDS
            while not os.path.exists(socket_path):
                h.check(server.poll() is None, f"weston exited with {server.returncode}")
                h.check(time.monotonic() < deadline, "weston made no socket")
                time.sleep(0.02)
            session.env.update(WAYLAND_DISPLAY=WESTON_SOCKET)
            session.server = server
            yield session


def weston_screenshot(session):
    """The whole output as 0xRRGGBB rows, with its width, from weston-screenshooter's PNG."""
    shots = os.path.join(session.workdir, "shots")
    os.makedirs(shots, exist_ok=True)
    os.chown(shots, *session.owner)
    for name in os.listdir(shots):
        os.remove(os.path.join(shots, name))
    subprocess.run(session.as_user(["weston-screenshooter"]), env=session.env, cwd=shots,
                   capture_output=True, timeout=30, check=False)
    names = os.listdir(shots)
    h.check(len(names) == 1, f"weston-screenshooter left {names}")
    with open(os.path.join(shots, names[0]), "rb") as f:
        return h.read_png(f.read())


def find_lattice(pixels, width, scale=1):
    """The top-left corner of the lattice in a screenshot with `scale` pixels to one of the
    lattice's: where a pure white run as long as its top line begins; None where there is none."""
    run = (h.GRID_RIGHT + 1) * scale
    top_line = [h.WHITE] * run
    for start in range(0, len(pixels) - run):
        if (pixels[start] == h.WHITE and pixels[start + 1] == h.WHITE
                and pixels[start:start + run] == top_line and pixels[start + run] != h.WHITE):
            return start % width, start // width
    return None


def weston_lattice(session, program, scale=1):
    """The client area of the first screenshot that shows the lattice's top line, `scale` pixels
    to one of the lattice's: a busy machine may show the first frame well after libdecor's plugin
    came in."""
    deadline = time.monotonic() + h.START_SECONDS
    while True:
        pixels, width = weston_screenshot(session)
        corner = find_lattice(pixels, width, scale)
        if corner is not None:
            left, top = corner
            # A title bar drawn at another scale may blend into the window's first row, so the
            # top line may show only in its later rows.
            below = (top + 1) * width + left
            if scale > 1 and pixels[below:below + (h.GRID_RIGHT + 1) * scale] != [h.WHITE] * (
                    (h.GRID_RIGHT + 1) * scale):
                top -= scale - 1
            return [pixels[(top + row) * width + left + column]
                    for row in range(h.HEIGHT * scale) for column in range(h.WIDTH * scale)]
        h.check_running(program)
        h.check(time.monotonic() < deadline, "no lattice anywhere on the output")
        time.sleep(0.1)


# --- the window, as sway sees it ----------------------------------------------------------------


def views(session):
    """Every application window in sway's tree, each with the name of the output it is on added
    as "on_output"."""
    found = []

    def walk(node, output):
        if node.get("type") == "output":
            output = node["name"]
        if node.get("app_id") is not None or node.get("shell") is not None:
            found.append({**node, "on_output": output})
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            walk(child, output)

    walk(json.loads(session.run("swaymsg", "-r", "-t", "get_tree")), None)
    return found


def wait_for_view(session, program, seconds=h.START_SECONDS, focused=True):
    """corvantis's window once it is mapped and (unless `focused` is False) has the keyboard."""
    def view():
        shown = [v for v in views(session) if v.get("app_id") == APP_ID]
        return shown[0] if shown and (shown[0].get("focused") or not focused) else None

    return h.wait_until(view, "corvantis's window" + (" with the keyboard" if focused else ""),
                        seconds, program, pause=0.05)


def expect_output(session, scale=1.0, width=1024, height=768, name=OUTPUT):
    """sway's output `name` is active with this mode and scale, as the case's configuration
    asked."""
    found = [o for o in json.loads(session.run("swaymsg", "-r", "-t", "get_outputs"))
             if o["name"] == name and o.get("active")]
    h.check(found, f"sway has no active output {name}")
    mode, got_scale = found[0]["current_mode"], found[0]["scale"]
    h.check((mode["width"], mode["height"], got_scale) == (width, height, scale),
            f"{name} is {mode['width']}x{mode['height']} at scale {got_scale}, not "
            f"{width}x{height} at {scale}")


def output_scale(session, name=OUTPUT):
    """The scale sway has the output `name` at."""
    found = [o["scale"] for o in json.loads(session.run("swaymsg", "-r", "-t", "get_outputs"))
             if o["name"] == name]
    h.check(found, f"sway has no output {name}")
    return found[0]


def workspace_shown(session, name):
    """Whether the workspace `name` is the one the output shows."""
    return any(ws["name"] == name and ws["visible"]
               for ws in json.loads(session.run("swaymsg", "-r", "-t", "get_workspaces")))


def show_workspace(session, name):
    session.run("swaymsg", "workspace", name)
    h.wait_until(lambda: workspace_shown(session, name), f"workspace {name} shown")


def wait_for_no_view(session, seconds=h.EXIT_SECONDS):
    """Until sway lists no window of corvantis's: an ended program's window is gone."""
    h.wait_until(lambda: not [v for v in views(session) if v.get("app_id") == APP_ID],
                 "the last window gone", seconds)


def client_origin(view):
    """Where the client area is on the output."""
    return (view["rect"]["x"] + view["window_rect"]["x"],
            view["rect"]["y"] + view["window_rect"]["y"])


def capture(session, x, y, width=h.WIDTH, height=h.HEIGHT, scale=1):
    """The output's pixels in the rectangle (in the compositor's logical units) as 0xRRGGBB, rows
    top to bottom (grim's PPM), at `scale` pixels a unit: an output's own at its scale."""
    pixels, got_width, got_height = read_ppm(session.run(
        "grim", "-t", "ppm", "-s", str(scale), "-g", f"{x},{y} {width}x{height}", "-", binary=True))
    h.check((got_width, got_height) == (width * scale, height * scale),
            f"a {got_width}x{got_height} capture")
    return pixels


def read_ppm(ppm):
    """grim's 8-bit PPM as (0xRRGGBB pixels by rows, width, height)."""
    fields = ppm.split(maxsplit=4)
    h.check(fields[0] == b"P6" and int(fields[3]) == 255, "grim gave no 8-bit PPM")
    data = fields[4]
    pixels = [(data[i] << 16) | (data[i + 1] << 8) | data[i + 2] for i in range(0, len(data), 3)]
    return pixels, int(fields[1]), int(fields[2])


def output_pixels(session, name=OUTPUT):
    """The whole output `name` at its own pixels, as grim captures it: (pixels, width, height)."""
    return read_ppm(session.run("grim", "-t", "ppm", "-o", name, "-", binary=True))


def wait_for_lattice(session, program, seconds=h.START_SECONDS, scale=1):
    """corvantis's window once the lattice's corner is lit in it: a frame has come. The window
    is asked for again each turn: sway may place a new window after its first frame."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        view = wait_for_view(session, program, deadline - time.monotonic())
        if capture(session, *client_origin(view), 1, 1, scale)[0] == h.WHITE:
            return wait_for_view(session, program)
        time.sleep(0.02)
    raise h.CaseFailure(f"no frame within {seconds} s")


# --- a virtual keyboard, spoken to in the Wayland wire protocol ---------------------------------

def physical_keymap(layout="us", variant="", option=""):
    """The keymap a compositor makes of a physical keyboard with this XKB layout, variant and
    option (setxkbmap's names): the evdev rules' components."""
    layout += f"({variant})" if variant else ""
    option = {"": "", "caps:swapescape": "+capslock(swapescape)"}[option]
    return ("xkb_keymap {\n"
            "xkb_keycodes { include \"evdev+aliases(qwerty)\" };\n"
            "xkb_types { include \"complete\" };\n"
            "xkb_compatibility { include \"complete\" };\n"
            f"xkb_symbols {{ include \"pc+{layout}+inet(evdev){option}\" }};\n"
            "};\n")


def keymap_symbol(keymap, keycode):
    """The symbol the first level of X key code `keycode` types in a keymap's text as xkbcommon
    writes it ("a", "Escape"); None where the keymap has no such key."""
    codes = {int(code): name for name, code in re.findall(r"<(\w+)>\s*=\s*(\d+);", keymap)}
    if keycode not in codes:
        return None
    key = re.search(r"key <%s>\s*\{([^}]*)\}" % re.escape(codes[keycode]), keymap)
    for levels in re.findall(r"\[([^\]]*)\]", key.group(1) if key else ""):
        first = levels.split(",")[0].strip()
        if not first.startswith("Group"):  # symbols[Group1]= [ a, A ]
            return first
    return None


# wl_seat.get_keyboard; wl_keyboard's keymap event.
SEAT_GET_KEYBOARD, KEYBOARD_KEYMAP_EVENT = 1, 0


def seat_keymap(session):
    """The keymap sway's seat hands a client's keyboard now, as text: what the program reads its
    keys through."""
    client = wlwire.Client(session.socket_path())
    try:
        registry, offered = client.globals()
        h.check("wl_seat" in offered, "sway offers no wl_seat")
        seat = client.bind(registry, offered["wl_seat"], "wl_seat", 1)
        keyboard = client.new_id()
        client.send(wlwire.encode(seat, SEAT_GET_KEYBOARD, "n", keyboard))
        for sender, opcode, body in client.roundtrip():
            if sender == keyboard and opcode == KEYBOARD_KEYMAP_EVENT:
                _, fd, size = wlwire.decode("uhu", body, client.fds)
                return os.pread(fd, size, 0).rstrip(b"\0").decode()
        raise h.CaseFailure("sway's seat sent no keymap")
    finally:
        client.close()


KEYMAP_FORMAT_XKB_V1 = 1
KEY_RELEASED, KEY_PRESSED = 0, 1
# zwp_virtual_keyboard_manager_v1.create_virtual_keyboard; zwp_virtual_keyboard_v1's keymap, key.
CREATE_KEYBOARD, KEYBOARD_KEYMAP, KEYBOARD_KEY = 0, 0, 1


def seat_device(client, manager_interface, create_request):
    """A virtual input device on the compositor's seat, asked of its manager (`manager_interface`,
    whose request `create_request` takes the seat and the new device); the device's id."""
    registry, offered = client.globals()
    for needed in ("wl_seat", manager_interface):
        h.check(needed in offered, f"the compositor offers no {needed}")
    seat = client.bind(registry, offered["wl_seat"], "wl_seat", 1)
    manager = client.bind(registry, offered[manager_interface], manager_interface, 1)
    device = client.new_id()
    client.send(wlwire.encode(manager, create_request, "on", seat, device))
    return device


class VirtualKeyboard:
    """zwp_virtual_keyboard_v1 on sway's seat. Made before the program starts, so the seat has a
    keyboard the program's wl_keyboard exists for when keys are sent."""

    def __init__(self, session):
        self.client = wlwire.Client(session.socket_path())
        self.keyboard = self._answer(lambda: seat_device(
            self.client, "zwp_virtual_keyboard_manager_v1", CREATE_KEYBOARD))
        self.set_keymap(physical_keymap())

    def set_keymap(self, text):
        """Gives the keyboard a keymap (zwp_virtual_keyboard_v1.keymap): the program reads keys
        through it as a compositor hands it on."""
        data = text.encode() + b"\0"
        keymap = os.memfd_create("keymap")
        os.write(keymap, data)
        self.client.send(wlwire.encode(self.keyboard, KEYBOARD_KEYMAP, "uhu",
                                       KEYMAP_FORMAT_XKB_V1, keymap, len(data)))
        os.close(keymap)
        self._answer(self.client.roundtrip)

    @staticmethod
    def _answer(request):
        try:
            return request()
        except wlwire.WireError as error:
            raise h.CaseFailure(f"sway and the virtual keyboard: {error}") from None

    def keys(self, *presses):
        """(evdev code, pressed) pairs sent in one write, then a roundtrip."""
        now = int(time.monotonic() * 1000) & 0xFFFFFFFF
        self.client.send(*(wlwire.encode(self.keyboard, KEYBOARD_KEY, "uuu", now, code,
                                         KEY_PRESSED if down else KEY_RELEASED)
                           for code, down in presses))
        self._answer(self.client.roundtrip)

    def press(self, code, down):
        self.keys((code, down))

    def tap(self, *codes, pause=0.02):
        for code in codes:
            self.keys((code, True))
            time.sleep(pause)
            self.keys((code, False))
            time.sleep(pause)

    def close(self):
        self.client.close()


@contextlib.contextmanager
def virtual_keyboard(session):
    keyboard = VirtualKeyboard(session)
    try:
        yield keyboard
    finally:
        keyboard.close()


# --- fake compositors ----------------------------------------------------------------------------


def offering_nothing(connection):
    """Answers wl_display.sync and nothing else: the registry stays empty."""
    for sender, opcode, body in connection.requests():
        if sender == wlwire.DISPLAY_ID and opcode == wlwire.DISPLAY_SYNC:
            wlwire.answer_sync(connection, *wlwire.decode("n", body))


def never_answering(connection):
    """Takes every request and answers none."""
    for _ in connection.requests():
        pass


@contextlib.contextmanager
def bare_compositor(name, answers):
    """A Wayland socket `name` in a runtime directory of its own, whose server offers no globals at
    all: it answers wl_display.sync (when `answers`) and nothing else. What a client needs is never
    there. Yields the runtime directory and an Event set once a client has sent a request."""
    with tempfile.TemporaryDirectory(prefix="corvantis-runtime-") as runtime:
        with wlwire.serving(os.path.join(runtime, name),
                            offering_nothing if answers else never_answering) as heard:
            yield runtime, heard


# --- Debian 13's labwc and sway ---------------------------------------------------------------
# labwc 0.8 and sway 1.10 run from a Debian 13 root that tests/trixie/make_root.sh makes, in a
# mount namespace of their own; the program, grim and swaymsg are the host's, on the socket in the
# shared runtime directory.

# Binds what a compositor needs of the host into the root: its devices, /dev/shm (wlroots' buffers),
# /proc, and the session's directories at their own paths, on a tmpfs over the root's /tmp. /dev
# with the mounts under it: in a user namespace (the arm cases') a bind without them is refused.
ROOT_MOUNTS = """root=$1 top=$2; shift 2
mount --rbind /dev "$root/dev" && mount --bind /dev/shm "$root/dev/shm" &&
mount --bind /proc "$root/proc" && mount -t tmpfs tmpfs "$root/tmp" &&
mkdir -p "$root$top" && mount --bind "$top" "$root$top" && exec /usr/sbin/chroot "$root" "$@"
"""
TRIXIE_SWAY_VERSION = "1.10."
LABWC_RC = """<?xml version="1.0"?>
<labwc_config>
  <core><decoration>server</decoration></core>
  <placement><policy>center</policy></placement>
</labwc_config>
"""
LABWC_OUTPUT = (1280, 720)  # wlroots' headless output
BTN_LEFT = 0x110
# zwlr_virtual_pointer_manager_v1.create_virtual_pointer; the pointer's motion_absolute, button,
# frame.
CREATE_POINTER, POINTER_MOTION_ABSOLUTE, POINTER_BUTTON, POINTER_FRAME = 0, 1, 2, 4
BUTTON_RELEASED, BUTTON_PRESSED = 0, 1
# zwlr_foreign_toplevel_manager_v1's toplevel event; its handles' title, app_id, state and closed
# events; the activated state.
MANAGER_TOPLEVEL = 0
HANDLE_TITLE, HANDLE_APP_ID, HANDLE_STATE, HANDLE_CLOSED = 0, 1, 4, 6
STATE_ACTIVATED = 2


def root_prefix(root, top):
    """What runs a command in the system tree `root` with the session's directories under `top`:
    as root, in a mount namespace that ends with it (nothing stays mounted), and a network one
    (labwc's Xwayland takes abstract X sockets, which the host's X servers number from)."""
    return ["unshare", "--mount", "--net", "--propagation", "private", "sh", "-c", ROOT_MOUNTS,
            "sh", root, top]


def trixie_root(options):
    """The Debian 13 root of --trixie-root, once seen to hold labwc and sway; the case fails
    without it."""
    root = options.trixie_root
    h.check(root is not None and all(os.path.isfile(os.path.join(root, "usr/bin", name))
                                     for name in ("labwc", "sway")),
            f"no Debian 13 root with labwc and sway at {root} (--trixie-root): scripts/test.sh "
            "makes it with tests/trixie/make_root.sh")
    h.check(os.geteuid() == 0, "the compositors of the Debian 13 root run only as root")
    return os.path.abspath(root)


def expect_from_root(session, root, name):
    """The compositor still runs, and runs `name` from the root (its executable, as /proc shows
    it from here)."""
    h.check(session.server.poll() is None, f"{name} exited with {session.server.returncode}")
    exe = os.readlink(f"/proc/{session.server.pid}/exe")
    h.check(exe == os.path.join(root, "usr/bin", name), f"the compositor runs {exe}")


class VirtualPointer:
    """zwlr_virtual_pointer_v1 on the compositor's seat, over an output layout of width x
    height."""

    def __init__(self, session, width, height):
        self.width, self.height = width, height
        self.client = wlwire.Client(session.socket_path())
        self.pointer = seat_device(self.client, "zwlr_virtual_pointer_manager_v1", CREATE_POINTER)
        self.client.roundtrip()

    def _send(self, opcode, signature, *values):
        now = int(time.monotonic() * 1000) & 0xFFFFFFFF
        self.client.send(wlwire.encode(self.pointer, opcode, "u" + signature, now, *values),
                         wlwire.encode(self.pointer, POINTER_FRAME))
        self.client.roundtrip()

    def move(self, x, y):
        self._send(POINTER_MOTION_ABSOLUTE, "uuuu", x, y, self.width, self.height)

    def click(self, button=BTN_LEFT):
        self._send(POINTER_BUTTON, "uu", button, BUTTON_PRESSED)
        self._send(POINTER_BUTTON, "uu", button, BUTTON_RELEASED)

    def close(self):
        self.client.close()


def point_into(session, x, y, width=1024, height=768):
    """A virtual pointer moved to (x, y) of a width x height output."""
    pointer = VirtualPointer(session, width, height)
    pointer.move(x, y)
    return pointer


def toplevels(session):
    """The windows the compositor lists to taskbars (wlr-foreign-toplevel-management), each as
    {"title", "app_id", "activated"}."""
    client = wlwire.Client(session.socket_path())
    try:
        registry, offered = client.globals()
        interface = "zwlr_foreign_toplevel_manager_v1"
        h.check(interface in offered, f"the compositor offers no {interface}")
        manager = client.bind(registry, offered[interface], interface, 1)
        found = {}
        for sender, opcode, body in client.roundtrip():
            if sender == manager and opcode == MANAGER_TOPLEVEL:
                found[wlwire.decode("n", body)[0]] = {"activated": False}
            elif sender in found and opcode in (HANDLE_TITLE, HANDLE_APP_ID):
                found[sender]["title" if opcode == HANDLE_TITLE else "app_id"] = \
                    wlwire.decode("s", body)[0]
            elif sender in found and opcode == HANDLE_STATE:
                states = wlwire.decode("a", body)[0]
                found[sender]["activated"] = STATE_ACTIVATED in struct.unpack(
                    f"<{len(states) // 4}I", states)
            elif sender in found and opcode == HANDLE_CLOSED:
                del found[sender]
        return list(found.values())
    finally:
        client.close()


def corvantis_toplevel(session):
    """corvantis's window as the compositor lists it to taskbars; None before it has one."""
    found = [t for t in toplevels(session) if t.get("app_id") == APP_ID]
    return found[0] if found else None


@contextlib.contextmanager
def labwc(program, root):
    """A headless labwc from the system tree `root`, with a configuration directory of the case's
    own; yields a Session whose `server` is labwc's process."""
    with compositor_dirs(program) as (session, top):
        config_dir = os.path.join(session.workdir, "labwc")
        os.mkdir(config_dir)
        os.chown(config_dir, *session.owner)
        write_config(session, "labwc/rc.xml", LABWC_RC)
        with serving(session, top, ["labwc", "-C", config_dir], SWAY_ENV,
                     root_prefix(root, top)) as server:
            display, _ = wait_for_socket(session.env["XDG_RUNTIME_DIR"], server, name="labwc",
                                         ipc=False)
            session.env.update(WAYLAND_DISPLAY=display)
            session.server = server
            yield session


def title_bar_top(pixels, width, x, y):
    """The top row of the title bar above a client area at (x, y) in a whole-output capture: the
    highest of the unbroken rows above it that are not the black output, in a column clear of the
    title's text and buttons."""
    column = x + h.WIDTH // 8
    top = y
    while top > 0 and pixels[(top - 1) * width + column] != h.BLACK:
        top -= 1
    return top


class TrixieLabwc:
    """labwc 0.8 for the desktop table: the window found by its taskbar entry and by its lattice
    in a capture of the whole output, closed by a click on labwc's close button."""

    shown_title = h.TITLE
    BUTTON_WIDTH = 26  # labwc's default theme's window.button.width; close is the rightmost
    TITLE_BAR_ROWS_AT_LEAST = 16  # room for the title's text

    def __init__(self, session, root, keyboard):
        self.session, self.root, self.keyboard = session, root, keyboard

    def start(self):
        return self.session.start()

    def _lattice_shown(self):
        """The whole output's pixels and the client area's corner, once it shows the lattice."""
        pixels = capture(self.session, 0, 0, *LABWC_OUTPUT)
        corner = find_lattice(pixels, LABWC_OUTPUT[0])
        return corner and (pixels, corner)

    def window(self, program):
        """The client area's corner (x, y) and the top of labwc's title bar above it, once the
        window has the keyboard and shows a frame."""
        h.wait_until(lambda: (corvantis_toplevel(self.session) or {}).get("activated"),
                     "corvantis's window activated on labwc", h.START_SECONDS, program)
        pixels, (x, y) = h.wait_until(self._lattice_shown, "the lattice on labwc's output",
                                      h.START_SECONDS, program)
        expect_from_root(self.session, self.root, "labwc")
        top = title_bar_top(pixels, LABWC_OUTPUT[0], x, y)
        h.check(y - top >= self.TITLE_BAR_ROWS_AT_LEAST,
                f"labwc drew no title bar above the window: {y - top} rows")
        return x, y, top

    def title(self, window):
        return corvantis_toplevel(self.session)["title"]

    def capture(self, window):
        return capture(self.session, *window[:2])

    def press_escape(self, window):
        self.keyboard.tap(KEY_ESCAPE)

    def close(self, window):
        x, y, top = window
        pointer = VirtualPointer(self.session, *LABWC_OUTPUT)
        try:
            pointer.move(x + h.WIDTH - self.BUTTON_WIDTH // 2, (top + y) // 2)
            pointer.click()
        finally:
            pointer.close()


class TrixieSway:
    """sway 1.10 for the desktop table: the window and its title as swaymsg's tree shows them,
    closed by swaymsg kill."""

    shown_title = h.TITLE

    def __init__(self, session, root, keyboard):
        self.session, self.root, self.keyboard = session, root, keyboard

    def start(self):
        return self.session.start()

    def window(self, program):
        """The window once a frame shows in it, at whatever scale the output is."""
        def frame_shown():
            view = wait_for_view(self.session, program)
            pixels, width, _ = self.screen()
            x, y, area_width, area_height = self.client_area(view)
            black = [h.BLACK] * area_width
            return any(pixels[row * width + x:row * width + x + area_width] != black
                       for row in range(y, y + area_height))

        h.wait_until(frame_shown, "a frame in the window", h.START_SECONDS, program, pause=0.1)

        # sway may place it again after that frame, and gives it the title bar the kit asks for
        # (server-side decoration) only once it is shown: an emulated armhf client sees it later.
        def decorated_view():
            view = wait_for_view(self.session, program)
            return view if view.get("border") == "normal" else None

        view = h.wait_until(decorated_view, "sway's title bar on the window", h.START_SECONDS,
                            program, pause=0.05)
        expect_from_root(self.session, self.root, "sway")
        version = json.loads(self.session.run("swaymsg", "-r", "-t", "get_version"))
        h.check(version["human_readable"].startswith(TRIXIE_SWAY_VERSION),
                f"sway {version['human_readable']}, not {TRIXIE_SWAY_VERSION}x")
        return view

    def title(self, view):
        return view["name"]

    def capture(self, view):
        return capture(self.session, *client_origin(view))

    def screen(self):
        return output_pixels(self.session)

    def client_area(self, view):
        """Where the window's client area is on the output, in the output's own pixels."""
        scale = output_scale(self.session)
        x, y = client_origin(view)
        area = view["window_rect"]
        return [round(value * scale) for value in (x, y, area["width"], area["height"])]

    def press_escape(self, view):
        self.keyboard.tap(KEY_ESCAPE)

    def close(self, view):
        self.session.run("swaymsg", f"[con_id={view['id']}]", "kill")


class ScaledTrixieLabwc(TrixieLabwc):
    """labwc 0.8 with its output at `mode` (output pixels) and `scale`, for the fractional table:
    the whole output captured at its own pixels, the window found by its lattice at k, the scale's
    whole part."""

    def __init__(self, session, root, keyboard, mode, scale):
        super().__init__(session, root, keyboard)
        self.mode, self.scale, self.k = mode, scale, max(1, int(scale))

    def window(self, program):
        """The client area's box, in output pixels, around the lattice at k, once the window has
        the keyboard and shows it, and the output is at the mode and scale asked for."""
        h.wait_until(lambda: (corvantis_toplevel(self.session) or {}).get("activated"),
                     "corvantis's window activated on labwc", h.START_SECONDS, program)

        def lattice_shown():
            pixels, width, _ = self.screen()
            return find_lattice(pixels, width, self.k)

        x, y = h.wait_until(lattice_shown, f"the lattice at {self.k} on labwc's output",
                            h.START_SECONDS, program, pause=0.1)
        expect_from_root(self.session, self.root, "labwc")
        expect_labwc_output(self.session, self.root, self.mode, self.scale)
        return x, y, h.WIDTH * self.k, h.HEIGHT * self.k

    def screen(self):
        return output_pixels(self.session)

    def client_area(self, window):
        return window


def wlr_randr(session, root, *arguments):
    """wlr-randr from the root, as the test user, on the session's compositor: its output."""
    top = os.path.dirname(session.workdir)
    result = subprocess.run([*root_prefix(root, top), *session.as_user(["wlr-randr", *arguments])],
                            env=session.env, capture_output=True, timeout=30, check=False)
    h.check(result.returncode == 0, f"wlr-randr failed: {result.stderr.decode(errors='replace')}")
    return result.stdout.decode()


def expect_labwc_output(session, root, mode, scale):
    """labwc's output is at `mode` (width, height) and `scale`, as wlr-randr reports it."""
    report = wlr_randr(session, root, "--output", OUTPUT)
    # A custom mode has no refresh rate.
    current = re.search(r"(\d+)x(\d+) px(?:, [\d.]+ Hz)? \(.*current", report)
    got_scale = re.search(r"Scale: ([\d.]+)", report)
    h.check(current and got_scale, f"wlr-randr gave no mode or scale:\n{report}")
    got = (int(current.group(1)), int(current.group(2)), float(got_scale.group(1)))
    h.check(got == (*mode, scale), f"labwc's output is {got[0]}x{got[1]} at {got[2]}, not "
            f"{mode[0]}x{mode[1]} at {scale}")


@contextlib.contextmanager
def trixie_labwc(options, mode=None, scale=1):
    """labwc 0.8 from the Debian 13 root, with a virtual keyboard made before the window opens:
    labwc sends no enter to a window for a keyboard that comes after it. With `mode`, its output
    is set to that many pixels at `scale` first (wlr-randr), for the fractional table."""
    root = trixie_root(options)
    with labwc(options.program, root) as session:
        if mode is not None:
            wlr_randr(session, root, "--output", OUTPUT, "--custom-mode", "{}x{}".format(*mode),
                      "--scale", str(scale))
            expect_labwc_output(session, root, mode, scale)
        with virtual_keyboard(session) as keyboard:
            if mode is None:
                yield TrixieLabwc(session, root, keyboard)
            else:
                yield ScaledTrixieLabwc(session, root, keyboard, mode, scale)


@contextlib.contextmanager
def trixie_sway(options, config="", wallpaper=True):
    """sway 1.10 from the Debian 13 root, with `config` after the suite's own lines and a virtual
    keyboard (`wallpaper` as sway's)."""
    root = trixie_root(options)
    with sway(options.program, config, root=root, wallpaper=wallpaper) as session, \
            virtual_keyboard(session) as keyboard:
        yield TrixieSway(session, root, keyboard)


# --- KWin ---
# KDE Plasma's compositor, headless: kwin_wayland's virtual output, drawn with Mesa's llvmpipe,
# on a session bus of the case's own. Its scripting finds and closes the window, ScreenShot2
# captures it, and its fake input protocol types at it.
KWIN_BINARY = "/usr/bin/kwin_wayland"
KWIN_SOCKET = "wayland-kwin"
KWIN_SERVICE = "org.kde.KWin"
# Both let the case's own clients (a root test, a fake input client) use what Plasma keeps for
# its own programs: the screenshots and the fake input protocol.
KWIN_ENV = {"KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1", "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS": "1"}
# KWin shows a caption's white space, U+3000 too, as plain spaces.
KWIN_TITLE = h.TITLE.replace("\u3000", " ")
PYTHON = "/usr/bin/python3"
# QImage formats of 32-bit words 0xAARRGGBB: RGB32, ARGB32, ARGB32_Premultiplied.
KWIN_WORD_FORMATS = (4, 5, 6)
# org_kde_kwin_fake_input: authenticate, and keyboard_key (since version 4).
FAKE_INPUT_VERSION, FAKE_AUTHENTICATE, FAKE_KEYBOARD_KEY = 4, 0, 10
# The window as the scripts report it: KWin's id, the program's pid, caption, whether it has the
# keyboard, and its frame (with the title bar) and buffer (the client area) in logical pixels.
KWIN_WINDOW_REPORT = """{id: String(w.internalId), pid: w.pid, caption: w.caption,
    active: w.active, frame: [w.frameGeometry.x, w.frameGeometry.y, w.frameGeometry.width,
    w.frameGeometry.height], buffer: [w.bufferGeometry.x, w.bufferGeometry.y,
    w.bufferGeometry.width, w.bufferGeometry.height]}"""


def fake_key_tap(socket_path, code):
    """Presses and releases the evdev key `code` through KWin's org_kde_kwin_fake_input. KWin
    offers the protocol only to a client whose program it can read (/proc/<pid>/exe), so this
    runs as the test user, in a process of its own (see KWinDesktop.press_escape)."""
    client = wlwire.Client(socket_path)
    try:
        registry, offered = client.globals()
        h.check("org_kde_kwin_fake_input" in offered, "KWin offers no org_kde_kwin_fake_input")
        fake = client.bind(registry, offered["org_kde_kwin_fake_input"],
                           "org_kde_kwin_fake_input", FAKE_INPUT_VERSION)
        client.send(wlwire.encode(fake, FAKE_AUTHENTICATE, "ss", "corvantis tests", "keys"),
                    wlwire.encode(fake, FAKE_KEYBOARD_KEY, "uu", code, KEY_PRESSED),
                    wlwire.encode(fake, FAKE_KEYBOARD_KEY, "uu", code, KEY_RELEASED))
        client.roundtrip()
    finally:
        client.close()


class KWinDesktop:
    """A running KWin, as desktop_test.py's table drives a desktop; `bus` is KWin's session bus,
    `log` its output, where the scripts' print() lines land."""

    shown_title = KWIN_TITLE

    def __init__(self, session, bus, log, scale):
        self.session, self.bus, self.log, self.scale = session, bus, log, scale
        self.scripts = 0

    def start(self):
        return self.session.start()

    def run_script(self, body):
        """Runs `body` in KWin's scripting, where report(value) prints value as JSON; the values
        in the order reported, once the script has ended."""
        self.scripts += 1
        name = f"corvantis-{self.scripts}"
        mark = f"{name}: "
        source = (f"function report(value) {{ print({json.dumps(mark)} + JSON.stringify(value)); }}"
                  f"\n{body}\nprint({json.dumps(mark + 'end')});\n")
        path = write_config(self.session, f"{name}.js", source)
        scripting = self.bus.get_object(KWIN_SERVICE, "/Scripting", introspect=False)
        number = scripting.loadScript(path, name, dbus_interface="org.kde.kwin.Scripting",
                                      signature="ss")
        h.check(number >= 0, f"KWin did not load the script {path}")
        # KWin 5.27 puts a loaded script at /<its number>.
        self.bus.get_object(KWIN_SERVICE, f"/{number}", introspect=False).run(
            dbus_interface="org.kde.kwin.Script")

        def printed():
            with open(self.log, encoding="utf-8", errors="replace") as f:
                log = f.readlines()
            errors = [line.strip() for line in log if path in line]
            h.check(not errors, f"KWin's scripting: {errors}")
            lines = [line.split(mark, 1)[1].rstrip("\n") for line in log if mark in line]
            return lines if lines and lines[-1] == "end" else None

        lines = h.wait_until(printed, f"the end of the script {name}")
        scripting.unloadScript(name, dbus_interface="org.kde.kwin.Scripting")
        return [json.loads(line) for line in lines[:-1]]

    def program_windows(self, program):
        """The windows KWin manages for the program, as KWIN_WINDOW_REPORT gives them."""
        return self.run_script(
            f"workspace.clientList().forEach(function (w) {{ if (w.pid === "
            f"{program.process.pid}) report({KWIN_WINDOW_REPORT}); }});")

    def refreshed(self, window):
        """The window as KWin has it now; the case fails where it is gone."""
        found = self.run_script(
            f"workspace.clientList().forEach(function (w) {{ if (String(w.internalId) === "
            f"{json.dumps(window['id'])}) report({KWIN_WINDOW_REPORT}); }});")
        h.check(found, f"KWin no longer has the window {window['id']}")
        return found[0]

    def window(self, program):
        """The program's window, once KWin has given it the keyboard and a title bar of its own
        (the frame taller than the client area and holding it)."""
        def decorated(window):
            (fx, fy, fw, fh), (bx, by, bw, bh) = window["frame"], window["buffer"]
            return (fh > bh and fx <= bx and fy < by and bx + bw <= fx + fw
                    and by + bh <= fy + fh)

        def ready():
            windows = self.program_windows(program)
            h.check(len(windows) <= 1, f"KWin manages {len(windows)} windows of the program")
            shown = windows[0] if windows else None
            return shown if shown and shown["active"] and decorated(shown) else None

        window = h.wait_until(ready, "corvantis's window, active, with KWin's title bar",
                              h.START_SECONDS, program, pause=0.1)
        print(f"KWin's frame {window['frame']}, client area {window['buffer']}")
        return window

    def title(self, window):
        return self.refreshed(window)["caption"]

    def capture(self, window):
        """The window's client area, where KWin has it now, as the screen shows it."""
        pixels, got_width, got_height, _ = kwin_capture_area(self.bus,
                                                             *self.refreshed(window)["buffer"])
        h.check((got_width, got_height) == (h.WIDTH, h.HEIGHT),
                f"KWin captured the client area as {got_width}x{got_height} pixels")
        return pixels

    def screen(self):
        """The whole output at its own pixels: (0xRRGGBB pixels by rows, width, height)."""
        return kwin_screenshot(self.bus, "CaptureActiveScreen")[:3]

    def client_area(self, window):
        """Where the window's client area is on the output, in the output's own pixels."""
        return [round(value * self.scale) for value in self.refreshed(window)["buffer"]]

    def press_escape(self, window):
        h.check(self.refreshed(window)["active"], "the window lost the keyboard")
        # fake_key_tap, run as the test user from copies of these modules in its work directory.
        for path in (h.__file__, wlwire.__file__, __file__):
            self.session.copy_in(path)
        self.session.run(PYTHON, "-B", "-c", "import sys; sys.path.insert(0, sys.argv[1]); "
                         "import wlharness; wlharness.fake_key_tap(sys.argv[2], int(sys.argv[3]))",
                         self.session.workdir, self.session.socket_path(), str(KEY_ESCAPE))

    def close(self, window):
        """KWin's own close of the window, as its title bar's close button does it."""
        closed = self.run_script(
            f"workspace.clientList().forEach(function (w) {{ if (String(w.internalId) === "
            f"{json.dumps(window['id'])}) {{ w.closeWindow(); report(true); }} }});")
        h.check(closed, f"KWin no longer has the window {window['id']}")


def kwin_screenshot(bus, method, *arguments):
    """A ScreenShot2 capture at the output's own pixels, without the cursor: (0xRRGGBB pixels by
    rows, width, height, the output's scale). KWin answers, then writes the raw image into the
    pipe."""
    import dbus  # python3-dbus, imported where used: the bench has none
    shooter = bus.get_object(KWIN_SERVICE, "/org/kde/KWin/ScreenShot2", introspect=False)
    options = dbus.Dictionary({"native-resolution": True, "include-cursor": False},
                              signature="sv")
    reading, writing = os.pipe()
    try:
        try:
            results = getattr(shooter, method)(*arguments, options, dbus.types.UnixFd(writing),
                                               dbus_interface="org.kde.KWin.ScreenShot2")
        finally:
            os.close(writing)
        data = bytearray()
        while chunk := os.read(reading, 1 << 20):
            data += chunk
    finally:
        os.close(reading)
    width, height, stride = (int(results[k]) for k in ("width", "height", "stride"))
    h.check(results.get("type") == "raw" and int(results["format"]) in KWIN_WORD_FORMATS,
            f"KWin's capture is not of 32-bit words: {dict(results)}")
    h.check(len(data) >= stride * height, f"KWin's capture has {len(data)} bytes")
    words = memoryview(bytes(data)).cast("I")
    pixels = [word & 0xFFFFFF for row in range(height)
              for word in words[row * stride // 4:row * stride // 4 + width]]
    return pixels, width, height, float(results["scale"])


def kwin_capture_area(bus, x, y, width, height):
    """What the screen shows in the rectangle (in logical pixels), at the output's own pixels."""
    import dbus  # python3-dbus, imported where used: the bench has none
    return kwin_screenshot(bus, "CaptureArea", dbus.Int32(x), dbus.Int32(y), dbus.UInt32(width),
                           dbus.UInt32(height))


def kwin_answers(server, bus):
    """Whether KWin's scripting and ScreenShot2 answer on its bus: it takes its name first."""
    import dbus  # python3-dbus, imported where used: the bench has none
    h.check(server.poll() is None, f"KWin exited with {server.returncode}")
    try:
        if not bus.name_has_owner(KWIN_SERVICE):
            return False
        bus.get_object(KWIN_SERVICE, "/Scripting", introspect=False).Introspect(
            dbus_interface="org.freedesktop.DBus.Introspectable")
        bus.get_object(KWIN_SERVICE, "/org/kde/KWin/ScreenShot2", introspect=False).Get(
            "org.kde.KWin.ScreenShot2", "Version", dbus_interface=dbus.PROPERTIES_IFACE)
        return True
    except dbus.DBusException:
        return False


def expect_kwin_output(bus, width, height, scale):
    """KWin's one output is width x height logical pixels at `scale`, as the case started it: its
    own pixels are that times the scale."""
    _, got_width, got_height, got_scale = kwin_screenshot(bus, "CaptureActiveScreen")
    pixels = round(width * scale), round(height * scale)
    h.check((got_width, got_height, got_scale) == (*pixels, scale),
            f"KWin's output is {got_width}x{got_height} pixels at scale {got_scale}, not "
            f"{pixels[0]}x{pixels[1]} at {scale}")


def session_bus(session):
    """A session bus of the test user's (harness.session_bus) on the runtime directory; yields its
    address."""
    return h.session_bus(session.env["XDG_RUNTIME_DIR"], session.env, session.user_prefix,
                         session.owner)


@contextlib.contextmanager
def kwin(options, width=1024, height=768, scale=1):
    """A headless KWin (its virtual output width x height pixels at `scale`) on a session bus of
    its own, which the program gets too, as on Plasma; yields a KWinDesktop. No process of the
    run may outlive it. kwin_wayland runs as a copy: the installed one carries a file capability
    a container cannot grant, and KWin loads its platform only for a program of that name."""
    import dbus  # python3-dbus, imported where used: the bench has none
    with h.no_process_left() as mark, compositor_dirs(options.program) as (session, top):
        session.env[h.RUN_MARK] = mark
        kwin_copy = session.copy_in(KWIN_BINARY)
        with session_bus(session) as address:
            session.env["DBUS_SESSION_BUS_ADDRESS"] = address
            command = [kwin_copy, "--virtual", f"--width={width}", f"--height={height}",
                       f"--scale={scale}", f"--socket={KWIN_SOCKET}"]
            started = time.monotonic()
            with serving(session, top, command, KWIN_ENV) as server:
                session.server = server
                session.env["WAYLAND_DISPLAY"] = KWIN_SOCKET
                bus = dbus.bus.BusConnection(address)
                try:
                    h.wait_until(lambda: kwin_answers(server, bus), "KWin on its session bus",
                                 h.START_SECONDS, pause=0.05)
                    h.check(os.path.exists(session.socket_path()), "KWin made no socket")
                    print(f"KWin answered {time.monotonic() - started:.2f} s after its start")
                    expect_kwin_output(bus, width, height, scale)
                    yield KWinDesktop(session, bus, os.path.join(top, "compositor.log"), scale)
                finally:
                    bus.close()


# --- GNOME's mutter ---------------------------------------------------------------------------
# mutter 43 headless, as GNOME runs it but without gnome-shell, on a session bus of the case's own:
# keys and the pointer go in through its remote desktop service and the screen comes out through
# its screen cast, which PipeWire and WirePlumber carry to gst-launch-1.0. mutter draws no title
# bars: libdecor's cairo plugin draws the program's. D-Bus is python3-gi's GDBus, whose GLib loop
# brings the screen cast's node in a signal, imported where used: the bench has no python3-gi.

MUTTER_SOCKET = "wayland-mutter"
MUTTER_MONITOR = (1280, 800)  # mutter's virtual monitor, which it names MUTTER_CONNECTOR
MUTTER_CONNECTOR = "Meta-0"
PIPEWIRE_SOCKET = "pipewire-0"
BUS_CALL_MS = 10000
REMOTE_DESKTOP, SCREEN_CAST = "org.gnome.Mutter.RemoteDesktop", "org.gnome.Mutter.ScreenCast"
DISPLAY_CONFIG = "org.gnome.Mutter.DisplayConfig"
CURSOR_HIDDEN = 0  # the screen cast's cursor-mode: the pointer is not in the frames
KEY_LEFTSHIFT = 42
# wl_seat's capabilities event and its bits.
SEAT_CAPABILITIES, SEAT_POINTER, SEAT_KEYBOARD = 0, 1, 2
# libdecor 0.1's cairo plugin: its title bar's height and colour while the window is active, and
# its buttons' width (the close button is the rightmost).
LIBDECOR_TITLE_HEIGHT, LIBDECOR_ACTIVE_TITLE, LIBDECOR_BUTTON_WIDTH = 24, 0x080706, 32
# mutter's Wayland server logs each request it is sent (WAYLAND_DEBUG=server): the title it got.
SET_TITLE = re.compile(r'xdg_toplevel@\d+\.set_title\("(.*)"\)$', re.MULTILINE)


def running_daemon(process, name):
    """Fails the case when a daemon it started has ended; True otherwise."""
    h.check(process.poll() is None, f"{name} exited with {process.returncode}")
    return True


def log_dir(top, name):
    """A directory of its own under `top` for a daemon's log (serving's compositor.log)."""
    path = os.path.join(top, name)
    os.mkdir(path)
    return path


def bus_connection(address):
    """A connection to the bus at `address`; None while nothing answers there."""
    from gi.repository import Gio, GLib

    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
             | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    try:
        return Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
    except GLib.Error:
        return None


def bus_call(bus, name, path, method, signature="", *values):
    """A D-Bus method call (`method` with its interface before the last dot); the answer's
    values."""
    from gi.repository import Gio, GLib

    interface, member = method.rsplit(".", 1)
    arguments = GLib.Variant(f"({signature})", values) if signature else None
    try:
        answer = bus.call_sync(name, path, interface, member, arguments, None,
                               Gio.DBusCallFlags.NONE, BUS_CALL_MS, None)
    except GLib.Error as error:
        raise h.CaseFailure(f"{method}: {error.message}") from None
    return answer.unpack()


def bus_has_owner(bus, name):
    return bus_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                    "org.freedesktop.DBus.NameHasOwner", "s", name)[0]


def dispatch_pending():
    """Runs the D-Bus signal handlers for what has come in."""
    from gi.repository import GLib

    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


@contextlib.contextmanager
def mutter_bus(session):
    """session_bus's session bus, named in session.env; yields the case's GDBus connection to it."""
    with session_bus(session) as address:
        session.env["DBUS_SESSION_BUS_ADDRESS"] = address
        bus = h.wait_until(lambda: bus_connection(address), "the session bus", h.START_SECONDS)
        try:
            yield bus
        finally:
            bus.close_sync(None)


@contextlib.contextmanager
def pipewire(session, top):
    """PipeWire and WirePlumber, which links a screen cast to its reader, run by the test user."""
    with serving(session, log_dir(top, "pipewire"), ["pipewire"], {}) as server:
        socket_path = os.path.join(session.env["XDG_RUNTIME_DIR"], PIPEWIRE_SOCKET)
        h.wait_until(lambda: running_daemon(server, "pipewire") and os.path.exists(socket_path),
                     "PipeWire's socket", h.START_SECONDS)
        with serving(session, log_dir(top, "wireplumber"), ["wireplumber"], {}):
            yield


@contextlib.contextmanager
def mutter_server(session, top, bus):
    """A headless mutter with one virtual monitor, its Wayland socket in session.env, once its
    remote desktop and screen cast services are on the bus. Its log, top's compositor.log, holds
    each Wayland request it is sent."""
    width, height = MUTTER_MONITOR
    command = ["mutter", "--wayland", "--headless", "--no-x11", "--wayland-display",
               MUTTER_SOCKET, "--virtual-monitor", f"{width}x{height}"]
    with serving(session, top, command, {"WAYLAND_DEBUG": "server"}) as server:
        session.env["WAYLAND_DISPLAY"] = MUTTER_SOCKET
        h.wait_until(lambda: running_daemon(server, "mutter")
                     and os.path.exists(session.socket_path())
                     and all(bus_has_owner(bus, name) for name in (REMOTE_DESKTOP, SCREEN_CAST)),
                     "mutter's socket and services", h.START_SECONDS)
        session.server = server
        yield server


def mutter_monitor_scales(bus):
    """The scale of each of mutter's logical monitors."""
    _, _, logical_monitors, _ = bus_call(bus, DISPLAY_CONFIG, "/org/gnome/Mutter/DisplayConfig",
                                         f"{DISPLAY_CONFIG}.GetCurrentState")
    return [monitor[2] for monitor in logical_monitors]


def seat_capabilities(session):
    """The capabilities (SEAT_POINTER, SEAT_KEYBOARD) the compositor's seat offers a client now."""
    client = wlwire.Client(session.socket_path())
    try:
        registry, offered = client.globals()
        h.check("wl_seat" in offered, "the compositor offers no wl_seat")
        seat = client.bind(registry, offered["wl_seat"], "wl_seat", 1)
        return next((wlwire.decode("u", body)[0] for sender, opcode, body in client.roundtrip()
                     if sender == seat and opcode == SEAT_CAPABILITIES), 0)
    finally:
        client.close()


class MutterRemote:
    """A remote desktop session of mutter's with a screen cast of the virtual monitor linked to
    it, started: keys and the pointer go in through the one and the screen comes out of the other,
    a PipeWire node. A with-statement stops them at its end: mutter, sent SIGTERM while its screen
    cast runs, spins and does not end."""

    def __init__(self, bus):
        from gi.repository import Gio, GLib

        self.bus = bus
        self.path, = bus_call(bus, REMOTE_DESKTOP, "/org/gnome/Mutter/RemoteDesktop",
                              f"{REMOTE_DESKTOP}.CreateSession")
        session_id, = bus_call(bus, REMOTE_DESKTOP, self.path,
                               "org.freedesktop.DBus.Properties.Get", "ss",
                               f"{REMOTE_DESKTOP}.Session", "SessionId")
        cast, = bus_call(bus, SCREEN_CAST, "/org/gnome/Mutter/ScreenCast",
                         f"{SCREEN_CAST}.CreateSession", "a{sv}",
                         {"remote-desktop-session-id": GLib.Variant("s", session_id)})
        self.stream, = bus_call(bus, SCREEN_CAST, cast, f"{SCREEN_CAST}.Session.RecordMonitor",
                                "sa{sv}", MUTTER_CONNECTOR,
                                {"cursor-mode": GLib.Variant("u", CURSOR_HIDDEN)})
        nodes = []
        bus.signal_subscribe(None, f"{SCREEN_CAST}.Stream", "PipeWireStreamAdded", self.stream,
                             None, Gio.DBusSignalFlags.NONE,
                             lambda *signal: nodes.append(signal[5].unpack()[0]))
        self._call("Start")
        self.node = h.wait_until(lambda: dispatch_pending() or nodes,
                                 "the screen cast's PipeWire node", h.START_SECONDS)[0]

    def _call(self, method, signature="", *values):
        return bus_call(self.bus, REMOTE_DESKTOP, self.path, f"{REMOTE_DESKTOP}.Session.{method}",
                        signature, *values)

    def __enter__(self):
        return self

    def __exit__(self, failure, *_):
        try:
            self._call("Stop")
        except h.CaseFailure:
            if failure is None:  # a case that failed already says why, mutter gone or not
                raise

    def key(self, code, pressed):
        """An evdev key code pressed or released on the remote desktop's keyboard."""
        self._call("NotifyKeyboardKeycode", "ub", code, pressed)

    def tap(self, code):
        self.key(code, True)
        self.key(code, False)

    def point(self, x, y):
        """The pointer moved to (x, y) on the monitor."""
        self._call("NotifyPointerMotionAbsolute", "sdd", self.stream, x, y)

    def click(self, button=BTN_LEFT):
        self._call("NotifyPointerButton", "ib", button, True)
        self._call("NotifyPointerButton", "ib", button, False)

    def screen(self, session):
        """The monitor as RGB bytes, rows top to bottom: mutter repaints the screen for a reader
        once it is linked, so the frame is one painted after the call."""
        data = session.run("gst-launch-1.0", "-q", "pipewiresrc", f"path={self.node}",
                           "num-buffers=1", "!", "videoconvert", "!", "video/x-raw,format=RGB",
                           "!", "fdsink", binary=True)
        width, height = MUTTER_MONITOR
        h.check(len(data) == width * height * 3,
                f"a screen of {len(data)} bytes, not {width}x{height} RGB")
        return data


def rgb_pixels(data, width, x, y, columns, rows):
    """The rectangle at (x, y) of an RGB screen `width` pixels wide as 0xRRGGBB, rows top to
    bottom."""
    pixels = []
    for row in range(y, y + rows):
        line = data[(row * width + x) * 3:(row * width + x + columns) * 3]
        pixels.extend((r << 16) | (g << 8) | b for r, g, b in zip(*[iter(line)] * 3))
    return pixels


def under_libdecor_title_bar(pixels, width, x, y):
    """Whether the client area at (x, y) has libdecor's title bar of an active window right above
    it and as wide: LIBDECOR_TITLE_HEIGHT rows of its colour, clear of the title's text and the
    buttons, and not beyond."""
    column = x + h.WIDTH // 8
    bar = [pixels[row * width + column] for row in range(y - LIBDECOR_TITLE_HEIGHT - 1, y)]
    edges = [pixels[(y - 1) * width + c] for c in (x - 1, x, x + h.WIDTH - 1, x + h.WIDTH)]
    return (bar[1:] == [LIBDECOR_ACTIVE_TITLE] * LIBDECOR_TITLE_HEIGHT
            and bar[0] != LIBDECOR_ACTIVE_TITLE
            and [e == LIBDECOR_ACTIVE_TITLE for e in edges] == [False, True, True, False])


class Mutter:
    """mutter for the desktop table: the window found by its lattice under libdecor's title bar
    of an active window on the captured screen, keys and the close button's click sent through
    the remote desktop session, the title as mutter's Wayland server logged it."""

    shown_title = h.TITLE

    def __init__(self, session, top, bus, remote, artifacts):
        self.session, self.top, self.bus, self.remote = session, top, bus, remote
        self.artifacts = artifacts
        self.last_screen = None

    def start(self):
        return self.session.start()

    def _framed_lattice(self):
        """The client area's corner once the screen shows the lattice under an active title
        bar."""
        width, height = MUTTER_MONITOR
        self.last_screen = rgb_pixels(self.remote.screen(self.session), width, 0, 0, width, height)
        corner = find_lattice(self.last_screen, width)
        if corner and under_libdecor_title_bar(self.last_screen, width, *corner):
            return corner
        return None

    def window(self, program):
        """The client area's corner (x, y) on the monitor at scale 1, once shown in an active
        window."""
        scales = mutter_monitor_scales(self.bus)
        h.check(scales == [1.0], f"mutter's monitors at scales {scales}, not 1")
        try:
            return h.wait_until(self._framed_lattice, "the lattice under libdecor's title bar "
                                "of an active window", h.START_SECONDS, program)
        except h.CaseFailure as failure:
            if self.last_screen is None:
                raise
            os.makedirs(self.artifacts, exist_ok=True)
            path = os.path.join(self.artifacts, "desktop-mutter-screen.png")
            h.write_png(path, self.last_screen, *MUTTER_MONITOR)
            raise h.CaseFailure(f"{failure}\n  screen: {path}") from None

    def title(self, window):
        """The last title mutter's Wayland server was sent (xdg_toplevel.set_title)."""
        with open(os.path.join(self.top, "compositor.log"), encoding="utf-8",
                  errors="replace") as log:
            titles = SET_TITLE.findall(log.read())
        h.check(titles, "mutter was sent no title")
        return titles[-1]

    def capture(self, window):
        return rgb_pixels(self.remote.screen(self.session), MUTTER_MONITOR[0], *window,
                          h.WIDTH, h.HEIGHT)

    def press_escape(self, window):
        self.remote.tap(KEY_ESCAPE)

    def close(self, window):
        x, y = window
        self.remote.point(x + h.WIDTH - LIBDECOR_BUTTON_WIDTH // 2,
                          y - LIBDECOR_TITLE_HEIGHT // 2)
        self.remote.click()


@contextlib.contextmanager
def mutter(options):
    """A headless mutter with a remote desktop session whose keyboard and pointer exist before the
    program starts: mutter makes them on their first events, and a key sent while it does is
    lost. No process of it outlives the case."""
    with h.no_process_left() as mark, compositor_dirs(options.program) as (session, top):
        session.env[h.RUN_MARK] = mark
        with mutter_bus(session) as bus, pipewire(session, top), \
                mutter_server(session, top, bus), MutterRemote(bus) as remote:
            remote.tap(KEY_LEFTSHIFT)
            remote.point(0, 0)
            h.wait_until(lambda: seat_capabilities(session) == SEAT_POINTER | SEAT_KEYBOARD,
                         "mutter's seat with the remote desktop's keyboard and pointer")
            yield Mutter(session, top, bus, remote, options.artifacts)
