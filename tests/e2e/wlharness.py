# The Wayland side of the end-to-end suite: a headless sway or Weston of the case's own on a socket
# of its own (no X server), run with the program as an unprivileged user when the tests run as root
# (sway refuses root), the window found with swaymsg, captured with grim or weston-screenshooter,
# typed at through a virtual keyboard that sends Linux evdev key codes, and fake compositors
# (wlwire.py speaks the protocol). harness.py holds what every window system shares; the desktops
# (KWin, mutter, labwc and sway 1.10 from the Debian 13 root) are in desktops/, on these pieces.
import contextlib
import json
import os
import pwd
import re
import shutil
import socket
import subprocess
import tempfile
import threading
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



def forward_requests(client, compositor, stopping, seen=None):
    """A client's requests to the compositor as they come, descriptors and all; each whole
    message also handed to `seen(sender, opcode, body)` where one is given."""
    pending = b""
    while not stopping.is_set():
        try:
            data, fds, _, _ = socket.recv_fds(client, 65536, wlwire.MAX_FDS)
        except socket.timeout:
            continue
        except OSError:
            return
        if not data:
            return
        if seen:
            messages, pending = wlwire.split(pending + data)
            for message in messages:
                seen(*message)
        socket.send_fds(compositor, [data], fds) if fds else compositor.sendall(data)
        for fd in fds:
            os.close(fd)


@contextlib.contextmanager
def relay_socket(session, name, to_compositor, to_client):
    """A socket `name` in the compositor's runtime directory whose clients each talk to the
    compositor through two threads: to_compositor(client, compositor, stopping) passes requests
    on, to_client(compositor, client, stopping) passes events back. Yields its name."""
    path = os.path.join(session.env["XDG_RUNTIME_DIR"], name)

    def relay(connection):
        client = connection.sock
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as compositor:
            compositor.connect(session.socket_path())
            for sock in (client, compositor):
                sock.settimeout(0.1)
            threads = [threading.Thread(target=to_compositor,
                                        args=(client, compositor, connection.stopping)),
                       threading.Thread(target=to_client,
                                        args=(compositor, client, connection.stopping))]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()

    with wlwire.serving(path, relay):
        os.chown(path, *session.owner)
        yield name

# --- the Debian 13 root, a virtual pointer, a session bus, KWin's fake input ---------------------
# labwc 0.8 and sway 1.10 (desktops/) run from a Debian 13 root that tests/trixie/make_root.sh
# makes, in a mount namespace of their own; the program, grim and swaymsg are the host's, on the
# socket in the shared runtime directory.

# Binds what a compositor needs of the host into the root: its devices, /dev/shm (wlroots' buffers),
# /proc, and the session's directories at their own paths, on a tmpfs over the root's /tmp. /dev
# with the mounts under it: in a user namespace (the arm cases') a bind without them is refused.
ROOT_MOUNTS = """root=$1 top=$2; shift 2
mount --rbind /dev "$root/dev" && mount --bind /dev/shm "$root/dev/shm" &&
mount --bind /proc "$root/proc" && mount -t tmpfs tmpfs "$root/tmp" &&
mkdir -p "$root$top" && mount --bind "$top" "$root$top" && exec /usr/sbin/chroot "$root" "$@"
"""
BTN_LEFT = 0x110
# zwlr_virtual_pointer_manager_v1.create_virtual_pointer; the pointer's motion_absolute, button,
# frame.
CREATE_POINTER, POINTER_MOTION_ABSOLUTE, POINTER_BUTTON, POINTER_FRAME = 0, 1, 2, 4
BUTTON_RELEASED, BUTTON_PRESSED = 0, 1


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


# org_kde_kwin_fake_input: authenticate, and keyboard_key (since version 4). Its client is here,
# not in desktops/kwin_wayland.py, because it runs as the test user from copies of the modules it
# imports, which are this one, harness.py and wlwire.py.
FAKE_INPUT_VERSION, FAKE_AUTHENTICATE, FAKE_KEYBOARD_KEY = 4, 0, 10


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


def session_bus(session):
    """A session bus of the test user's (harness.session_bus) on the runtime directory; yields its
    address."""
    return h.session_bus(session.env["XDG_RUNTIME_DIR"], session.env, session.user_prefix,
                         session.owner)
