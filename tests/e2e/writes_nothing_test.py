#!/usr/bin/python3
# corvantis writes no file: under strace, with a fresh empty HOME, XDG directories and working
# directory, a whole run from start to Escape creates, changes or opens for writing nothing outside
# /dev and /proc, and leaves those directories empty; and it leaves no process behind. It runs
# with no session bus, as under ssh -X or Xvfb, where libdbus (dbus-x11 installed) would autolaunch
# one.
import os
import sys
import tempfile

import harness as h
import xharness as x


def writes_nothing(options):
    with tempfile.TemporaryDirectory(prefix="corvantis-writes-") as root:
        fresh = h.fresh_dirs(root)
        trace_path = os.path.join(root, "strace.log")
        command = [*h.strace_command(trace_path), options.program]
        with h.no_process_left() as mark, x.program_in_xvfb(
                command, env_changes={**h.fresh_env_changes(fresh), h.RUN_MARK: mark},
                cwd=fresh["CWD"]) as run:
            h.check("DBUS_SESSION_BUS_ADDRESS" not in run.env, "the run has a session bus")
            x.press_escape(run.name, run.window)
            h.expect_clean_exit(run.program, "Escape under strace")
        h.expect_nothing_written(trace_path, fresh)


CASES = {"writes_nothing": h.Case(writes_nothing, seconds=60, tools=True)}

if __name__ == "__main__":
    sys.exit(h.run_cases(CASES, "corvantis writes no file."))
