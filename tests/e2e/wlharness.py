# The Wayland side of the end-to-end suite: a headless sway of the case's own on a socket of its
# own (no X server), corvantis run in it as an unprivileged user when the tests run as root (sway
# refuses root), its window found with swaymsg, captured with grim, and typed at through a virtual
# keyboard that sends Linux evdev key codes. xharness.py holds the rest.
import contextlib
import json
import os
import pwd
import shutil
import socket
import struct
import subprocess
import tempfile
import threading
import time
import zlib

import xharness as h

# The user scripts/test.sh creates for running the compositor and the program when run as root.
TEST_USER = "corvantis-test"
SWAY_CONFIG = """xwayland disable
output HEADLESS-1 resolution 1024x768 position 0 0 bg #000080 solid_color
"""
WESTON_CONFIG = """[shell]
animation=none
startup-animation=none
"""
WESTON_SOCKET = "wayland-corvantis"
SWAY_ENV = {"WLR_BACKENDS": "headless", "WLR_HEADLESS_OUTPUTS": "1", "WLR_RENDERER": "pixman",
            "WLR_LIBINPUT_NO_DEVICES": "1"}
APP_ID = "corvantis"
KEY_ESCAPE = 1  # Linux evdev codes
KEY_ENTER, KEY_A, KEY_Z, KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT = 28, 30, 44, 103, 108, 105, 106


class Session:
    """A running sway: the environment its clients need, and the user they run as."""

    def __init__(self, workdir, env, user_prefix):
        self.workdir = workdir  # readable by the test user: the program's copy lives here
        self.env = env
        self.user_prefix = user_prefix

    def as_user(self, command):
        return [*self.user_prefix, *command]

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


def wait_for_socket(runtime, server, seconds=h.START_SECONDS):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        h.check(server.poll() is None, f"sway exited with {server.returncode}")
        names = os.listdir(runtime)
        wayland = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
        ipc = [n for n in names if n.startswith("sway-ipc.")]
        if wayland and ipc:
            return wayland[0], os.path.join(runtime, ipc[0])
        time.sleep(0.02)
    raise h.CaseFailure(f"sway made no socket within {seconds} s")


def readable_suppressions(lsan_options, workdir):
    """LSAN_OPTIONS with its suppressions file copied where the test user can read it."""
    options = []
    for option in lsan_options.split(":"):
        if option.startswith("suppressions="):
            option = "suppressions=" + shutil.copy(option.split("=", 1)[1], workdir)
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
        shutil.copy(program, workdir)
        env = {"PATH": "/usr/bin:/bin", "HOME": home, "XDG_RUNTIME_DIR": runtime,
               "LANG": "C.UTF-8"}
        lsan = os.environ.get("LSAN_OPTIONS")
        if lsan:
            env["LSAN_OPTIONS"] = readable_suppressions(lsan, workdir)
        for name in os.listdir(workdir):
            os.chown(os.path.join(workdir, name), uid, gid)
        yield Session(workdir, env, prefix), top


def write_config(session, name, text):
    path = os.path.join(session.workdir, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    os.chown(path, *user_prefix()[1:])
    return path


@contextlib.contextmanager
def serving(session, top, command, extra_env):
    log = open(os.path.join(top, "compositor.log"), "wb")
    server = subprocess.Popen(session.as_user(command), env={**session.env, **extra_env},
                              stdout=log, stderr=subprocess.STDOUT)
    try:
        yield server
    finally:
        h.stop(server)
        log.close()


@contextlib.contextmanager
def sway(program):
    """A headless sway on a runtime directory of its own; yields a Session."""
    with compositor_dirs(program) as (session, top):
        config = write_config(session, "sway.conf", SWAY_CONFIG)
        with serving(session, top, ["sway", "-c", config], SWAY_ENV) as server:
            display, ipc = wait_for_socket(session.env["XDG_RUNTIME_DIR"], server)
            session.env.update(WAYLAND_DISPLAY=display, SWAYSOCK=ipc)
            yield session


@contextlib.contextmanager
def weston(program):
    """A headless Weston, which offers no server-side decorations (libdecor's case, as GNOME),
    with its screenshooter enabled (--debug) and no window animations."""
    with compositor_dirs(program) as (session, top):
        config = write_config(session, "weston.ini", WESTON_CONFIG)
        command = ["weston", "--backend=headless-backend.so", "--use-pixman", "--idle-time=0",
                   f"--socket={WESTON_SOCKET}", "--width=1024", "--height=768", "--debug",
                   f"--config={config}"]
        with serving(session, top, command, {}) as server:
            socket_path = os.path.join(session.env["XDG_RUNTIME_DIR"], WESTON_SOCKET)
            deadline = time.monotonic() + h.START_SECONDS
            while not os.path.exists(socket_path):
                h.check(server.poll() is None, f"weston exited with {server.returncode}")
                h.check(time.monotonic() < deadline, "weston made no socket")
                time.sleep(0.02)
            session.env.update(WAYLAND_DISPLAY=WESTON_SOCKET)
            yield session


def weston_screenshot(session):
    """The whole output as 0xRRGGBB rows, with its width, from weston-screenshooter's PNG."""
    shots = os.path.join(session.workdir, "shots")
    os.makedirs(shots, exist_ok=True)
    os.chown(shots, *user_prefix()[1:])
    for name in os.listdir(shots):
        os.remove(os.path.join(shots, name))
    subprocess.run(session.as_user(["weston-screenshooter"]), env=session.env, cwd=shots,
                   capture_output=True, timeout=30, check=False)
    names = os.listdir(shots)
    h.check(len(names) == 1, f"weston-screenshooter left {names}")
    with open(os.path.join(shots, names[0]), "rb") as f:
        return read_png(f.read())


def read_png(data):
    """8-bit RGB or RGBA, not interlaced (what weston-screenshooter writes): (pixels, width)."""
    h.check(data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG")
    pos, chunks, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack_from(">I4s", data, pos)
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
    width, height, depth, color, _, _, interlace = header
    h.check(depth == 8 and color in (2, 6) and interlace == 0, f"an unexpected PNG {header}")
    step = 3 if color == 2 else 4
    raw = zlib.decompress(b"".join(chunks))
    stride = width * step
    previous = bytearray(stride)
    pixels = []
    for y in range(height):
        kind, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = row[i - step] if i >= step else 0
            up, corner = previous[i], previous[i - step] if i >= step else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                guess = left + up - corner
                near = min((abs(guess - left), 0, left), (abs(guess - up), 1, up),
                           (abs(guess - corner), 2, corner))
                row[i] = (row[i] + near[2]) & 0xFF
        pixels.extend((row[i] << 16) | (row[i + 1] << 8) | row[i + 2] for i in range(0, stride, step))
        previous = row
    return pixels, width


# --- the window, as sway sees it ----------------------------------------------------------------


def views(session):
    """Every application window in sway's tree."""
    found = []

    def walk(node):
        if node.get("app_id") is not None or node.get("shell") is not None:
            found.append(node)
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            walk(child)

    walk(json.loads(session.run("swaymsg", "-r", "-t", "get_tree")))
    return found


def wait_for_view(session, program, seconds=h.START_SECONDS):
    """corvantis's window once it is mapped and has the keyboard."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        check_running(program)
        shown = [v for v in views(session) if v.get("app_id") == APP_ID]
        if shown and shown[0].get("focused"):
            return shown[0]
        time.sleep(0.05)
    raise h.CaseFailure(f"no focused window within {seconds} s")


def check_running(program):
    h.check(program.running(),
            f"exited with {program.process.returncode}:\n{program.stderr()}")


def client_origin(view):
    """Where the client area is on the output."""
    return view["rect"]["x"] + view["window_rect"]["x"], view["rect"]["y"] + view["window_rect"]["y"]


def capture(session, x, y, width=h.WIDTH, height=h.HEIGHT):
    """The output's pixels in the rectangle as 0xRRGGBB, rows top to bottom (grim's PPM)."""
    ppm = session.run("grim", "-t", "ppm", "-g", f"{x},{y} {width}x{height}", "-", binary=True)
    fields = ppm.split(maxsplit=4)
    h.check(fields[0] == b"P6" and int(fields[3]) == 255, "grim gave no 8-bit PPM")
    got_width, got_height, data = int(fields[1]), int(fields[2]), fields[4]
    h.check((got_width, got_height) == (width, height), f"a {got_width}x{got_height} capture")
    return [(data[i] << 16) | (data[i + 1] << 8) | data[i + 2] for i in range(0, len(data), 3)]


def wait_for_lattice(session, program, seconds=h.START_SECONDS):
    """corvantis's window once the lattice's corner is lit in it, a few frames later. The window
    is asked for again each turn: sway may place a new window after its first frame."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        view = wait_for_view(session, program, deadline - time.monotonic())
        if capture(session, *client_origin(view), 1, 1) == [h.WHITE]:
            time.sleep(5 * h.FRAME_SECONDS)
            return wait_for_view(session, program)
        time.sleep(0.02)
    raise h.CaseFailure(f"no frame within {seconds} s")


# --- a virtual keyboard, spoken to in the Wayland wire protocol ---------------------------------

# A keymap for sway's sake: the kit reads the evdev codes and never the keymap.
KEYMAP = ("xkb_keymap {\n"
          "xkb_keycodes \"test\" { minimum = 8; maximum = 255; "
          + " ".join(f"<K{c}> = {c};" for c in range(8, 256)) + " };\n"
          "xkb_types \"test\" { include \"complete\" };\n"
          "xkb_compatibility \"test\" { include \"complete\" };\n"
          "xkb_symbols \"test\" { key <K9> { [ Escape ] }; };\n"
          "};\n").encode() + b"\0"
KEYMAP_FORMAT_XKB_V1 = 1
KEY_RELEASED, KEY_PRESSED = 0, 1


def _string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


class VirtualKeyboard:
    """zwp_virtual_keyboard_v1 on sway's seat. Made before the program starts, so the seat has a
    keyboard the program's wl_keyboard exists for when keys are sent."""

    def __init__(self, session):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(10)
        self.sock.connect(os.path.join(session.env["XDG_RUNTIME_DIR"],
                                       session.env["WAYLAND_DISPLAY"]))
        self.next_id = 2
        self.buffer = b""
        registry = self._new_id()
        self._send(1, 1, struct.pack("<I", registry))  # wl_display.get_registry
        globals_ = {}
        for sender, opcode, body in self._roundtrip():
            if sender == registry and opcode == 0:  # wl_registry.global
                name, length = struct.unpack_from("<II", body)
                interface = body[8:8 + length - 1].decode()
                globals_[interface] = name
        for needed in ("wl_seat", "zwp_virtual_keyboard_manager_v1"):
            h.check(needed in globals_, f"sway offers no {needed}")
        seat = self._bind(registry, globals_["wl_seat"], "wl_seat", 1)
        manager = self._bind(registry, globals_["zwp_virtual_keyboard_manager_v1"],
                             "zwp_virtual_keyboard_manager_v1", 1)
        self.keyboard = self._new_id()
        self._send(manager, 0, struct.pack("<II", seat, self.keyboard))
        keymap = os.memfd_create("keymap")
        os.write(keymap, KEYMAP)
        self._send(self.keyboard, 0, struct.pack("<II", KEYMAP_FORMAT_XKB_V1, len(KEYMAP)),
                   fds=[keymap])
        os.close(keymap)
        self._roundtrip()

    def _new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def _bind(self, registry, name, interface, version):
        new = self._new_id()
        self._send(registry, 0, struct.pack("<I", name) + _string(interface)
                   + struct.pack("<II", version, new))
        return new

    def _send(self, sender, opcode, body, fds=()):
        message = struct.pack("<II", sender, ((8 + len(body)) << 16) | opcode) + body
        if fds:
            socket.send_fds(self.sock, [message], list(fds))
        else:
            self.sock.sendall(message)

    def _roundtrip(self):
        """Every event up to the answer of a wl_display.sync; fails on a protocol error."""
        callback = self._new_id()
        self._send(1, 0, struct.pack("<I", callback))
        events = []
        while True:
            while len(self.buffer) < 8 or len(self.buffer) < (self.buffer_size()):
                chunk = self.sock.recv(65536)
                h.check(chunk != b"", "sway closed the keyboard's connection")
                self.buffer += chunk
            size = self.buffer_size()
            sender, word = struct.unpack_from("<II", self.buffer)
            body, self.buffer = self.buffer[8:size], self.buffer[size:]
            if sender == 1 and word & 0xFFFF == 0:  # wl_display.error
                raise h.CaseFailure(f"Wayland error from sway: {body[12:-1].decode(errors='replace')}")
            if sender == callback:
                return events
            events.append((sender, word & 0xFFFF, body))

    def buffer_size(self):
        return struct.unpack_from("<II", self.buffer)[1] >> 16 if len(self.buffer) >= 8 else 8

    def keys(self, *presses):
        """(evdev code, pressed) pairs sent in one write, then a roundtrip."""
        body = b"".join(
            struct.pack("<II", self.keyboard, (20 << 16) | 1) +
            struct.pack("<III", int(time.monotonic() * 1000) & 0xFFFFFFFF, code,
                        KEY_PRESSED if down else KEY_RELEASED)
            for code, down in presses)
        self.sock.sendall(body)
        self._roundtrip()

    def tap(self, *codes, pause=0.02):
        for code in codes:
            self.keys((code, True))
            time.sleep(pause)
            self.keys((code, False))
            time.sleep(pause)

    def close(self):
        self.sock.close()


@contextlib.contextmanager
def bare_compositor(socket_path, answers):
    """A Wayland socket whose server offers no globals at all: it answers wl_display.sync (when
    `answers`) and nothing else. What a client needs is never there."""
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(socket_path)
    listener.listen(1)
    stop_event = threading.Event()

    def serve():
        listener.settimeout(0.1)
        while not stop_event.is_set():
            try:
                client, _ = listener.accept()
            except socket.timeout:
                continue
            with client:
                client.settimeout(0.1)
                pending = b""
                while not stop_event.is_set():
                    try:
                        chunk = client.recv(4096)
                    except socket.timeout:
                        continue
                    if not chunk:
                        break
                    pending += chunk
                    while len(pending) >= 8:
                        sender, word = struct.unpack_from("<II", pending)
                        size = word >> 16
                        if len(pending) < size:
                            break
                        body, pending = pending[8:size], pending[size:]
                        if answers and sender == 1 and word & 0xFFFF == 0:  # wl_display.sync
                            callback = struct.unpack_from("<I", body)[0]
                            client.sendall(struct.pack("<III", callback, (12 << 16) | 0, 1)
                                           + struct.pack("<III", 1, (12 << 16) | 1, callback))

    thread = threading.Thread(target=serve, daemon=True)
    thread.start()
    try:
        yield
    finally:
        stop_event.set()
        thread.join()
        listener.close()


@contextlib.contextmanager
def virtual_keyboard(session):
    keyboard = VirtualKeyboard(session)
    try:
        yield keyboard
    finally:
        keyboard.close()
