#!/usr/bin/python3
# The frame loop in a real window, built without sanitizers and with the pump counter preloaded:
# it keeps drawing at no more than the requested 60 frames a second and sleeps between frames
# instead of spinning.
import os
import sys
import time

import xharness as h

RATE = 60
MEASURE_SECONDS = 3
# A frame late on a slow machine makes the rate lower, never higher: margin on the low side only.
MIN_RATE = 20
MAX_RATE = RATE * 1.05  # the pacer's absolute deadlines: a few late flips, no burst
# An idle lattice costs a few per cent of a core; a loop that never sleeps costs all of it.
MAX_CPU_SHARE = 0.25
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def pumps_so_far(count_path):
    try:
        with open(count_path) as f:
            return int(f.read().strip() or 0)
    except (FileNotFoundError, ValueError):
        return 0


def cpu_seconds(pid):
    """User and system time of the whole process, every thread included (/proc/PID/stat)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS  # utime, stime


def voluntary_switches(pid):
    """How often the process gave up the processor: each sleep is one, a busy loop makes none."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/status") as f:
            for line in f:
                if line.startswith("voluntary_ctxt_switches:"):
                    total += int(line.split()[1])
    return total


def sample(program, count_path):
    pid = program.process.pid
    return time.monotonic(), pumps_so_far(count_path), cpu_seconds(pid), voluntary_switches(pid)


def paced(options):
    h.check(options.pump_counter is not None and os.path.exists(options.pump_counter),
            f"no pump counter at {options.pump_counter}")
    os.makedirs(options.artifacts, exist_ok=True)
    count_path = os.path.join(options.artifacts, "paced-pumps")
    if os.path.exists(count_path):
        os.remove(count_path)
    with h.xvfb() as name:
        env = h.program_env(name, LD_PRELOAD=os.path.abspath(options.pump_counter),
                            PUMP_COUNT_FILE=count_path)
        with h.running([options.program], env) as program:
            d = h.connect(name)
            window = h.wait_for_window(d, program)
            h.wait_for_first_frame(d, window)
            start = sample(program, count_path)
            time.sleep(MEASURE_SECONDS)
            end = sample(program, count_path)
            h.check(program.running(), f"ended with status {program.process.returncode}")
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
            h.point_at(name, window)
            h.xdotool(name, "key", "Escape")
            h.expect_clean_exit(program, "Escape")


CASES = {"paced": paced}

if __name__ == "__main__":
    sys.exit(h.run_cases(CASES, "Frame pacing of a real-window run: no spinning."))
