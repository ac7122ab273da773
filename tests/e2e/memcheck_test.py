#!/usr/bin/python3
# valgrind memcheck of corvantis, built without sanitizers, in a real window for at least 300
# frames and ended by Escape: no memory error and nothing definitely lost outside the suppressed
# third-party noise (valgrind.supp).
import os
import re
import sys
import time

import xharness as h

MIN_FRAMES = 300
VALGRIND_START_SECONDS = 60
FRAMES_SECONDS = 60
SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "valgrind.supp")


def pumps_so_far(count_path):
    try:
        with open(count_path) as f:
            return int(f.read().strip() or 0)
    except FileNotFoundError:
        return 0


def wait_for_frames(program, count_path):
    """The first pump comes before the first frame, so MIN_FRAMES frames take one pump more."""
    deadline = time.monotonic() + FRAMES_SECONDS
    while pumps_so_far(count_path) < MIN_FRAMES + 1:
        h.check(program.running(), f"ended early with status {program.process.returncode}")
        h.check(time.monotonic() < deadline,
                f"only {pumps_so_far(count_path)} pumps in {FRAMES_SECONDS} s")
        time.sleep(0.1)
    return pumps_so_far(count_path) - 1


def memcheck(options):
    h.check(options.pump_counter is not None and os.path.exists(options.pump_counter),
            f"no pump counter at {options.pump_counter}")
    os.makedirs(options.artifacts, exist_ok=True)
    log_path = os.path.join(options.artifacts, "memcheck.log")
    count_path = os.path.join(options.artifacts, "memcheck-pumps")
    if os.path.exists(count_path):
        os.remove(count_path)
    # The fork SDL's D-Bus start-up makes to autolaunch a bus is not the program: left silent.
    command = ["valgrind", "--tool=memcheck", "--leak-check=full", "--show-leak-kinds=definite",
               "--errors-for-leak-kinds=definite", "--child-silent-after-fork=yes",
               "--num-callers=40", f"--suppressions={SUPPRESSIONS}", f"--log-file={log_path}",
               options.program]
    with h.xvfb() as name:
        env = h.program_env(name, LD_PRELOAD=os.path.abspath(options.pump_counter),
                            PUMP_COUNT_FILE=count_path)
        with h.running(command, env) as program:
            d = h.connect(name)
            window = h.wait_for_window(d, program, VALGRIND_START_SECONDS)
            frames = wait_for_frames(program, count_path)
            h.point_at(name, window)
            h.xdotool(name, "key", "Escape")
            status = program.wait_exit(VALGRIND_START_SECONDS)
            h.check(status == 0, f"exit status {status} under valgrind; log: {log_path}")
    with open(log_path, encoding="utf-8", errors="replace") as f:
        log = f.read()
    errors = re.search(r"ERROR SUMMARY: (\d+) errors", log)
    lost = re.search(r"definitely lost: ([\d,]+) bytes", log)
    h.check(errors is not None, f"valgrind gave no summary; log: {log_path}")
    h.check(errors.group(1) == "0", f"{errors.group(1)} errors; log: {log_path}")
    h.check(lost is None or lost.group(1) == "0", f"{lost.group(1)} bytes lost; log: {log_path}")
    print(f"{frames} frames under memcheck: 0 errors, nothing definitely lost; log: {log_path}")


CASES = {"memcheck": memcheck}

if __name__ == "__main__":
    sys.exit(h.run_cases(CASES, "valgrind memcheck of a real-window run."))
