# CPU share, peak RSS and what they printed of programs running at once, on one X display or on X11
# and Wayland side by side, with corvantis's frame-statistics build beside them where its frame
# intervals are wanted.
import re

from processes import sample_usage


def parse_frame_stats(text):
    match = re.search(r"frame-stats: (.*)", text)
    return dict(kv.split("=") for kv in match.group(1).split()) if match else {}


def side_by_side(programs, warmup_s, window_s, wait_shown, beside=()):
    """CPU share and peak RSS of each of `programs`, all running at once with those `beside` them,
    once `wait_shown(program)` has seen each one's window; and what each printed on stderr: the
    frame statistics of the stats build and of the floor, nothing at all from corvantis."""
    running = []
    try:
        for p in [*programs, *beside]:
            p.start()
            running.append(p)
        for p in running:
            wait_shown(p)
        result = sample_usage({p.label: p for p in programs}, warmup_s, window_s)
    finally:
        for p in running:
            p.stop()
    for p in running:
        result.setdefault(p.label, {}).update(printed=p.printed,
                                              stats=parse_frame_stats(p.printed))
    return result
