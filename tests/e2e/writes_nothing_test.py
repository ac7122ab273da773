#!/usr/bin/python3
# corvantis writes no file: under strace, with a fresh empty HOME, XDG directories and working
# directory, a whole run from start to Escape creates, changes or opens for writing nothing outside
# /dev and /proc, and leaves those directories empty; and it leaves no process behind. It runs
# with no session bus, as under ssh -X or Xvfb, where libdbus would autolaunch one.
import os
import sys
import tempfile

import harness as h
import xharness as x


def writes_nothing(options):
    with tempfile.TemporaryDirectory(prefix="corvantis-writes-") as root:
        fresh = h.fresh_dirs(root)
        trace_path = os.path.join(root, "strace.log")
        with x.xvfb() as name, h.no_process_left() as mark:
            env = x.program_env(name, **h.fresh_env_changes(fresh), **{h.RUN_MARK: mark})
            h.check("DBUS_SESSION_BUS_ADDRESS" not in env, "the run has a session bus")
            command = [*h.strace_command(trace_path), options.program]
            with h.running(command, env, cwd=fresh["CWD"]) as program:
                d = x.connect(name)
                window = x.wait_for_window(d, program)
                x.wait_for_first_frame(d, window)
                x.press_escape(name, window)
                h.expect_clean_exit(program, "Escape under strace")
        h.expect_nothing_written(trace_path, fresh)


CASES = {"writes_nothing": writes_nothing}

if __name__ == "__main__":
    sys.exit(h.run_cases(CASES, "corvantis writes no file."))
