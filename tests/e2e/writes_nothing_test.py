#!/usr/bin/python3
# corvantis writes no file: under strace, with a fresh empty HOME, XDG directories and working
# directory, a whole run from start to Escape creates, changes or opens for writing nothing outside
# /dev and /proc, and leaves those directories empty.
import os
import re
import sys
import tempfile

import xharness as h

# Every call that can create, change or remove a file, or open one for writing.
TRACED_CALLS = ("open,openat,openat2,creat,truncate,mkdir,mkdirat,mknod,mknodat,link,linkat,"
                "symlink,symlinkat,rename,renameat,renameat2,unlink,unlinkat,rmdir,chmod,"
                "fchmodat,chown,fchownat,lchown,utimensat")
OPEN_CALLS = {"open", "openat", "openat2"}
WRITE_FLAGS = re.compile(r"O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND|O_TMPFILE")
ALLOWED_PREFIXES = ("/dev/", "/proc/")
CALL = re.compile(r"^(?:\d+\s+)?(\w+)\((.*)")
PATH = re.compile(r'"((?:[^"\\]|\\.)*)"')
XDG_VARIABLES = ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                 "XDG_RUNTIME_DIR")


def writes_in(trace_path):
    """The traced calls that wrote or tried to write outside /dev and /proc."""
    found = []
    with open(trace_path, encoding="utf-8", errors="replace") as trace:
        for line in trace:
            match = CALL.match(line)
            if not match or "resumed>" in line:
                continue
            call, arguments = match.groups()
            if call in OPEN_CALLS and not WRITE_FLAGS.search(arguments):
                continue
            paths = PATH.findall(arguments)
            if not paths or not all(p.startswith(ALLOWED_PREFIXES) for p in paths):
                found.append(line.strip())
    return found


def writes_nothing(options):
    with tempfile.TemporaryDirectory(prefix="corvantis-writes-") as root:
        fresh = {name: os.path.join(root, name.lower()) for name in ("HOME", "CWD", *XDG_VARIABLES)}
        for path in fresh.values():
            os.mkdir(path, 0o700)
        trace_path = os.path.join(root, "strace.log")
        env_changes = {name: path for name, path in fresh.items() if name != "CWD"}
        with h.xvfb() as name:
            env = h.program_env(name, **env_changes)
            command = ["strace", "-f", "-qq", "-e", "signal=none", "-e", f"trace={TRACED_CALLS}",
                       "-o", trace_path, options.program]
            with h.running(command, env, cwd=fresh["CWD"]) as program:
                d = h.connect(name)
                window = h.wait_for_window(d, program)
                h.wait_for_first_frame(d, window)
                h.point_at(name, window)
                h.xdotool(name, "key", "Escape")
                h.expect_clean_exit(program, "Escape under strace")
        writes = writes_in(trace_path)
        h.check(not writes, "it wrote:\n  " + "\n  ".join(writes))
        for label, path in fresh.items():
            h.check(os.listdir(path) == [], f"{label} is no longer empty: {os.listdir(path)}")
        with open(trace_path, encoding="utf-8", errors="replace") as trace:
            print(f"{sum(1 for _ in trace)} traced calls, none writing")


CASES = {"writes_nothing": writes_nothing}

if __name__ == "__main__":
    sys.exit(h.run_cases(CASES, "corvantis writes no file."))
