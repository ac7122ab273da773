#!/usr/bin/python3
# valgrind memcheck of corvantis, built without sanitizers, in a real window for at least 300
# frames and ended by Escape: no memory error and nothing definitely lost outside the suppressed
# third-party noise (valgrind.supp).
import os
import sys

import harness as h
import xharness as x


def memcheck(options):
    os.makedirs(options.artifacts, exist_ok=True)
    log_path = os.path.join(options.artifacts, "memcheck.log")
    counter = h.PumpCounter(h.pump_counter_library(options),
                            os.path.join(options.artifacts, "memcheck-pumps"))
    command = [*h.memcheck_command(log_path), options.program]
    with x.program_in_xvfb(command, env_changes=counter.env_changes(), first_frame=False,
                           window_seconds=h.MEMCHECK_START_SECONDS) as run:
        frames = counter.wait_for_frames(run.program, h.MEMCHECK_FRAMES,
                                         h.MEMCHECK_FRAMES_SECONDS)
        x.press_escape(run.name, run.window)
        status = run.program.wait_exit(h.MEMCHECK_START_SECONDS)
    h.expect_memcheck_clean(status, log_path, frames)


CASES = {"memcheck": h.Case(memcheck, seconds=180, tools=True, pump_counter=True,
                           serial=True)}

if __name__ == "__main__":
    sys.exit(h.run_cases(CASES, "valgrind memcheck of a real-window run."))
