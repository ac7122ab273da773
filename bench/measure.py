#!/usr/bin/python3
"""Measures corvantis against the floor program on the X display in $DISPLAY and prints one table.

Called by bench/run.sh, which builds the programs and starts the Xvfb. Needs Debian's python3-xlib
(so /usr/bin/python3) and valgrind. Every process it starts, it stops.
"""
import argparse
import glob
import os
import random
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, display as xdisplay
from Xlib.ext import xtest

WIDTH, HEIGHT = 800, 600
GRID_RIGHT, GRID_BOTTOM, PITCH = 640, 592, 16
FRAME_MS = 1000 / 60
WINDOW_WAIT_S = 20
VALGRIND_WINDOW_WAIT_S = 120


# ---- X: finding a window, reading its pixels, pressing Escape ----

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
            if geometry.width == WIDTH and geometry.height == HEIGHT:
                return w
            queue.extend(w.query_tree().children)
        except Exception:
            continue
    return win


def row_pixels(dpy, win, y):
    """One row as the screen shows it: read from the root window, since Xvfb answers for a window
    from contents it keeps for it even where the screen shows something else."""
    root = dpy.screen().root
    origin = win.translate_coords(root, 0, 0)
    data = root.get_image(-origin.x, y - origin.y, WIDTH, 1, X.ZPixmap, 0xFFFFFFFF).data
    return [int.from_bytes(data[i:i + 3], "little") for i in range(0, 4 * WIDTH, 4)]


def expected_row(y):
    on_line = y % PITCH == 0 and y <= GRID_BOTTOM
    return [0xFFFFFF if x <= GRID_RIGHT and (on_line or (x % PITCH == 0 and y <= GRID_BOTTOM))
            else 0 for x in range(WIDTH)]


CHECK_ROWS = {y: expected_row(y) for y in (8, GRID_BOTTOM, 596)}


def lattice_shown(dpy, win):
    try:
        return all(row_pixels(dpy, win, y) == row for y, row in CHECK_ROWS.items())
    except Exception:  # not yet viewable
        return False


def press_escape(dpy, win):
    """Sends Escape to the window; returns the time the server had it."""
    x, y = 100, 100
    pos = win.translate_coords(dpy.screen().root, 0, 0)
    xtest.fake_input(dpy, X.MotionNotify, x=-pos.x + x, y=-pos.y + y)
    dpy.set_input_focus(win, X.RevertToPointerRoot, X.CurrentTime)
    dpy.sync()
    keycode = dpy.keysym_to_keycode(0xFF1B)  # XK_Escape
    xtest.fake_input(dpy, X.KeyPress, keycode)
    dpy.sync()
    pressed = time.monotonic()
    xtest.fake_input(dpy, X.KeyRelease, keycode)
    dpy.sync()
    return pressed


# ---- /proc: CPU time and peak memory ----

def cpu_ns(pids):
    total = 0
    for pid in pids:
        for path in glob.glob(f"/proc/{pid}/task/*/schedstat"):
            try:
                with open(path) as f:
                    total += int(f.read().split()[0])
            except (OSError, ValueError, IndexError):
                pass
    return total


def peak_rss_kib(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/status") as f:
                match = re.search(r"^VmHWM:\s+(\d+) kB", f.read(), re.M)
            total += int(match.group(1)) if match else 0
        except OSError:
            pass
    return total


def prefix_pids(prefix):
    """Every process running in a Wine prefix (the program, wineserver and Wine's services)."""
    found = []
    needle = f"WINEPREFIX={prefix}".encode() + b"\0"
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if needle in f.read() + b"\0":
                    found.append(int(entry))
        except OSError:
            pass
    return found


# ---- the programs ----

class Program:
    """One program under test: how to start it, its window title, its processes."""

    def __init__(self, label, argv, title, env=None, wine_prefix=None):
        self.label, self.argv, self.title = label, argv, title
        self.env = dict(os.environ, **(env or {}))
        self.wine_prefix = wine_prefix
        self.proc = None

    def start(self, stderr=subprocess.DEVNULL):
        self.proc = subprocess.Popen(self.argv, env=self.env, stdout=subprocess.DEVNULL,
                                     stderr=stderr)
        return self.proc

    def pids(self):
        if self.wine_prefix:
            return prefix_pids(self.wine_prefix)
        return [self.proc.pid]

    def wait_exit(self, timeout):
        """The exit status, noticed within half a millisecond (Popen.wait polls more coarsely)."""
        deadline = time.monotonic() + timeout
        while self.proc.poll() is None:
            if time.monotonic() > deadline:
                raise RuntimeError(f"{self.label} still running {timeout} s after Escape")
            time.sleep(0.0005)
        return self.proc.returncode

    def stop(self, timeout=30):
        """SIGTERM (SDL turns it into a quit request); the exit status."""
        if self.proc is None or self.proc.poll() is not None:
            return self.proc.returncode if self.proc else None
        self.proc.send_signal(signal.SIGTERM)
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            return self.proc.wait()


def wait_for_window(dpy, program, limit_s):
    deadline = time.monotonic() + limit_s
    while time.monotonic() < deadline:
        pid = None if program.wine_prefix else program.proc.pid
        win = find_window(dpy, program.title, pid)
        if win is not None:
            return client_area(win)
        if program.proc.poll() is not None:
            raise RuntimeError(f"{program.label} ended with status {program.proc.returncode}")
        time.sleep(0.005)
    raise RuntimeError(f"{program.label}: no window after {limit_s} s")


def startup_and_escape(dpy, program, shown=lattice_shown):
    """Milliseconds from exec to the lattice on screen, and from Escape to the process's exit."""
    started = time.monotonic()
    program.start()
    try:
        win = None
        while True:
            if program.proc.poll() is not None:
                raise RuntimeError(f"{program.label} ended with status {program.proc.returncode}")
            if time.monotonic() - started > WINDOW_WAIT_S:
                raise RuntimeError(f"{program.label}: no lattice after {WINDOW_WAIT_S} s")
            if win is None:
                found = find_window(dpy, program.title)
                win = client_area(found) if found is not None else None
            if win is not None and shown(dpy, win):
                break
            time.sleep(0.001)
        startup_ms = (time.monotonic() - started) * 1000
        # Into the steady state, at a random point of the frame: half a second is 30 frames, and
        # pressing at the same point of the frame every turn would bias the Escape time.
        time.sleep(0.5 + random.uniform(0, FRAME_MS / 1000))
        pressed = press_escape(dpy, win)
        status = program.wait_exit(10)
        escape_ms = (time.monotonic() - pressed) * 1000
        if status != 0:
            raise RuntimeError(f"{program.label} ended with status {status} after Escape")
        return startup_ms, escape_ms
    finally:
        program.stop()


def parse_frame_stats(text):
    match = re.search(r"frame-stats: (.*)", text)
    return dict(kv.split("=") for kv in match.group(1).split()) if match else {}


def side_by_side(dpy, programs, warmup_s, window_s, stats_program):
    """CPU share and peak RSS of each program, all running at once, and what each printed: the
    frame statistics of the stats build and of the floor, nothing at all from corvantis."""
    running = []
    try:
        for p in programs + [stats_program]:
            p.start(stderr=subprocess.DEVNULL if p.wine_prefix else subprocess.PIPE)
            running.append(p)
        for p in running:
            wait_for_window(dpy, p, WINDOW_WAIT_S)
        time.sleep(warmup_s)
        before = {p.label: cpu_ns(p.pids()) for p in programs}
        t0 = time.monotonic()
        time.sleep(window_s)
        elapsed_ns = (time.monotonic() - t0) * 1e9
        result = {}
        for p in programs:
            share = (cpu_ns(p.pids()) - before[p.label]) / elapsed_ns * 100
            result[p.label] = {"cpu": share, "rss": peak_rss_kib(p.pids()) / 1024}
    finally:
        for p in running:
            p.stop()
    for p in running:
        if p.proc.stderr is not None:
            text = p.proc.stderr.read().decode(errors="replace")
            p.proc.stderr.close()
            result.setdefault(p.label, {}).update(printed=text, stats=parse_frame_stats(text))
    return result


# ---- callgrind: instructions and allocations per steady-state frame ----

def callgrind_counts(path, frame_fn):
    """Collected instructions, calls of frame_fn and calls of the allocator in one output file."""
    names = {}
    total = frames = allocs = 0
    callee = None
    allocators = ("malloc", "calloc", "realloc", "operator new")
    with open(path, errors="replace") as f:
        for line in f:
            if line.startswith(("totals:", "summary:")):
                total = int(line.split()[1])
            elif line.startswith(("fn=", "cfn=")):
                match = re.match(r"c?fn=\((\d+)\)(?: (.*))?", line.rstrip("\n"))
                if match:
                    if match.group(2):
                        names[match.group(1)] = match.group(2)
                    name = names.get(match.group(1), "")
                else:
                    name = line.split("=", 1)[1].strip()
                callee = name if line.startswith("cfn=") else None
            elif line.startswith("calls=") and callee is not None:
                count = int(line.split("=")[1].split()[0])
                if callee.startswith(frame_fn):
                    frames += count
                if callee.startswith(allocators):
                    allocs += count
    return total, frames, allocs


def callgrind_run(dpy, program, toggle, frame_fn, seconds, workdir):
    out = os.path.join(workdir, f"{program.label}.{seconds}.out")
    wrapped = Program(program.label, ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                                      f"--toggle-collect={toggle}"] + program.argv, program.title)
    wrapped.start(stderr=subprocess.DEVNULL)
    try:
        wait_for_window(dpy, wrapped, VALGRIND_WINDOW_WAIT_S)
        time.sleep(seconds)
    finally:
        status = wrapped.stop(timeout=120)
    if status != 0:
        raise RuntimeError(f"{program.label} under callgrind ended with status {status}")
    return callgrind_counts(out, frame_fn)


def per_frame(short, long):
    frames = long[1] - short[1]
    if frames <= 0:
        return float("nan"), float("nan")
    return (long[0] - short[0]) / frames, (long[2] - short[2]) / frames


def callgrind_table(dpy, corvantis, floor, durations):
    """Per-frame instructions and allocations from differences of runs of growing length, so that
    the first frames and the shutdown cancel out; one difference per pair of runs shows whether the
    cost of a frame grows with the number run."""
    specs = [(corvantis, "MainLoop*", "FlipScreen"), (floor, "RunFrames*", "SDL_UpdateWindowSurface")]
    result = {}
    with tempfile.TemporaryDirectory() as workdir:
        for program, toggle, frame_fn in specs:
            runs = [callgrind_run(dpy, program, toggle, frame_fn, s, workdir) for s in durations]
            pairs = [per_frame(runs[i], runs[i + 1]) for i in range(len(runs) - 1)]
            result[program.label] = {"runs": runs, "pairs": pairs}
    return result


# ---- other X depths: corvantis alone on an Xvfb of each depth, on the visual SDL picks ----

DEPTHS = (8, 15, 16, 24, 30)
CLASS_NAMES = {X.StaticGray: "StaticGray", X.GrayScale: "GrayScale", X.StaticColor: "StaticColor",
               X.PseudoColor: "PseudoColor", X.TrueColor: "TrueColor", X.DirectColor: "DirectColor"}


def start_xvfb(depth):
    """An Xvfb of the given depth on a display number it picks itself; (process, DISPLAY)."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                               f"1920x1080x{depth}", "-nolisten", "tcp"], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    if not number.isdigit():
        server.kill()
        server.wait()
        raise RuntimeError(f"Xvfb did not start at depth {depth}")
    return server, ":" + number


def lattice_values_shown(dpy, win):
    """The lattice in two distinct pixel values of the window's own depth; that they are white
    and black through the colormap is the end-to-end suite's check."""
    try:
        info = dpy.display.info
        order = "little" if info.image_byte_order == X.LSBFirst else "big"
        lit, dark = set(), set()
        for y, expected in CHECK_ROWS.items():
            image = win.get_image(0, y, WIDTH, 1, X.ZPixmap, 0xFFFFFFFF)
            step = next(f.bits_per_pixel for f in info.pixmap_formats
                        if f.depth == image.depth) // 8
            for x, want in enumerate(expected):
                value = int.from_bytes(image.data[x * step:(x + 1) * step], order)
                (lit if want else dark).add(value)
        return len(lit) == 1 and len(dark) == 1 and lit != dark
    except Exception:  # not yet viewable
        return False


def visual_class(dpy, win):
    visual = win.get_attributes().visual
    return next(CLASS_NAMES[v.visual_class] for d in dpy.screen().allowed_depths
                for v in d.visuals if v.visual_id == visual)


def all_at_once(servers, warmup_s, window_s):
    """CPU share, peak RSS and window visual of corvantis on every server at the same time, so
    that the load of the moment weighs on every depth alike."""
    for dpy, program in servers.values():
        program.start()
    try:
        kinds = {depth: visual_class(dpy, wait_for_window(dpy, program, WINDOW_WAIT_S))
                 for depth, (dpy, program) in servers.items()}
        time.sleep(warmup_s)
        before = {depth: cpu_ns(program.pids()) for depth, (_, program) in servers.items()}
        t0 = time.monotonic()
        time.sleep(window_s)
        elapsed_ns = (time.monotonic() - t0) * 1e9
        return {depth: ((cpu_ns(program.pids()) - before[depth]) / elapsed_ns * 100,
                        peak_rss_kib(program.pids()) / 1024, kinds[depth])
                for depth, (_, program) in servers.items()}
    finally:
        for _, program in servers.values():
            program.stop()


def depth_table(corvantis_path, title, rounds, window_s):
    started = [start_xvfb(depth) for depth in DEPTHS]
    try:
        servers = {depth: (xdisplay.Display(name),
                           Program(f"corvantis at depth {depth}", [corvantis_path], title,
                                   env={"DISPLAY": name}))
                   for depth, (_, name) in zip(DEPTHS, started)}
        ups = {depth: [] for depth in DEPTHS}
        for _ in range(max(rounds, 1) * 2 - 1):  # one program at a time, taking turns
            for depth, (dpy, program) in servers.items():
                ups[depth].append(startup_and_escape(dpy, program, lattice_values_shown)[0])
        runs = [all_at_once(servers, 3, window_s) for _ in range(rounds)]
        for dpy, _ in servers.values():
            dpy.close()
    finally:
        for server, _ in started:
            server.terminate()
            server.wait()
    base = statistics.median(r[24][0] for r in runs)
    print()
    print("Other X depths: corvantis on an Xvfb of each depth, on the visual SDL picks there, all")
    print("at once for CPU and RSS")
    print(f"{'depth':>5} {'visual':<12} {'CPU %':>6} {'x d24':>6} {'peak RSS MiB':>12} "
          f"{'start-up ms':>11}  goal: CPU <= 1.2x depth 24's")
    for depth in DEPTHS:
        cpus = [r[depth][0] for r in runs]
        cpu, rss = statistics.median(cpus), statistics.median(r[depth][1] for r in runs)
        times = ratio(cpu, base)
        met = verdict(times is not None and times <= 1.2)
        print(f"{depth:>5} {runs[0][depth][2]:<12} {fmt(cpu, 2):>6} {fmt(times, 2):>6} "
              f"{fmt(rss):>12} {fmt(statistics.median(ups[depth])):>11}  {met} "
              f"(rounds {', '.join(f'{c:.2f}' for c in cpus)})")


# ---- the table ----

def fmt(value, digits=1):
    return "n/a" if value is None or value != value else f"{value:.{digits}f}"


def ratio(a, b):
    return None if a is None or b is None or b == 0 else a / b


def verdict(ok):
    return "yes" if ok else "NO"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--corvantis", required=True)
    parser.add_argument("--stats", required=True, help="corvantis built with CORVANTIS_FRAME_STATS")
    parser.add_argument("--floor", required=True)
    parser.add_argument("--wine-exe", help="the Windows build, run under Wine")
    parser.add_argument("--wine-prefix")
    parser.add_argument("--wine-loader", default="wine", help="wine, or wine64 for a 64-bit .exe")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--window", type=float, default=20, help="seconds of CPU sampling")
    parser.add_argument("--long", action="store_true", help="a 10-minute frame-interval run")
    parser.add_argument("--depths", action="store_true",
                        help="adds corvantis alone on Xvfb servers of depths 8 to 30")
    args = parser.parse_args()

    title = "Corvantis\u3000ver0.01"
    corvantis = Program("corvantis", [args.corvantis], title)
    floor = Program("floor", [args.floor], "floor")
    stats = Program("corvantis-stats", [args.stats], title)
    wine = None
    if args.wine_exe:
        wine = Program("wine", [args.wine_loader, args.wine_exe], title,
                       env={"WINEPREFIX": args.wine_prefix, "WINEDEBUG": "-all",
                            "WINEDLLOVERRIDES": "mscoree=;mshtml="},
                       wine_prefix=args.wine_prefix)
    dpy = xdisplay.Display()

    # Start-up and Escape: one program at a time, taking turns.
    timings = {p.label: [] for p in (corvantis, floor, wine) if p}
    for _ in range(max(args.rounds, 1) * 2 - 1):
        for p in (corvantis, floor, wine):
            if p:
                timings[p.label].append(startup_and_escape(dpy, p))

    # CPU and memory side by side, with the stats build beside them for the frame intervals. For
    # the long run the stats build and the floor run with nothing else of ours.
    rounds = [side_by_side(dpy, [corvantis, floor] + ([wine] if wine else []), 3, args.window,
                           stats) for _ in range(args.rounds)]
    long_run = side_by_side(dpy, [floor], 3, 600, stats) if args.long else None
    grind = callgrind_table(dpy, corvantis, floor, (2, 4, 8))
    dpy.close()

    def med(label, key):
        values = [r[label][key] for r in rounds if key in r.get(label, {})]
        return statistics.median(values) if values else None

    def med_stat(label, key):
        values = [float(r[label]["stats"][key]) for r in rounds if r.get(label, {}).get("stats")]
        return statistics.median(values) if values else None

    def med_timing(label, index):
        values = [t[index] for t in timings.get(label, [])]
        return statistics.median(values) if values else None

    def lost_per_1000(run, label):
        st = run.get(label, {}).get("stats", {})
        return 1000 * int(st["lost"]) / max(int(st["expected"]), 1) if st else None

    c_cpu, f_cpu = med("corvantis", "cpu"), med("floor", "cpu")
    c_rss, f_rss = med("corvantis", "rss"), med("floor", "rss")
    c_up, f_up = med_timing("corvantis", 0), med_timing("floor", 0)
    c_esc, f_esc = med_timing("corvantis", 1), med_timing("floor", 1)
    c_mid, f_mid = med_stat("corvantis-stats", "median_ms"), med_stat("floor", "median_ms")
    c_p99, f_p99 = med_stat("corvantis-stats", "p99_ms"), med_stat("floor", "p99_ms")
    c_ins, c_alloc = grind["corvantis"]["pairs"][-1]
    f_ins, f_alloc = grind["floor"]["pairs"][-1]
    c_ins_early = grind["corvantis"]["pairs"][0][0]
    escape_limit = FRAME_MS + 20
    printed = max(len(r["corvantis"].get("printed", "")) for r in rounds)

    def ok(value, test):
        return value is not None and value == value and test(value)

    rows = [
        ("CPU, % of a core", fmt(c_cpu, 2), fmt(f_cpu, 2), ratio(c_cpu, f_cpu),
         "<= 1% and <= 0.5x", ok(c_cpu, lambda v: v <= 1 and ratio(c_cpu, f_cpu) <= 0.5)),
        ("peak RSS, MiB", fmt(c_rss), fmt(f_rss), ratio(c_rss, f_rss), "<= 1.1x",
         ok(ratio(c_rss, f_rss), lambda v: v <= 1.1)),
        ("start-up to lattice, ms", fmt(c_up), fmt(f_up), ratio(c_up, f_up), "<= 1.1x",
         ok(ratio(c_up, f_up), lambda v: v <= 1.1)),
        ("Escape to exit, ms", fmt(c_esc), fmt(f_esc), ratio(c_esc, f_esc),
         f"<= {escape_limit:.1f} ms", ok(c_esc, lambda v: v <= escape_limit)),
        ("instructions per frame", fmt(c_ins, 0), fmt(f_ins, 0), ratio(c_ins, f_ins), "<= 0.1x",
         ok(ratio(c_ins, f_ins), lambda v: v <= 0.1)),
        ("allocations per frame", fmt(c_alloc, 3), fmt(f_alloc, 3), None, "0",
         ok(c_alloc, lambda v: v == 0)),
        ("frame interval median, ms", fmt(c_mid, 3), fmt(f_mid, 3), None,
         f"{FRAME_MS:.3f} +- 0.2", ok(c_mid, lambda v: abs(v - FRAME_MS) <= 0.2)),
        ("frame interval p99, ms", fmt(c_p99, 3), fmt(f_p99, 3), ratio(c_p99, f_p99), "<= 18",
         ok(c_p99, lambda v: v <= 18)),
        ("bytes printed to stderr", str(printed), "", None, "0", printed == 0),
    ]
    if long_run:
        c_lost, f_lost = lost_per_1000(long_run, "corvantis-stats"), lost_per_1000(long_run, "floor")
        rows.append(("frames lost per 1000, 10 min", fmt(c_lost, 3), fmt(f_lost, 3), None, "<= 1",
                     ok(c_lost, lambda v: v <= 1)))
    print()
    print(f"{'measure':<29} {'corvantis':>10} {'floor':>10} {'ratio':>6}  {'goal':<18} met")
    for name, c, f, r, goal, met in rows:
        print(f"{name:<29} {c:>10} {f:>10} {fmt(r, 2):>6}  {goal:<18} {verdict(met)}")

    print()
    print("Frame intervals (corvantis: its CORVANTIS_FRAME_STATS build, beside the others):")
    for i, r in enumerate(rounds + ([long_run] if long_run else [])):
        name = f"round {i + 1}" if i < len(rounds) else "10 minutes"
        for label in ("corvantis-stats", "floor"):
            st = r.get(label, {}).get("stats", {})
            print(f"  {name} {label}: {' '.join(f'{k}={v}' for k, v in st.items())}")

    print()
    print("Callgrind, per frame between runs of 2, 4 and 8 s (flat cost: both pairs equal):")
    for label in ("corvantis", "floor"):
        runs, pairs = grind[label]["runs"], grind[label]["pairs"]
        print(f"  {label}: frames {[r[1] for r in runs]}, instructions 2->4 s "
              f"{fmt(pairs[0][0], 0)}, 4->8 s {fmt(pairs[1][0], 0)}, allocations 2->4 s "
              f"{fmt(pairs[0][1], 3)}, 4->8 s {fmt(pairs[1][1], 3)}")
    flat = ok(c_ins, lambda v: abs(c_ins_early - v) <= 0.01 * v)
    print(f"  corvantis's cost per frame flat within 1%: {verdict(flat)}")

    print()
    print("Start-up and Escape turns, ms:")
    for label, values in timings.items():
        print(f"  {label}: " + ", ".join(f"({a:.1f}, {b:.1f})" for a, b in values))
    print("CPU and RSS rounds:")
    for i, r in enumerate(rounds):
        print(f"  round {i + 1}: " + ", ".join(
            f"{k} {v['cpu']:.2f}% {v['rss']:.1f} MiB" for k, v in r.items() if "cpu" in v))
    if wine:
        w_cpu, w_rss, w_up = med("wine", "cpu"), med("wine", "rss"), med_timing("wine", 0)
        print()
        print(f"Windows build under Wine (every process of its prefix, no goal): CPU "
              f"{fmt(w_cpu, 2)}% ({fmt(ratio(w_cpu, f_cpu), 2)}x floor), peak RSS {fmt(w_rss)} "
              f"MiB ({fmt(ratio(w_rss, f_rss), 2)}x), start-up {fmt(w_up)} ms "
              f"({fmt(ratio(w_up, f_up), 2)}x), Escape {fmt(med_timing('wine', 1))} ms")
    if args.depths:
        depth_table(args.corvantis, title, args.rounds, args.window)
    return 0


if __name__ == "__main__":
    sys.exit(main())
