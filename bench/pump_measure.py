#!/usr/bin/python3
"""Measures what corvantis's message pump costs against the limit loop (bench/limit_loop.cpp: one
absolute sleep and one read of the display connection a frame), on X11 (the X display in $DISPLAY)
and on Wayland (a headless sway of its own), in the same run, and prints one table:

- system calls a steady frame: strace -c over a few seconds, divided by the frames in them (the
  clock_nanosleep calls, one a frame in each program);
- CPU at 60 Hz: every program running at once, CPU from /proc over the same window, rounds,
  median, corvantis against the limit loop on the same window system;
- wake-ups a second while the window is hidden: corvantis's context switches (every thread, from
  /proc) while its X window is unmapped and while its Wayland window is on a workspace not shown.

Called by bench/run.sh with the end-to-end suite's harness on PYTHONPATH.
"""
import argparse
import glob
import re
import statistics
import subprocess
import sys
import time

from Xlib import display as xdisplay

import wlharness as w
import xwindows
from processes import Measured, sample_usage, wayland_program, x11_program
from startup import WINDOW_WAIT_S
from table import fmt, print_table, ratio

CALLS_GOAL, CPU_GOAL, HIDDEN_WAKEUPS_GOAL = 3, 1.5, 0
STRACE_S = 5
HIDDEN_SETTLE_S, HIDDEN_S = 1, 10
STRACE_LINE = re.compile(r"^\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?(\w+)\s*$")


def calls_per_frame(pid, seconds=STRACE_S):
    """strace -c attached for `seconds`: (calls a frame, {call: count}), frames being the
    clock_nanosleep calls."""
    result = subprocess.run(["timeout", "-s", "INT", str(seconds), "strace", "-c", "-f", "-p",
                             str(pid)], capture_output=True, text=True, check=False)
    counts = {}
    for line in result.stderr.splitlines():
        match = STRACE_LINE.match(line)
        if match and match.group(2) != "total":
            counts[match.group(2)] = int(match.group(1))
    frames = counts.get("clock_nanosleep", 0)
    return (sum(counts.values()) / frames if frames else None), counts


def context_switches(pid):
    total = 0
    for path in glob.glob(f"/proc/{pid}/task/*/status"):
        with open(path) as f:
            total += sum(int(line.split()[1]) for line in f if "ctxt_switches" in line)
    return total


def wakeups_per_second(programs, seconds=HIDDEN_S):
    """Context switches a second of each program, over the same `seconds`."""
    before = {label: context_switches(p.run.process.pid) for label, p in programs.items()}
    time.sleep(seconds)
    return {label: (context_switches(p.run.process.pid) - before[label]) / seconds
            for label, p in programs.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--corvantis", required=True)
    parser.add_argument("--limit-loop", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--window", type=float, default=20, help="seconds of CPU sampling")
    args = parser.parse_args()
    dpy = xdisplay.Display()
    with w.sway(args.corvantis) as session:
        limit_copy = session.copy_in(args.limit_loop)
        programs = {
            "corvantis-x11": x11_program("corvantis-x11", [args.corvantis]),
            "limit-x11": Measured("limit-x11", [args.limit_loop, "x11"], ""),
            "floor-x11": Measured("floor-x11", [args.floor], "floor"),
            "corvantis-wayland": wayland_program(session, "corvantis-wayland", [session.program]),
            "limit-wayland": wayland_program(session, "limit-wayland", [limit_copy, "wayland"]),
        }
        for p in programs.values():
            p.start()
        try:
            x11_window = xwindows.wait_for_window(dpy, programs["corvantis-x11"], WINDOW_WAIT_S)
            xwindows.wait_for_window(dpy, programs["floor-x11"], WINDOW_WAIT_S)
            w.wait_for_view(session, programs["corvantis-wayland"].run, WINDOW_WAIT_S,
                            focused=False)
            time.sleep(3)
            calls = {label: calls_per_frame(p.run.process.pid) for label, p in programs.items()}
            rounds = [sample_usage(programs, 0 if i else 3, args.window)
                      for i in range(args.rounds)]
            # Hidden: the X window unmapped (there is no window manager to minimise it), the
            # Wayland window left on workspace 1 while the output shows workspace 2.
            x11_window.unmap()
            dpy.sync()
            session.run("swaymsg", "workspace", "2")
            time.sleep(HIDDEN_SETTLE_S)
            hidden = wakeups_per_second({label: p for label, p in programs.items()
                                         if not label.startswith("floor")})
            running = {label: p.run.running() for label, p in programs.items()}
        finally:
            for p in programs.values():
                p.stop()
    dpy.close()
    stopped = [label for label, alive in running.items() if not alive]
    if stopped:
        raise RuntimeError(f"ended during the measure: {stopped}")

    def cpu(label):
        return statistics.median(r[label]["cpu"] for r in rounds)

    rows = []
    for system in ("x11", "wayland"):
        c_calls, l_calls = calls[f"corvantis-{system}"][0], calls[f"limit-{system}"][0]
        c_cpu, l_cpu = cpu(f"corvantis-{system}"), cpu(f"limit-{system}")
        rows += [(f"system calls a frame, {system}", fmt(c_calls, 2), fmt(l_calls, 2),
                  ratio(c_calls, l_calls), f"<= {CALLS_GOAL}",
                  c_calls is not None and c_calls <= CALLS_GOAL),
                 (f"CPU, % of a core, {system}", fmt(c_cpu, 3), fmt(l_cpu, 3), ratio(c_cpu, l_cpu),
                  f"<= {CPU_GOAL}x", ratio(c_cpu, l_cpu) <= CPU_GOAL)]
    for system in ("x11", "wayland"):
        wakeups, limit = hidden[f"corvantis-{system}"], hidden[f"limit-{system}"]
        rows.append((f"wake-ups/s hidden, {system}", fmt(wakeups, 1), fmt(limit, 1), None,
                     f"{HIDDEN_WAKEUPS_GOAL}", wakeups <= HIDDEN_WAKEUPS_GOAL))
    print_table("corvantis", "limit", rows)
    print()
    print(f"System calls over {STRACE_S} s of steady frames (strace -c -f):")
    for label, (per_frame, counts) in calls.items():
        listed = ", ".join(f"{name} {count}" for name, count in sorted(counts.items()))
        print(f"  {label}: {fmt(per_frame, 2)} a frame ({listed})")
    print("CPU rounds, % of a core (all five at once):")
    for i, r in enumerate(rounds):
        print(f"  round {i + 1}: " + ", ".join(f"{k} {v['cpu']:.3f}" for k, v in r.items()))
    print(f"Context switches a second over {HIDDEN_S} s with corvantis's windows hidden (the limit "
          "loop has none to hide): " + ", ".join(
              f"{label} {fmt(value, 1)}" for label, value in hidden.items()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
