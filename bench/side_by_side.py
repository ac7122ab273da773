# CPU share, peak RSS and frame intervals of programs running at once on one X display, with
# corvantis's frame-statistics build beside them.
import re

import xwindows
from processes import sample_usage
from startup import WINDOW_WAIT_S


def parse_frame_stats(text):
    match = re.search(r"frame-stats: (.*)", text)
    return dict(kv.split("=") for kv in match.group(1).split()) if match else {}


def side_by_side(dpy, programs, warmup_s, window_s, stats_program):
    """CPU share and peak RSS of each program, all running at once, and what each printed: the
    frame statistics of the stats build and of the floor, nothing at all from corvantis."""
    running = []
    try:
        for p in programs + [stats_program]:
            p.start()
            running.append(p)
        for p in running:
            xwindows.wait_for_window(dpy, p, WINDOW_WAIT_S)
        result = sample_usage({p.label: p for p in programs}, warmup_s, window_s)
    finally:
        for p in running:
            p.stop()
    for p in running:
        result.setdefault(p.label, {}).update(printed=p.printed,
                                              stats=parse_frame_stats(p.printed))
    return result
