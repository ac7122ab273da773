#!/usr/bin/python3
# The one way this tree starts an Xvfb: on a display number the server picks itself (-displayfd),
# for the end-to-end suite, the shell window tests and the bench. As a command it becomes the
# server and prints the display number on stdout.
import contextlib
import os
import select
import subprocess
import sys

SCREEN = "1024x768x24"
START_SECONDS = 10


def command(display_fd, screen=SCREEN, options=()):
    """Xvfb's command line: its screen WIDTHxHEIGHTxDEPTH, further server options, no TCP, and the
    display number written to `display_fd` once it serves. -noreset: an X server resets when its
    last client leaves, closing a connection that comes meanwhile and dropping what a client set
    up (setxkbmap's layout, xrdb's resources) before the program connects."""
    return ["Xvfb", "-displayfd", str(display_fd), "-screen", "0", screen, *options,
            "-nolisten", "tcp", "-noreset"]


def start(screen=SCREEN, options=()):
    """A running Xvfb and its DISPLAY value; RuntimeError when it does not start in time."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(command(write_end, screen, options), pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    # The read end stays open while the server runs, so that no write of Xvfb's meets a closed pipe.
    server.display_fd = read_end
    ready, _, _ = select.select([read_end], [], [], START_SECONDS)
    number = os.read(read_end, 32).decode().strip() if ready else ""
    if not number.isdigit():
        stop(server)
        raise RuntimeError(f"Xvfb ({screen}) did not start")
    return server, ":" + number


def stop(server):
    if server.poll() is None:
        server.terminate()
        server.wait()
    os.close(server.display_fd)


@contextlib.contextmanager
def xvfb(screen=SCREEN, options=()):
    """An Xvfb for the block; yields the DISPLAY value."""
    server, name = start(screen, options)
    try:
        yield name
    finally:
        stop(server)


def main(arguments):
    """`xvfb.py [SCREEN [OPTION...]]`: execs Xvfb, which prints its display number (no colon) on
    stdout; the caller reads it and ends the server by this process's id."""
    screen, *options = arguments or [SCREEN]
    sys.stdout.flush()
    quiet = os.open(os.devnull, os.O_WRONLY)
    os.dup2(quiet, 2)
    os.execvp("Xvfb", command(1, screen, options))


if __name__ == "__main__":
    main(sys.argv[1:])
