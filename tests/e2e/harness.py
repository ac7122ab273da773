# The end-to-end suite's core, whatever the window system: the program under test and its exit,
# the test's environment, the lattice and its PNG pictures, frames counted by the pump counter,
# the files a run writes (strace), valgrind's memcheck, the start-up refusal, and the case runner
# with its time bound. xharness.py adds the X server, wlharness.py the Wayland compositors.
import argparse
import contextlib
import os
import re
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import typing
import zlib

TITLE = "Corvantis\u3000ver0.01"
WIDTH, HEIGHT = 800, 600
GRID_PITCH, GRID_RIGHT, GRID_BOTTOM = 16, 640, 592
WHITE, BLACK = 0xFFFFFF, 0x000000
FRAME_SECONDS = 1 / 60
START_SECONDS = 15  # the sanitized build on a busy machine, from exec to a mapped window
EXIT_SECONDS = 5
FAIL_STATUS = 255  # the kit's -1 when it cannot start


class CaseFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CaseFailure(message)


# --- the program under test ----------------------------------------------------------------------


def stop(process, seconds=5):
    """Ends a process this harness started, politely and then not; its exit status."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    return process.returncode


# The system tree the programs under test run in (--root), or None for this machine's own.
PROGRAM_ROOT = None
IN_ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "trixie", "in_root.sh")


def in_program_root(command):
    """`command` as it runs in the programs' system tree: on that tree's libraries, in the same
    process (in_root.sh execs it), so its pid, signals and exit status are the command's own."""
    return [IN_ROOT, PROGRAM_ROOT, *command] if PROGRAM_ROOT else list(command)


def expect_in_program_root(process):
    """The process, once in_root.sh has exec'd it, runs with the programs' system tree as its
    root. One that ended first has nothing left to look at: a launcher that failed shows in its
    status, which is never the program's."""
    tree = os.stat(PROGRAM_ROOT)
    deadline = time.monotonic() + START_SECONDS
    while process.poll() is None:
        try:
            seen = os.stat(f"/proc/{process.pid}/root")
        except OSError:
            seen = None
        if seen and (seen.st_dev, seen.st_ino) == (tree.st_dev, tree.st_ino):
            return
        check(time.monotonic() < deadline, f"not running in {PROGRAM_ROOT} within "
              f"{START_SECONDS} s")
        time.sleep(0.005)


class Program:
    """corvantis, running, with its output kept in files."""

    def __init__(self, command, env, cwd=None):
        command = in_program_root(command)
        self.output = tempfile.TemporaryDirectory(prefix="corvantis-e2e-")
        self.stdout_path = os.path.join(self.output.name, "stdout")
        self.stderr_path = os.path.join(self.output.name, "stderr")
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen(command, env=env, cwd=cwd, stdout=out, stderr=err)
        self.started = time.monotonic()
        if PROGRAM_ROOT:
            try:
                expect_in_program_root(self.process)
            except CaseFailure:
                self.close()
                raise

    def wait_exit(self, seconds=EXIT_SECONDS, pause=None):
        """The exit status, within `seconds`. With `pause`, asked for every `pause` seconds: the
        end is noticed that closely (Popen.wait's own polling grows to 50 ms), for a measure."""
        deadline = time.monotonic() + seconds
        while pause is not None and self.running():
            check(time.monotonic() < deadline, f"still running {seconds} s later")
            time.sleep(pause)
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise CaseFailure(f"still running {seconds} s later") from None

    def running(self):
        return self.process.poll() is None

    def stdout(self):
        with open(self.stdout_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def stdout_lines(self):
        return self.stdout().splitlines()

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def close(self):
        stop(self.process)
        self.output.cleanup()

    # A with-statement ends the program however the case ends.
    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


running = Program  # `with h.running(command, env) as program:` reads as what it does


def changed_env(env, **changes):
    """A copy of env with the changes made; a change to None removes that variable."""
    env = dict(env)
    for name, value in changes.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    return env


def wait_until(condition, what, seconds=EXIT_SECONDS, program=None, pause=0.02):
    """condition()'s first true value, asked until `seconds` have passed; the case fails saying
    `what` was not seen, or that the program ended first."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if program is not None:
            check_running(program, f"while waiting for {what}")
        check(time.monotonic() < deadline, f"{what}: not within {seconds} s")
        time.sleep(pause)


def without_symbols(env):
    """env with LeakSanitizer's report unsymbolized: its symbolizer takes most of a second at exit
    on a busy machine, which a case that times the program's end would count as the program's.
    The suppressions go by library name and need no symbols."""
    lsan = ":".join(filter(None, [env.get("LSAN_OPTIONS"), "symbolize=0"]))
    return changed_env(env, LSAN_OPTIONS=lsan)


def expect_clean_exit(program, how):
    status = program.wait_exit()
    check(status == 0, f"{how}: exit status {status}, stderr:\n{program.stderr()}")
    check(program.stderr() == "", f"{how}: it printed to stderr:\n{program.stderr()}")


def check_running(program, when=""):
    """Fails the case, with the program's status and stderr, where it has ended."""
    check(program.running(),
          f"ended{' ' + when if when else ''} with status {program.process.returncode}:\n"
          f"{program.stderr()}")


def expect_still_running(program, after, seconds=0.5):
    """Still running `seconds` after something that must not end it."""
    time.sleep(seconds)
    check_running(program, f"after {after}")


def expect_end_with_line(program, status, since, seconds, words):
    """The program ending with `status` within `seconds` of `since` (a time.monotonic() value),
    nothing on stdout and one line on stderr holding each of `words`."""
    got = program.wait_exit(seconds + EXIT_SECONDS)
    seconds_taken = time.monotonic() - since
    stderr, stdout = program.stderr(), program.stdout()
    check(got == status, f"exit status {got}, not {status}; stderr:\n{stderr}")
    check(seconds_taken <= seconds, f"took {seconds_taken:.2f} s to end")
    lines = stderr.splitlines()
    check(len(lines) == 1 and stderr.endswith("\n"), f"stderr is not one line:\n{stderr}")
    check(all(word in lines[0] for word in words), f"the line does not say {words}: {lines[0]!r}")
    check(stdout == "", f"it printed to stdout: {stdout!r}")
    print(f"status {got} after {seconds_taken:.2f} s: {lines[0]}")


def expect_refusal(command, env, seconds, words):
    """The program refusing to start: status 255 within `seconds`, nothing on stdout and one line
    on stderr holding each of `words`."""
    with running(command, without_symbols(env)) as program:
        expect_end_with_line(program, FAIL_STATUS, program.started, seconds, words)


# --- the libraries it maps -----------------------------------------------------------------------

# What the X11 window loads as it opens: Xlib, the XCB under it, and the screen saver's libXss.
X11_LIBRARY = re.compile(r"/lib(X11|xcb|Xss)\.so")
# What the Wayland window loads as it opens: libwayland (with the libffi under it), libdecor and
# xkbcommon.
WAYLAND_LIBRARY = re.compile(r"/lib(wayland-client|wayland-cursor|decor-0|xkbcommon|ffi)\.so")


def mapped_files(program, pattern):
    """The files matching `pattern` that the running program has mapped now."""
    with open(f"/proc/{program.process.pid}/maps", encoding="utf-8") as maps:
        return {line.split()[-1] for line in maps if pattern.search(line)}


@contextlib.contextmanager
def unloadable_libraries(*names):
    """A directory for LD_LIBRARY_PATH with a file of each name that is no library: the dynamic
    loader finds it there first and refuses it. Readable by the Wayland test user too."""
    with tempfile.TemporaryDirectory(prefix="corvantis-nolib-") as directory:
        os.chmod(directory, 0o755)
        for name in names:
            path = os.path.join(directory, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write("not a library\n")
            os.chmod(path, 0o644)
        yield directory


# --- the lattice and its pictures ----------------------------------------------------------------


def on_lattice(x, y):
    return x <= GRID_RIGHT and y <= GRID_BOTTOM and (x % GRID_PITCH == 0 or y % GRID_PITCH == 0)


def lattice(width=WIDTH, height=HEIGHT, scale=1, origin=(0, 0)):
    """A window's picture, width x height: the lattice with each pixel a scale x scale block from
    `origin` (the draw screen's top-left corner in the window), black around the draw screen."""
    left, top = origin

    def pixel(x, y):
        if x < left or y < top:
            return BLACK
        x, y = (x - left) // scale, (y - top) // scale
        return WHITE if x < WIDTH and y < HEIGHT and on_lattice(x, y) else BLACK
    return [pixel(x, y) for y in range(height) for x in range(width)]


def centred(width, height, scale):
    """Where the draw screen's top-left corner is when it is centred at `scale` in a window of
    width x height pixels (the odd pixel right and below); at 0 along a side it does not fit."""
    return max(0, (width - WIDTH * scale) // 2), max(0, (height - HEIGHT * scale) // 2)


PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
PNG_RGB, PNG_RGBA = 2, 6  # colour types, 8 bits a channel


def write_png(path, pixels, width, height):
    """0xRRGGBB rows top to bottom as an 8-bit RGB PNG."""
    rows = b"".join(
        b"\0" + b"".join(struct.pack(">I", p)[1:] for p in pixels[y * width:(y + 1) * width])
        for y in range(height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body)))

    header = struct.pack(">IIBBBBB", width, height, 8, PNG_RGB, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(PNG_SIGNATURE + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))


def unfilter_row(kind, row, previous, step):
    """Undoes one PNG row filter (none, sub, up, average, Paeth) in place."""
    for i in range(len(row)):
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


def png_rows(data):
    """8-bit RGB or RGBA, not interlaced (what write_png, weston-screenshooter and Chromium
    write): (rows top to bottom, as bytes of R, G, B a pixel, width, height). Rows with no filter
    are taken as they are."""
    check(data[:8] == PNG_SIGNATURE, "not a PNG")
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
    check(depth == 8 and color in (PNG_RGB, PNG_RGBA) and interlace == 0,
          f"an unexpected PNG {header}")
    step = 3 if color == PNG_RGB else 4
    raw = zlib.decompress(b"".join(chunks))
    stride = width * step
    previous = bytearray(stride)
    rows = []
    for y in range(height):
        start = y * (stride + 1)
        row = bytearray(raw[start + 1:start + 1 + stride])
        if raw[start] != 0:
            unfilter_row(raw[start], row, previous, step)
        previous = row
        if step == 4:
            row = row[:]
            del row[3::4]
        rows.append(bytes(row))
    return rows, width, height


def read_png(data):
    """A PNG as png_rows reads it: (0xRRGGBB pixels rows top to bottom, width)."""
    rows, width, _ = png_rows(data)
    pixels = []
    for row in rows:
        pixels.extend((row[i] << 16) | (row[i + 1] << 8) | row[i + 2]
                      for i in range(0, len(row), 3))
    return pixels, width


def wrong_pixels(pixels, expected, width, edge=0):
    return [i for i, (got, want) in enumerate(zip(pixels, expected))
            if got != want and i // width >= edge and i % width >= edge]


def await_lattice(capture, artifacts, name, width=WIDTH, height=HEIGHT, scale=1, edge=0,
                  seconds=EXIT_SECONDS, origin=(0, 0)):
    """Captures (`capture()`) until one is the lattice, as expect_lattice judges it, for at most
    `seconds`: a frame the program is about to show (after a resize, an expose, a rescale) is
    waited for, not slept for. The last capture is judged."""
    expected = lattice(width, height, scale, origin)
    deadline = time.monotonic() + seconds
    while True:
        pixels = capture()
        if not wrong_pixels(pixels, expected, width, edge) or time.monotonic() >= deadline:
            return expect_lattice(pixels, artifacts, name, width, height, scale, edge, origin)
        time.sleep(0.05)


def expect_lattice(pixels, artifacts, name, width=WIDTH, height=HEIGHT, scale=1, edge=0,
                   origin=(0, 0)):
    """Fails unless the capture is the picture `lattice` gives exactly, but for its first `edge`
    rows and columns; on a mismatch it leaves the capture and a diff (red: wrong pixels, grey: the
    lattice where right) as PNG files in `artifacts`, and says how many captured pixels are
    neither black nor white (a picture blurred by a stretch, rather than misplaced)."""
    expected = lattice(width, height, scale, origin)
    wrong = wrong_pixels(pixels, expected, width, edge)
    if not wrong:
        return
    os.makedirs(artifacts, exist_ok=True)
    capture_path = os.path.join(artifacts, f"{name}-capture.png")
    diff_path = os.path.join(artifacts, f"{name}-diff.png")
    write_png(capture_path, pixels, width, height)
    diff = [0x808080 if want == WHITE else BLACK for want in expected]
    for i in wrong:
        diff[i] = 0xFF0000
    write_png(diff_path, diff, width, height)
    first = wrong[0]
    blended = sum(1 for p in pixels if p not in (BLACK, WHITE))
    raise CaseFailure(
        f"{len(wrong)} pixels differ from the lattice, the first at "
        f"({first % width}, {first // width}): {pixels[first]:06x} instead of {expected[first]:06x}"
        f"; {blended} neither black nor white\n  capture: {capture_path}\n  diff:    {diff_path}")


# --- frames, counted by the pump counter ---------------------------------------------------------


def pump_counter_library(options):
    """The --pump-counter library's absolute path; the case fails without one."""
    library = options.pump_counter
    check(library is not None and os.path.exists(library), f"no pump counter at {library}")
    return os.path.abspath(library)


class PumpCounter:
    """tests/tools/pump_counter.cpp preloaded into the program: it keeps the number of message
    pumps so far, one a frame, in a file this reads while the program runs."""

    def __init__(self, library, count_path):
        self.library, self.count_path = library, count_path
        if os.path.exists(count_path):
            os.remove(count_path)

    def env_changes(self):
        return {"LD_PRELOAD": self.library, "PUMP_COUNT_FILE": self.count_path}

    def pumps(self):
        try:
            with open(self.count_path) as f:
                return int(f.read().strip() or 0)
        except (FileNotFoundError, ValueError):
            return 0

    def wait_for_frames(self, program, frames, seconds):
        """Until `frames` more pumps than now have run; how many did."""
        first = self.pumps()
        deadline = time.monotonic() + seconds
        while self.pumps() - first < frames:
            check_running(program, "early")
            check(time.monotonic() < deadline,
                  f"only {self.pumps() - first} frames in {seconds} s")
            time.sleep(0.1)
        return self.pumps() - first


    def wait_until_still(self, program, quiet_seconds=0.1, seconds=EXIT_SECONDS):
        """Until no pump has run for `quiet_seconds`, six frames' time: the program has seen
        whatever stopped its frames."""
        deadline = time.monotonic() + seconds
        last, since = self.pumps(), time.monotonic()
        while time.monotonic() - since < quiet_seconds:
            check_running(program, "while its frames were to stop")
            check(time.monotonic() < deadline, f"frames still ran {seconds} s later")
            time.sleep(0.01)
            if self.pumps() != last:
                last, since = self.pumps(), time.monotonic()


def voluntary_switches(pid):
    """How often the process gave up the processor: each sleep is one, a busy loop makes none."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/status") as f:
            for line in f:
                if line.startswith("voluntary_ctxt_switches:"):
                    total += int(line.split()[1])
    return total


# --- files written -------------------------------------------------------------------------------

# Every call that can create, change or remove a file, or open one for writing.
TRACED_CALLS = ("open,openat,openat2,creat,truncate,mkdir,mkdirat,mknod,mknodat,link,linkat,"
                "symlink,symlinkat,rename,renameat,renameat2,unlink,unlinkat,rmdir,chmod,"
                "fchmodat,chown,fchownat,lchown,utimensat")
OPEN_CALLS = {"open", "openat", "openat2"}
WRITE_FLAGS = re.compile(r"O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND|O_TMPFILE")
ALLOWED_PREFIXES = ("/dev/", "/proc/")
CALL = re.compile(r"^(?:\d+\s+)?(\w+)\((.*)")
PATH = re.compile(r'"((?:[^"\\]|\\.)*)"')
# The directories a run gets fresh and empty, and must leave so: the variables, and CWD.
FRESH_DIRS = ("HOME", "CWD", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
              "XDG_STATE_HOME", "XDG_RUNTIME_DIR")


def fresh_dirs(parent, owner=None):
    """An empty directory in `parent` for each of FRESH_DIRS, owned by `owner` (uid, gid) when
    given: {name: path}."""
    made = {name: os.path.join(parent, name.lower()) for name in FRESH_DIRS}
    for path in made.values():
        os.mkdir(path, 0o700)
        if owner is not None:
            os.chown(path, *owner)
    return made


def fresh_env_changes(fresh):
    return {name: path for name, path in fresh.items() if name != "CWD"}


def strace_command(trace_path):
    """strace in front of a command, logging every call that could write a file."""
    return ["strace", "-f", "-qq", "-e", "signal=none", "-e", f"trace={TRACED_CALLS}",
            "-o", trace_path]


def writes_in(trace_path):
    """The traced calls that wrote or tried to write outside /dev and /proc."""
    found = []
    with open(trace_path, encoding="utf-8", errors="replace") as trace:
        for line in trace:
            match = CALL.match(line)
            if not match or "resumed>" in line:
                continue
            call, arguments = match.groups()
            if call in OPEN_CALLS and not WRITE_FLAGS.search(arguments):
                continue
            paths = PATH.findall(arguments)
            if not paths or not all(p.startswith(ALLOWED_PREFIXES) for p in paths):
                found.append(line.strip())
    return found


def expect_nothing_written(trace_path, fresh):
    """No traced call wrote, and every fresh directory is still empty."""
    found = writes_in(trace_path)
    check(not found, "it wrote:\n  " + "\n  ".join(found))
    for label, path in fresh.items():
        check(os.listdir(path) == [], f"{label} is no longer empty: {os.listdir(path)}")
    with open(trace_path, encoding="utf-8", errors="replace") as trace:
        print(f"{sum(1 for _ in trace)} traced calls, none writing")


# --- processes left behind ----------------------------------------------------------------------

RUN_MARK = "CORVANTIS_E2E_RUN"


def marked_processes(mark):
    """The processes whose environment holds RUN_MARK=mark: {pid: command line}."""
    entry = f"{RUN_MARK}={mark}".encode()
    found = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if entry not in f.read().split(b"\0"):
                    continue
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                found[int(pid)] = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue  # gone meanwhile, or not ours to read
    return found


@contextlib.contextmanager
def no_process_left():
    """Yields a mark for the run's environment (RUN_MARK); once the block is over, no process
    with that mark may be left. Any that is, is ended, also when the case failed in the block."""
    mark = f"{os.getpid()}-{time.monotonic_ns()}"
    failed = True
    try:
        yield mark
        failed = False
    finally:
        left = marked_processes(mark)
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        if not failed:
            check(not left, "processes of the run outlived it:\n  " +
                  "\n  ".join(f"{pid}: {command}" for pid, command in left.items()))


# --- a session bus of the case's own -------------------------------------------------------------

# A bus that starts no services, so nothing is started on a client's behalf to outlive the case,
# open to any user: its socket is in a directory of the case's own, which only its owner and the
# root test reach. Without the rule to receive by, clients wait for ever for their replies.
SESSION_BUS_CONFIG = """<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


@contextlib.contextmanager
def session_bus(directory, env, as_user=(), owner=None):
    """A D-Bus session bus for the block, its socket and configuration in `directory`, run in
    `env` behind `as_user` (a change of user) with the configuration `owner`'s (uid, gid) where
    given; yields its address once it listens."""
    config = os.path.join(directory, "bus.conf")
    with open(config, "w", encoding="utf-8") as f:
        f.write(SESSION_BUS_CONFIG.format(socket=os.path.join(directory, "bus")))
    if owner is not None:
        os.chown(config, *owner)
    bus = subprocess.Popen([*as_user, "dbus-daemon", f"--config-file={config}", "--nofork",
                            "--print-address=1"], env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True)
    try:
        address = bus.stdout.readline().strip()
        check(address, f"dbus-daemon gave no address (status {bus.poll()})")
        yield address
    finally:
        stop(bus)
        bus.stdout.close()


# --- valgrind memcheck ---------------------------------------------------------------------------

MEMCHECK_SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "valgrind.supp")
MEMCHECK_FRAMES = 300
MEMCHECK_START_SECONDS = 60  # valgrind's start and end, each
MEMCHECK_FRAMES_SECONDS = 60


def memcheck_command(log_path, suppressions=MEMCHECK_SUPPRESSIONS):
    """valgrind memcheck in front of a command: every error counted, definite leaks as errors.
    The fork SDL's D-Bus start-up makes to autolaunch a bus is not the program: left silent."""
    return ["valgrind", "--tool=memcheck", "--leak-check=full", "--show-leak-kinds=definite",
            "--errors-for-leak-kinds=definite", "--child-silent-after-fork=yes",
            "--num-callers=40", f"--suppressions={suppressions}", f"--log-file={log_path}"]


def expect_memcheck_clean(status, log_path, frames):
    check(status == 0, f"exit status {status} under valgrind; log: {log_path}")
    with open(log_path, encoding="utf-8", errors="replace") as f:
        log = f.read()
    errors = re.search(r"ERROR SUMMARY: (\d+) errors", log)
    lost = re.search(r"definitely lost: ([\d,]+) bytes", log)
    check(errors is not None, f"valgrind gave no summary; log: {log_path}")
    check(errors.group(1) == "0", f"{errors.group(1)} errors; log: {log_path}")
    check(lost is None or lost.group(1) == "0", f"{lost.group(1)} bytes lost; log: {log_path}")
    print(f"{frames} frames under memcheck: 0 errors, nothing definitely lost; log: {log_path}")


# --- the case runner -----------------------------------------------------------------------------


def program_on_host(path):
    """Where this machine sees a program of the programs' system tree: a path the tree holds
    apart from the tree itself (a package installed in it) is seen under the tree."""
    if PROGRAM_ROOT and not os.path.exists(path):
        return os.path.join(PROGRAM_ROOT, path.lstrip("/"))
    return path


class Case(typing.NamedTuple):
    """A case that ctest runs otherwise than its script's others: its own time bound, the tools
    build's corvantis (no sanitizers: strace, valgrind and the pump counter need one), the pump
    counter, alone (valgrind takes a whole core), or other options (`needs`: key_probe,
    trixie_root)."""
    run: typing.Callable
    seconds: float = None
    tools: bool = False
    pump_counter: bool = False
    serial: bool = False
    needs: tuple = ()


def listed_case(name, case, seconds, needs):
    """One line of `--list`: the name, the time bound, the build (test or tools) and what else
    the case needs (serial, pump_counter, key_probe, trixie_root); tests/CMakeLists.txt reads it."""
    if not isinstance(case, Case):
        case = Case(case)
    flags = [*needs, *case.needs, *(["pump_counter"] if case.pump_counter else []),
             *(["serial"] if case.serial else [])]
    build = "tools" if case.tools else "test"
    return " ".join([name, f"{case.seconds or seconds:g}", build, *flags])


def run_cases(cases, description, seconds=30, needs=()):
    """`script CASE --program PATH [options]`: runs one case within its time bound (`seconds`
    unless its Case says otherwise). Exit status 0 when it passes. `script --list` prints the
    cases for ctest, one a line (listed_case); `needs` are the options every case takes."""
    if sys.argv[1:] == ["--list"]:
        for name, case in cases.items():
            print(listed_case(name, case, seconds, needs))
        return 0
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("case", choices=sorted(cases))
    parser.add_argument("--program", required=True, help="the corvantis to drive")
    parser.add_argument("--artifacts", default=".", help="where pictures of a failure go")
    parser.add_argument("--pump-counter", help="the pump counter library (valgrind, pacing)")
    parser.add_argument("--key-probe", help="the kit's key probe program (the keyboard cases)")
    parser.add_argument("--trixie-root",
                        help="the Debian 13 root labwc and sway 1.10 run from (the desktop cases)")
    parser.add_argument("--root", help="a system tree (the Debian 13 root) that the program and "
                        "the key probe run in, on its libraries rather than this machine's")
    parser.add_argument("--seconds", type=float, help="the case's time bound")
    options = parser.parse_args()
    global PROGRAM_ROOT
    PROGRAM_ROOT = options.root and os.path.abspath(options.root)
    case = cases[options.case]
    if not isinstance(case, Case):
        case = Case(case)
    if options.seconds is None:
        options.seconds = case.seconds or seconds
    options.program = os.path.abspath(options.program)
    if not os.access(program_on_host(options.program), os.X_OK):
        print(f"{options.case}: no program at {options.program}; the tools build is made by "
              "`cmake --preset tools && cmake --build --preset tools`", file=sys.stderr)
        return 1
    options.artifacts = os.path.abspath(options.artifacts)

    def out_of_time(signum, frame):
        # Where the case was when its time ran out: the step that waited, and what it waited on.
        stack = traceback.extract_stack(frame)
        ours = [f for f in stack if os.path.dirname(f.filename) == os.path.dirname(__file__)]
        where = " <- ".join(f"{os.path.basename(f.filename)}:{f.lineno} {f.name}"
                            for f in stack[-1:] + ours[:-5:-1])
        raise CaseFailure(f"out of time after {options.seconds} s, in {where}")

    signal.signal(signal.SIGALRM, out_of_time)
    signal.setitimer(signal.ITIMER_REAL, options.seconds)
    try:
        case.run(options)
    except CaseFailure as failure:
        print(f"{options.case}: FAILED: {failure}", file=sys.stderr)
        return 1
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
    print(f"{options.case}: passed")
    return 0
