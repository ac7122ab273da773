#!/usr/bin/python3
"""Measures corvantis against the floor program on the X display in $DISPLAY and prints one table.

Called by bench/run.sh, which builds the programs, starts the Xvfb and puts the end-to-end suite's
harness (tests/e2e) on PYTHONPATH. Needs Debian's python3-xlib (so /usr/bin/python3) and valgrind.
Every process it starts, it stops.
"""
import argparse
import functools
import statistics
import sys

from Xlib import display as xdisplay

import harness as h
import xwindows
from callgrind import callgrind_table
from depths import depth_table
from processes import Measured
from side_by_side import side_by_side
from startup import FRAME_S, WINDOW_WAIT_S, startup_and_escape
from table import fmt, print_table, ratio, verdict

FRAME_MS = FRAME_S * 1000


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

    title = h.TITLE
    corvantis = Measured("corvantis", [args.corvantis], title)
    floor = Measured("floor", [args.floor], "floor")
    stats = Measured("corvantis-stats", [args.stats], title)
    wine = None
    if args.wine_exe:
        wine = Measured("wine", [args.wine_loader, args.wine_exe], title,
                        env_changes={"WINEPREFIX": args.wine_prefix, "WINEDEBUG": "-all",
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
    shown = functools.partial(xwindows.wait_for_window, dpy, limit_s=WINDOW_WAIT_S)
    rounds = [side_by_side([corvantis, floor] + ([wine] if wine else []), 3, args.window, shown,
                           beside=[stats]) for _ in range(args.rounds)]
    long_run = side_by_side([floor], 3, 600, shown, beside=[stats]) if args.long else None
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
        c_lost = lost_per_1000(long_run, "corvantis-stats")
        f_lost = lost_per_1000(long_run, "floor")
        rows.append(("frames lost per 1000, 10 min", fmt(c_lost, 3), fmt(f_lost, 3), None, "<= 1",
                     ok(c_lost, lambda v: v <= 1)))
    print_table("corvantis", "floor", rows)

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
