# corvantis alone on an Xvfb of each depth, on the visual SDL picks there: CPU, peak RSS and
# start-up at each, beside depth 24's.
import statistics

from Xlib import X, display as xdisplay

import xvfb
import xwindows
from processes import Measured, sample_usage
from startup import WINDOW_WAIT_S, startup_and_escape
from table import fmt, ratio, verdict

DEPTHS = (8, 15, 16, 24, 30)
BASE_DEPTH = 24
SCREEN = "1920x1080x{depth}"
CLASS_NAMES = {X.StaticGray: "StaticGray", X.GrayScale: "GrayScale", X.StaticColor: "StaticColor",
               X.PseudoColor: "PseudoColor", X.TrueColor: "TrueColor", X.DirectColor: "DirectColor"}


def visual_class(dpy, win):
    visual = win.get_attributes().visual
    return next(CLASS_NAMES[v.visual_class] for d in dpy.screen().allowed_depths
                for v in d.visuals if v.visual_id == visual)


def all_at_once(servers, warmup_s, window_s):
    """CPU share, peak RSS and window visual of corvantis on every server at the same time."""
    for dpy, program in servers.values():
        program.start()
    try:
        kinds = {depth: visual_class(dpy, xwindows.wait_for_window(dpy, program, WINDOW_WAIT_S))
                 for depth, (dpy, program) in servers.items()}
        usage = sample_usage({depth: program for depth, (_, program) in servers.items()},
                             warmup_s, window_s)
        return {depth: (usage[depth]["cpu"], usage[depth]["rss"], kinds[depth])
                for depth in servers}
    finally:
        for _, program in servers.values():
            program.stop()


def depth_table(corvantis_path, title, rounds, window_s):
    started = []
    try:
        for depth in DEPTHS:
            started.append(xvfb.start(SCREEN.format(depth=depth)))
        servers = {depth: (xdisplay.Display(name),
                           Measured(f"corvantis at depth {depth}", [corvantis_path], title,
                                    env_changes={"DISPLAY": name}))
                   for depth, (_, name) in zip(DEPTHS, started)}
        ups = {depth: [] for depth in DEPTHS}
        for _ in range(max(rounds, 1) * 2 - 1):  # one program at a time, taking turns
            for depth, (dpy, program) in servers.items():
                ups[depth].append(
                    startup_and_escape(dpy, program, xwindows.lattice_values_shown)[0])
        runs = [all_at_once(servers, 3, window_s) for _ in range(rounds)]
        for dpy, _ in servers.values():
            dpy.close()
    finally:
        for server, _ in started:
            xvfb.stop(server)
    base = statistics.median(r[BASE_DEPTH][0] for r in runs)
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
