#!/usr/bin/python3
"""Measures corvantis on Wayland (a headless sway of its own, with no X server in the program's
environment) beside the X11 path on the X display in $DISPLAY, in the same run, and prints the
Wayland rows with their ratios to X11.

Called by bench/run.sh after bench/measure.py, with the end-to-end suite's harness on PYTHONPATH:
its sway (wlharness.py) runs the compositor and the program as corvantis-test when root.
"""
import argparse
import functools
import statistics
import sys
import time

from Xlib import display as xdisplay

import harness as h
import wlharness as w
import xwindows
from processes import wayland_program, x11_program
from side_by_side import side_by_side
from startup import WINDOW_WAIT_S
from table import fmt, print_table, ratio

RSS_GOAL, CPU_GOAL = 1.3, 1.5  # Wayland's figure against X11's


def startup_ms(program, lattice_shown, what):
    """From exec to `lattice_shown()`; the program stopped again."""
    started = time.monotonic()
    run = program.start()
    try:
        while not lattice_shown():
            if time.monotonic() - started > WINDOW_WAIT_S:
                raise RuntimeError(f"{what}: no lattice in time (status {run.process.poll()})")
            time.sleep(0.001)
        return (time.monotonic() - started) * 1000
    finally:
        program.stop()


def x11_lattice_shown(dpy):
    found = xwindows.find_window(dpy, h.TITLE)
    return found is not None and xwindows.lattice_shown(dpy, xwindows.client_area(found))


def wayland_corner_lit(session):
    """The lattice's corner lit, as grim sees it (a whole frame comes in one commit); each grim
    capture takes a few milliseconds, which bounds the resolution. The window is asked for again
    each turn: a new window moves once sway has placed it."""
    shown = [v for v in w.views(session) if v.get("app_id") == w.APP_ID]
    return bool(shown) and w.capture(session, *w.client_origin(shown[0]), 1, 1) == [h.WHITE]


def wait_shown(dpy, session, program):
    """Until the program's window is shown: on the X display, or in sway for one with no
    DISPLAY."""
    if program.env.get("DISPLAY"):
        xwindows.wait_for_window(dpy, program, WINDOW_WAIT_S)
    else:
        w.wait_for_view(session, program.run, WINDOW_WAIT_S, focused=False)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--corvantis", required=True)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--window", type=float, default=20, help="seconds of CPU sampling")
    args = parser.parse_args()
    dpy = xdisplay.Display()
    with w.sway(args.corvantis) as session:
        x11 = x11_program("x11", [args.corvantis])
        wayland = wayland_program(session, "wayland", [session.program])
        ups = {"x11": [], "wayland": []}
        for _ in range(max(args.rounds, 1) * 2 - 1):
            ups["x11"].append(startup_ms(x11, lambda: x11_lattice_shown(dpy), "x11"))
            ups["wayland"].append(
                startup_ms(wayland, lambda: wayland_corner_lit(session), "wayland"))
        shown = functools.partial(wait_shown, dpy, session)
        rounds = [side_by_side([x11, wayland], 3, args.window, shown) for _ in range(args.rounds)]
    dpy.close()
    for r in rounds:
        if not r["wayland"]["running"]:
            raise RuntimeError("the Wayland program ended during a round")

    def med(label, key):
        return statistics.median(r[label][key] for r in rounds)

    w_cpu, x_cpu = med("wayland", "cpu"), med("x11", "cpu")
    w_rss, x_rss = med("wayland", "rss"), med("x11", "rss")
    w_up, x_up = statistics.median(ups["wayland"]), statistics.median(ups["x11"])
    rows = [("CPU, % of a core", fmt(w_cpu, 2), fmt(x_cpu, 2), ratio(w_cpu, x_cpu),
             f"<= {CPU_GOAL}x", ratio(w_cpu, x_cpu) <= CPU_GOAL),
            ("peak RSS, MiB", fmt(w_rss), fmt(x_rss), ratio(w_rss, x_rss), f"<= {RSS_GOAL}x",
             ratio(w_rss, x_rss) <= RSS_GOAL),
            ("start-up to lattice, ms", fmt(w_up), fmt(x_up), ratio(w_up, x_up), "none", True)]
    print_table("wayland", "x11", rows)
    print()
    print("Start-up turns, ms:")
    for label, values in ups.items():
        print(f"  {label}: " + ", ".join(f"{v:.1f}" for v in values))
    print("CPU and RSS rounds:")
    for i, r in enumerate(rounds):
        print(f"  round {i + 1}: " + ", ".join(
            f"{k} {v['cpu']:.2f}% {v['rss']:.1f} MiB" for k, v in r.items()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
