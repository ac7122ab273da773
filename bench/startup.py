# Start-up and Escape: milliseconds from exec to the lattice on screen, and from Escape to the
# process's exit, one program at a time.
import random
import time

import harness as h
import xwindows

WINDOW_WAIT_S = 20
FRAME_S = h.FRAME_SECONDS


def startup_and_escape(dpy, program, shown=xwindows.lattice_shown):
    """(start-up ms, Escape ms) of one turn of a processes.Measured on the X display `dpy`."""
    started = time.monotonic()
    run = program.start()
    try:
        win = None
        while True:
            if not run.running():
                raise RuntimeError(f"{program.label} ended with status {run.process.returncode}")
            if time.monotonic() - started > WINDOW_WAIT_S:
                raise RuntimeError(f"{program.label}: no lattice after {WINDOW_WAIT_S} s")
            if win is None:
                found = xwindows.find_window(dpy, program.title)
                win = xwindows.client_area(found) if found is not None else None
            if win is not None and shown(dpy, win):
                break
            time.sleep(0.001)
        startup_ms = (time.monotonic() - started) * 1000
        # Into the steady state, at a random point of the frame: half a second is 30 frames, and
        # pressing at the same point of the frame every turn would bias the Escape time.
        time.sleep(0.5 + random.uniform(0, FRAME_S))
        pressed = xwindows.press_escape(dpy, win)
        status = program.wait_exit(10)
        escape_ms = (time.monotonic() - pressed) * 1000
        if status != 0:
            raise RuntimeError(f"{program.label} ended with status {status} after Escape")
        return startup_ms, escape_ms
    finally:
        program.stop()
