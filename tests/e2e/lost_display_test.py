#!/usr/bin/python3
# A display lost while corvantis runs: Xvfb, sway or Weston killed, a protocol error or a hang-up
# sent by a proxy between the program and sway (built on wlwire.py). Each ends it within 1 s with
# status 1 and one line saying what happened, the same on X11 and Wayland; none passes for a
# normal end.
import os
import socket
import sys
import threading
import time

import harness as h
import wlharness as w
import wlwire
import xharness as x

LOST_STATUS = 1
LOST_SECONDS = 1.0
PROXY_SOCKET = "wayland-proxy"


def expect_lost(program, words):
    """Status 1 within a second of the loss and one line on stderr holding each of `words`."""
    h.expect_end_with_line(program, LOST_STATUS, time.monotonic(), LOST_SECONDS, words)


def x_server_killed(options):
    no_wayland = {"WAYLAND_DISPLAY": None, "WAYLAND_SOCKET": None}
    with x.program_in_xvfb([options.program], env_changes=no_wayland, timed_end=True) as run:
        run.server.kill()
        expect_lost(run.program, ["lost the connection", run.name])


def compositor_killed(compositor, words, options):
    with compositor(options.program) as session:
        with session.start(h.without_symbols(session.env)) as program:
            if compositor is w.sway:
                w.wait_for_lattice(session, program)
            else:
                w.weston_lattice(session, program)
            session.server.kill()
            expect_lost(program, words)


# --- between the program and sway ----------------------------------------------------------------


def forward_events(compositor, client, fault, stopping):
    """sway's events to the program, whole messages only, until `fault` is set: then the fault's
    own ending, between two messages, as a compositor would end it."""
    pending, fds = b"", []
    while not stopping.is_set():
        if fault["now"].is_set():
            if fault["kind"] == "protocol_error":
                wlwire.send_error(wlwire.Connection(client), wlwire.DISPLAY_ID, 1,
                                  "invalid method (a test's)")
            client.shutdown(socket.SHUT_RDWR)
            return
        try:
            data, new_fds, _, _ = socket.recv_fds(compositor, 65536, wlwire.MAX_FDS)
        except socket.timeout:
            continue
        if not data:
            return
        fds += new_fds
        buffered = pending + data
        _, pending = wlwire.split(buffered)
        whole = buffered[:len(buffered) - len(pending)]
        if not whole:
            continue
        if fds:
            socket.send_fds(client, [whole], fds)
            for fd in fds:
                os.close(fd)
            fds = []
        else:
            client.sendall(whole)


def between(session, fault):
    """A socket in sway's runtime directory that passes each client's messages to sway and
    back; yields its name. Setting fault["now"] ends the program's connection as fault["kind"]
    says: a protocol error, or a plain hang-up."""
    return w.relay_socket(session, PROXY_SOCKET, w.forward_requests,
                          lambda compositor, client, stopping:
                          forward_events(compositor, client, fault, stopping))


def connection_ended(kind, words, options):
    fault = {"kind": kind, "now": threading.Event()}
    with w.sway(options.program) as session, between(session, fault) as proxy:
        env = h.without_symbols(session.program_env(WAYLAND_DISPLAY=proxy))
        with session.start(env) as program:
            w.wait_for_lattice(session, program)
            fault["now"].set()
            expect_lost(program, words)


CASES = {
    "lost_x_server": x_server_killed,
    "lost_sway": lambda o: compositor_killed(w.sway, ["lost the connection", "wayland-"], o),
    "lost_weston": lambda o: compositor_killed(w.weston, ["lost the connection", w.WESTON_SOCKET],
                                               o),
    "lost_protocol_error": lambda o: connection_ended(
        "protocol_error", ["ended the connection", "wl_display@1", PROXY_SOCKET], o),
    "lost_hang_up": lambda o: connection_ended("hang_up", ["lost the connection", PROXY_SOCKET],
                                               o),
}

if __name__ == "__main__":
    sys.exit(h.run_cases(CASES, "corvantis when its display is lost while it runs.",
                         seconds=40))
