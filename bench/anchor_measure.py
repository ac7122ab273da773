#!/usr/bin/python3
"""Measures corvantis against the plain programs that show the same lattice with nothing else
(bench/xlib_lattice.cpp on X11, bench/wayland_lattice.cpp on Wayland) in one run: peak RSS with
both running side by side, and exec to the first lattice on screen, turn about. X11 is the X
display in $DISPLAY; Wayland a headless sway of its own, its programs run as its test user.

Called by bench/run.sh with the end-to-end suite's harness on PYTHONPATH.
"""
import argparse
import functools
import statistics
import sys
import time

from Xlib import X
from Xlib import display as xdisplay

import harness as h
import wlharness as w
import xwindows
from processes import wayland_program, x11_program
from side_by_side import side_by_side
from startup import WINDOW_WAIT_S
from table import fmt, print_table, ratio

RSS_GOAL, STARTUP_GOAL = 1.5, 1.1  # corvantis's figure against the anchor's
ANCHOR_NAME = {"xlib": "xlib-lattice", "wayland": "wayland-lattice"}
POLL_S = 0.0005  # between two looks at the screen


def startup_ms(program, lattice_seen):
    """From exec to the time `lattice_seen()` gives (None until it sees the lattice); the program
    stopped again."""
    started = time.monotonic()
    run = program.start()
    try:
        while (seen := lattice_seen()) is None:
            if not run.running() or time.monotonic() - started > WINDOW_WAIT_S:
                raise RuntimeError(f"{program.label}: no lattice (status {run.process.poll()})")
            time.sleep(POLL_S)
        return (seen - started) * 1000
    finally:
        program.stop()


def x11_lattice_seen(dpy, title):
    """A look at the screen for the window's lattice, as cheap as each step allows so that it can
    be repeated often: until the window is mapped, a look for it by its title; then one pixel of
    the lattice (its top-left corner) read from the screen until it lights, and the time of that
    read kept; then the whole lattice checked. Both programs put the whole frame in one XPutImage,
    which the server carries out at once, so the corner lit is the frame shown. Reading the
    lattice's rows at each look took a millisecond and more, which both figures took on too."""
    root = dpy.screen().root
    window = {}

    def look():
        if not window:
            found = xwindows.find_window(dpy, title)
            if found is None:
                return None
            area = xwindows.client_area(found)
            try:
                origin = area.translate_coords(root, 0, 0)
            except Exception:  # gone again
                return None
            window.update(area=area, x=-origin.x, y=-origin.y)
        try:
            corner = root.get_image(window["x"], window["y"], 1, 1, X.ZPixmap, 0xFFFFFFFF).data
        except Exception:  # not viewable yet
            return None
        seen = time.monotonic()
        lit = int.from_bytes(corner[:3], "little") == h.WHITE
        return seen if lit and xwindows.lattice_shown(dpy, window["area"]) else None

    return look


def at_once(shown):
    """`shown()` as a look that gives the time it returned true."""
    return lambda: time.monotonic() if shown() else None


def wayland_view(session, app_id):
    shown = [v for v in w.views(session) if v.get("app_id") == app_id]
    return shown[0] if shown else None


def wayland_corner_lit(session, app_id):
    """The lattice's corner lit, as grim sees it (a whole frame comes in one commit). In a window
    larger than the picture it is centred: by corvantis itself, and by sway for the anchor's
    smaller buffer."""
    view = wayland_view(session, app_id)
    if view is None:
        return False
    x, y = w.client_origin(view)
    size = view["window_rect"]
    corner = (x + max(0, (size["width"] - h.WIDTH) // 2),
              y + max(0, (size["height"] - h.HEIGHT) // 2))
    return w.capture(session, *corner, 1, 1) == [h.WHITE]


def wait_shown(dpy, session, app_ids, program):
    if program.env.get("DISPLAY"):
        # By its title alone: the Xlib anchor sets no _NET_WM_PID.
        h.wait_until(lambda: xwindows.find_window(dpy, program.title), program.label,
                     WINDOW_WAIT_S)
    else:
        h.wait_until(lambda: wayland_view(session, app_ids[program.label]), program.label,
                     WINDOW_WAIT_S)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--corvantis", required=True)
    parser.add_argument("--xlib-lattice", required=True)
    parser.add_argument("--wayland-lattice", required=True)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--window", type=float, default=5, help="seconds beside each other")
    args = parser.parse_args()
    dpy = xdisplay.Display()
    with w.sway(args.corvantis) as session:
        programs = {
            "corvantis-x11": x11_program("corvantis-x11", [args.corvantis]),
            "xlib": x11_program("xlib", [args.xlib_lattice], ANCHOR_NAME["xlib"]),
            "corvantis-wayland": wayland_program(session, "corvantis-wayland", [session.program]),
            "wayland": wayland_program(session, "wayland",
                                       [session.copy_in(args.wayland_lattice)]),
        }
        app_ids = {"corvantis-wayland": w.APP_ID, "wayland": ANCHOR_NAME["wayland"]}
        # Each start gets a look of its own (the X11 look keeps the window it found).
        seen = {
            "corvantis-x11": lambda: x11_lattice_seen(dpy, h.TITLE),
            "xlib": lambda: x11_lattice_seen(dpy, ANCHOR_NAME["xlib"]),
            "corvantis-wayland": lambda: at_once(lambda: wayland_corner_lit(session, w.APP_ID)),
            "wayland": lambda: at_once(lambda: wayland_corner_lit(session,
                                                                  ANCHOR_NAME["wayland"])),
        }
        ups = {label: [] for label in programs}
        for _ in range(max(args.rounds, 1) * 2 - 1):
            for label, program in programs.items():
                ups[label].append(startup_ms(program, seen[label]()))
        waiting = functools.partial(wait_shown, dpy, session, app_ids)
        rounds = [side_by_side(list(programs.values()), 1, args.window, waiting)
                  for _ in range(args.rounds)]
    dpy.close()

    def med_rss(label):
        return statistics.median(r[label]["rss"] for r in rounds)

    rows = []
    for system, ours, anchor in (("X11", "corvantis-x11", "xlib"),
                                 ("Wayland", "corvantis-wayland", "wayland")):
        c_rss, a_rss = med_rss(ours), med_rss(anchor)
        c_up, a_up = statistics.median(ups[ours]), statistics.median(ups[anchor])
        rows.append((f"{system} peak RSS, MiB", fmt(c_rss), fmt(a_rss), ratio(c_rss, a_rss),
                     f"<= {RSS_GOAL}x", ratio(c_rss, a_rss) <= RSS_GOAL))
        rows.append((f"{system} exec to lattice, ms", fmt(c_up), fmt(a_up), ratio(c_up, a_up),
                     f"<= {STARTUP_GOAL}x" if system == "X11" else "none",
                     system != "X11" or ratio(c_up, a_up) <= STARTUP_GOAL))
    print_table("corvantis", "anchor", rows)
    print()
    print("Start-up turns, ms:")
    for label, values in ups.items():
        print(f"  {label}: " + ", ".join(f"{v:.1f}" for v in values))
    print("Peak RSS rounds, MiB:")
    for i, r in enumerate(rounds):
        print(f"  round {i + 1}: " + ", ".join(f"{k} {v['rss']:.1f}" for k, v in r.items()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
