# The programs the bench measures, each started as the end-to-end suite starts the program it
# tests (harness.Program), and what /proc says of them: CPU time and peak memory, every process of
# a Wine prefix counted with the program.
import glob
import os
import re
import time

import harness as h

EXIT_PAUSE_S = 0.0005  # how closely a measured end is noticed


class Measured:
    """One program under measure: its label, command, environment (the bench's with
    `env_changes`, or `env`) and window title. Each start runs it anew as a harness.Program,
    `run`; once stopped, what it printed on stderr is in `printed`."""

    def __init__(self, label, argv, title, env_changes=None, env=None, wine_prefix=None):
        self.label, self.argv, self.title = label, argv, title
        self.env = h.changed_env(os.environ if env is None else env, **(env_changes or {}))
        self.wine_prefix = wine_prefix
        self.run, self.printed = None, ""

    def start(self):
        self.run = h.Program(self.argv, self.env)
        return self.run

    def pids(self):
        if self.wine_prefix:
            return prefix_pids(self.wine_prefix)
        return [self.run.process.pid]

    def wait_exit(self, seconds):
        """The exit status, noticed within half a millisecond."""
        return self.run.wait_exit(seconds, pause=EXIT_PAUSE_S)

    def stop(self, seconds=30):
        """SIGTERM (the program's quit request) unless it has ended; the exit status."""
        if self.run is None:
            return None
        status = h.stop(self.run.process, seconds)
        self.printed = self.run.stderr()
        self.run.close()
        self.run = None
        return status


def x11_program(label, argv, title=h.TITLE):
    """A program on the X11 path, as on an X-only desktop."""
    return Measured(label, argv, title, env_changes={"WAYLAND_DISPLAY": "", "WAYLAND_SOCKET": ""})


def wayland_program(session, label, argv, title=h.TITLE):
    """A program in a sway session as its test user, with no DISPLAY: Wayland alone."""
    return Measured(label, session.as_user(argv), title, env=session.env)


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
                  "rss": peak_rss_kib(p.pids()) / 1024, "running": p.run.running()}
            for key, p in programs.items()}
