# Instructions and allocations per steady-state frame, from callgrind runs of growing length.
import os
import re
import tempfile
import time

import xwindows
from processes import Measured

VALGRIND_WINDOW_WAIT_S = 120
ALLOCATORS = ("malloc", "calloc", "realloc", "operator new")


def callgrind_counts(path, frame_fn):
    """Collected instructions, calls of frame_fn and calls of the allocator in one output file."""
    names = {}
    total = frames = allocs = 0
    callee = None
    with open(path, errors="replace") as f:
        for line in f:
            if line.startswith(("totals:", "summary:")):
                total = int(line.split()[1])
            elif line.startswith(("fn=", "cfn=")):
                match = re.match(r"c?fn=\((\d+)\)(?: (.*))?", line.rstrip("\n"))
                if match:
                    if match.group(2):
                        names[match.group(1)] = match.group(2)
                    name = names.get(match.group(1), "")
                else:
                    name = line.split("=", 1)[1].strip()
                callee = name if line.startswith("cfn=") else None
            elif line.startswith("calls=") and callee is not None:
                count = int(line.split("=")[1].split()[0])
                if callee.startswith(frame_fn):
                    frames += count
                if callee.startswith(ALLOCATORS):
                    allocs += count
    return total, frames, allocs


def callgrind_run(dpy, program, toggle, frame_fn, seconds, workdir):
    out = os.path.join(workdir, f"{program.label}.{seconds}.out")
    wrapped = Measured(program.label, ["valgrind", "--tool=callgrind",
                                       f"--callgrind-out-file={out}",
                                       f"--toggle-collect={toggle}"] + program.argv, program.title)
    wrapped.start()
    try:
        xwindows.wait_for_window(dpy, wrapped, VALGRIND_WINDOW_WAIT_S)
        time.sleep(seconds)
    finally:
        status = wrapped.stop(120)
    if status != 0:
        raise RuntimeError(f"{program.label} under callgrind ended with status {status}")
    return callgrind_counts(out, frame_fn)


def per_frame(short, long):
    frames = long[1] - short[1]
    if frames <= 0:
        return float("nan"), float("nan")
    return (long[0] - short[0]) / frames, (long[2] - short[2]) / frames


def callgrind_table(dpy, corvantis, floor, durations):
    """Per-frame instructions and allocations from differences of runs of growing length, so that
    the first frames and the shutdown cancel out; one difference per pair of runs shows whether the
    cost of a frame grows with the number run."""
    specs = [(corvantis, "MainLoop*", "FlipScreen"),
             (floor, "RunFrames*", "SDL_UpdateWindowSurface")]
    result = {}
    with tempfile.TemporaryDirectory() as workdir:
        for program, toggle, frame_fn in specs:
            runs = [callgrind_run(dpy, program, toggle, frame_fn, s, workdir) for s in durations]
            pairs = [per_frame(runs[i], runs[i + 1]) for i in range(len(runs) - 1)]
            result[program.label] = {"runs": runs, "pairs": pairs}
    return result
