#!/usr/bin/python3
# The frame loop in a real window over 3 s, built without sanitizers and with the pump counter
# preloaded (tests/tools/pump_counter.cpp: it counts the program's own XEventsQueued calls on X11,
# its own wl_display_dispatch_pending calls on Wayland, one a frame either way): it keeps drawing at
# no more than the requested 60 frames a second and sleeps between frames instead of spinning (CPU
# time well under the wall time, a voluntary context switch for most frames).
import os
import sys
import time

import harness as h
import xharness as x

RATE = 60
MEASURE_SECONDS = 3
# A frame late on a slow machine makes the rate lower, never higher: margin on the low side only.
MIN_RATE = 20
MAX_RATE = RATE * 1.05  # the pacer's absolute deadlines: a few late flips, no burst
# An idle lattice costs a few per cent of a core; a loop that never sleeps costs all of it.
MAX_CPU_SHARE = 0.25
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User and system time of the whole process, every thread included (/proc/PID/stat)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS  # utime, stime


def sample(program, counter):
    pid = program.process.pid
    return time.monotonic(), counter.pumps(), cpu_seconds(pid), h.voluntary_switches(pid)


def paced(options):
    os.makedirs(options.artifacts, exist_ok=True)
    counter = h.PumpCounter(h.pump_counter_library(options),
                            os.path.join(options.artifacts, "paced-pumps"))
    with x.program_in_xvfb([options.program], env_changes=counter.env_changes()) as run:
        start = sample(run.program, counter)
        time.sleep(MEASURE_SECONDS)
        end = sample(run.program, counter)
        h.check_running(run.program)
        seconds = end[0] - start[0]
        frames = end[1] - start[1]
        cpu = end[2] - start[2]
        switches = end[3] - start[3]
        rate = frames / seconds
        print(f"{frames} frames in {seconds:.2f} s ({rate:.1f}/s), {cpu:.2f} s of CPU, "
              f"{switches} voluntary context switches")
        h.check(rate <= MAX_RATE, f"{rate:.1f} frames a second, over the {RATE} asked for")
        h.check(rate >= MIN_RATE, f"only {rate:.1f} frames a second")
        h.check(cpu <= MAX_CPU_SHARE * seconds,
                f"{cpu:.2f} s of CPU in {seconds:.2f} s: it does not sleep between frames")
        h.check(switches >= frames / 2,
                f"{switches} voluntary context switches for {frames} frames: it does not "
                "sleep between frames")
        x.press_escape(run.name, run.window)
        h.expect_clean_exit(run.program, "Escape")


CASES = {"paced": h.Case(paced, seconds=40, tools=True, pump_counter=True)}

if __name__ == "__main__":
    sys.exit(h.run_cases(CASES, "Frame pacing of a real-window run: no spinning."))
