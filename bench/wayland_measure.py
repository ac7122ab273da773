#!/usr/bin/python3
"""Measures corvantis on Wayland (a headless sway of its own, with no X server in the program's
environment) beside the X11 path on the X display in $DISPLAY, in the same run, and prints the
Wayland rows with their ratios to X11.

Called by bench/run.sh after bench/measure.py. Uses the end-to-end suite's sway harness
(tests/e2e/wlharness.py), so as root the compositor and the program run as corvantis-test.
"""
import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

import measure as m  # noqa: E402
import wlharness as w  # noqa: E402
import xharness as h  # noqa: E402

TITLE = "Corvantis\u3000ver0.01"


def x11_program(path):
    env = {"WAYLAND_DISPLAY": "", "WAYLAND_SOCKET": ""}  # the X11 path, as on an X-only desktop
    return m.Program("x11", [path], TITLE, env=env)


def wayland_program(session, path):
    command = session.as_user([os.path.join(session.workdir, os.path.basename(path))])
    program = m.Program("wayland", command, TITLE)
    program.env = dict(session.env)  # no DISPLAY: Wayland alone
    return program


def x11_startup_ms(dpy, program):
    started = time.monotonic()
    program.start()
    try:
        while True:
            if time.monotonic() - started > m.WINDOW_WAIT_S:
                raise RuntimeError("x11: no lattice in time")
            found = m.find_window(dpy, TITLE)
            if found is not None and m.lattice_shown(dpy, m.client_area(found)):
                return (time.monotonic() - started) * 1000
            time.sleep(0.001)
    finally:
        program.stop()


def wayland_startup_ms(session, program):
    """From exec to grim seeing the lattice's corner lit (a whole frame comes in one commit); each
    grim capture takes a few milliseconds, which bounds the resolution."""
    started = time.monotonic()
    program.start()
    try:
        while True:
            if time.monotonic() - started > m.WINDOW_WAIT_S:
                raise RuntimeError(f"wayland: no lattice in time (status {program.proc.poll()})")
            # Asked again each turn: a new window moves once sway has placed it.
            shown = [v for v in w.views(session) if v.get("app_id") == w.APP_ID]
            if shown and w.capture(session, *w.client_origin(shown[0]), 1, 1) == [h.WHITE]:
                return (time.monotonic() - started) * 1000
    finally:
        program.stop()


def side_by_side(dpy, session, programs, warmup_s, window_s):
    for p in programs:
        p.start()
    try:
        m.wait_for_window(dpy, programs[0], m.WINDOW_WAIT_S)
        time.sleep(warmup_s)
        before = {p.label: m.cpu_ns(p.pids()) for p in programs}
        t0 = time.monotonic()
        time.sleep(window_s)
        elapsed_ns = (time.monotonic() - t0) * 1e9
        return {p.label: {"cpu": (m.cpu_ns(p.pids()) - before[p.label]) / elapsed_ns * 100,
                          "rss": m.peak_rss_kib(p.pids()) / 1024,
                          "running": p.proc.poll() is None} for p in programs}
    finally:
        for p in programs:
            p.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--corvantis", required=True)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--window", type=float, default=20, help="seconds of CPU sampling")
    args = parser.parse_args()
    dpy = m.xdisplay.Display()
    with w.sway(args.corvantis) as session:
        x11, wayland = x11_program(args.corvantis), wayland_program(session, args.corvantis)
        ups = {"x11": [], "wayland": []}
        for _ in range(max(args.rounds, 1) * 2 - 1):
            ups["x11"].append(x11_startup_ms(dpy, x11))
            ups["wayland"].append(wayland_startup_ms(session, wayland))
        rounds = [side_by_side(dpy, session, [x11, wayland], 3, args.window)
                  for _ in range(args.rounds)]
    dpy.close()
    for r in rounds:
        if not r["wayland"]["running"]:
            raise RuntimeError("the Wayland program ended during a round")

    def med(label, key):
        return statistics.median(r[label][key] for r in rounds)

    w_cpu, x_cpu = med("wayland", "cpu"), med("x11", "cpu")
    w_rss, x_rss = med("wayland", "rss"), med("x11", "rss")
    w_up, x_up = statistics.median(ups["wayland"]), statistics.median(ups["x11"])
    rows = [("CPU, % of a core", m.fmt(w_cpu, 2), m.fmt(x_cpu, 2), m.ratio(w_cpu, x_cpu),
             "<= 1.5x", m.ratio(w_cpu, x_cpu) <= 1.5),
            ("peak RSS, MiB", m.fmt(w_rss), m.fmt(x_rss), m.ratio(w_rss, x_rss), "<= 1.3x",
             m.ratio(w_rss, x_rss) <= 1.3),
            ("start-up to lattice, ms", m.fmt(w_up), m.fmt(x_up), m.ratio(w_up, x_up), "none",
             True)]
    print()
    print(f"{'measure':<29} {'wayland':>10} {'x11':>10} {'ratio':>6}  {'goal':<18} met")
    for name, a, b, r, goal, met in rows:
        print(f"{name:<29} {a:>10} {b:>10} {m.fmt(r, 2):>6}  {goal:<18} {m.verdict(met)}")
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
