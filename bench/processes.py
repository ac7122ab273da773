# The programs the bench measures, started and stopped, and what /proc says of them: CPU time and
# peak memory, every process of a Wine prefix counted with the program.
import glob
import os
import re
import subprocess
import time

import harness


class Program:
    """One program under measure: how to start it, its window title, its processes."""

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
        """SIGTERM (the program's quit request); the exit status."""
        return harness.stop(self.proc, timeout) if self.proc is not None else None


def x11_program(label, argv, title=harness.TITLE):
    """A program on the X11 path, as on an X-only desktop."""
    return Program(label, argv, title, env={"WAYLAND_DISPLAY": "", "WAYLAND_SOCKET": ""})


def wayland_program(session, label, argv, title=harness.TITLE):
    """A program in a sway session as its test user, with no DISPLAY: Wayland alone."""
    program = Program(label, session.as_user(argv), title)
    program.env = dict(session.env)
    return program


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


def sample_usage(programs, warmup_s, window_s):
    """CPU share (% of a core) and peak RSS (MiB) of programs already running and shown, keyed as
    given, over the same window of time, so that the load of the moment weighs on each alike."""
    time.sleep(warmup_s)
    before = {key: cpu_ns(p.pids()) for key, p in programs.items()}
    t0 = time.monotonic()
    time.sleep(window_s)
    elapsed_ns = (time.monotonic() - t0) * 1e9
    return {key: {"cpu": (cpu_ns(p.pids()) - before[key]) / elapsed_ns * 100,
                  "rss": peak_rss_kib(p.pids()) / 1024, "running": p.proc.poll() is None}
            for key, p in programs.items()}
