#!/usr/bin/python3
# corvantis against a compositor that sends numbers no screen could have: a relay between the
# program and a real sway rewrites the outputs' scales (0, 24 with no mode, 1025 and 100000) and
# modes (2^31 - 1 a side), the window's maximised configures (0 x 0, 16384 x 16384 and
# 65535 x 65535) and, on sway 1.10, the fractional scale it prefers (0). Whatever comes, the window
# shows at a sane size (or the program refuses with one line), and its frame buffers stay within
# the kit's cap (the table below): every pool positive, no more than two 8K screens' buffers, and
# no larger mapping.
import functools
import os
import socket
import struct
import sys
import threading

import harness as h
import wlharness as w
import wlwire

RELAY_SOCKET = "wayland-relay"
FAIL_LINES = 1
# The kit's bounds: a side of any size it asks for, and its two buffers of an 8K screen's pixels.
LARGEST_SIDE = 16384
LARGEST_POOL = 2 * 7680 * 4320 * 4
MAXIMIZED = 1  # xdg_toplevel's state
# The requests and events the relay reads: (interface, opcode).
GET_REGISTRY, BIND = ("wl_display", 1), ("wl_registry", 0)
NEW_OBJECTS = {("xdg_wm_base", 2): "xdg_surface", ("xdg_surface", 1): "xdg_toplevel",
               ("wp_fractional_scale_manager_v1", 1): "wp_fractional_scale_v1",
               ("wp_viewporter", 1): "wp_viewport"}
SIZES = {("wl_shm", 0): ("create_pool", "ni"), ("xdg_toplevel", 8): ("set_min_size", "ii"),
         ("wp_viewport", 2): ("set_destination", "ii")}
OUTPUT_MODE, OUTPUT_SCALE = ("wl_output", 1), ("wl_output", 3)
CONFIGURE, PREFERRED_SCALE = ("xdg_toplevel", 0), ("wp_fractional_scale_v1", 0)


def output_scale(scale):
    return {OUTPUT_SCALE: lambda body: struct.pack("<i", scale)}


def huge_mode(body):
    flags, _, _, refresh = wlwire.decode("uiii", body)
    return struct.pack("<Iiii", flags, 2**31 - 1, 2**31 - 1, refresh)


def maximised(width, height):
    def rewrite(body):
        _, _, states = wlwire.decode("iia", body)
        return wlwire.encode(0, 0, "iia", width, height,
                             states + struct.pack("<I", MAXIMIZED))[0][wlwire.HEADER.size:]

    return {CONFIGURE: rewrite}


# case: (the events rewritten, each (interface, opcode) to what its body becomes (None: dropped),
# and whether sway 1.10 from the Debian 13 root runs, for its fractional scale).
CASES = {
    "bounds_scale_0": (output_scale(0), False),
    "bounds_scale_24_no_mode": ({**output_scale(24), OUTPUT_MODE: lambda body: None}, False),
    "bounds_scale_1025": (output_scale(1025), False),
    "bounds_scale_100000": (output_scale(100000), False),
    "bounds_configure_0": (maximised(0, 0), False),
    "bounds_configure_16384": (maximised(16384, 16384), False),
    "bounds_configure_65535": (maximised(65535, 65535), False),
    "bounds_huge_mode": ({OUTPUT_MODE: huge_mode}, False),
    "bounds_preferred_scale_0": ({PREFERRED_SCALE: lambda body: struct.pack("<I", 0)}, True),
}


class Relay:
    """What passes between the program and sway, read as it goes: the objects the program makes,
    the sizes it asks for, and the events rewritten on their way to it."""

    def __init__(self, rewrites):
        self.rewrites = rewrites
        self.objects = {wlwire.DISPLAY_ID: "wl_display"}
        self.sizes = []  # (request, values), in order
        self.rewritten = 0
        self.lock = threading.Lock()

    def request(self, sender, opcode, body):
        kind = (self.objects.get(sender), opcode)
        if kind == GET_REGISTRY:
            self.objects[wlwire.decode("n", body)[0]] = "wl_registry"
        elif kind == BIND:
            _, interface, _, new = wlwire.decode("usun", body)
            self.objects[new] = interface
        elif kind in NEW_OBJECTS:
            self.objects[wlwire.decode("n", body)[0]] = NEW_OBJECTS[kind]
        elif kind in SIZES:
            name, signature = SIZES[kind]
            values = wlwire.decode(signature, body)
            with self.lock:
                self.sizes.append((name, values[1:] if name == "create_pool" else values))

    def event(self, sender, opcode, body):
        """The event's body as the program gets it; None: not at all."""
        rewrite = self.rewrites.get((self.objects.get(sender), opcode))
        if rewrite is None:
            return body
        with self.lock:
            self.rewritten += 1
        return rewrite(body)

    def asked(self):
        with self.lock:
            return list(self.sizes), self.rewritten


def pass_events(relay, compositor, client, stopping):
    pending, fds = b"", []
    while not stopping.is_set():
        try:
            data, new_fds, _, _ = socket.recv_fds(compositor, 65536, wlwire.MAX_FDS)
        except socket.timeout:
            continue
        except OSError:
            return
        if not data:
            client.shutdown(socket.SHUT_RDWR)
            return
        fds += new_fds
        messages, pending = wlwire.split(pending + data)
        out = b""
        for sender, opcode, body in messages:
            body = relay.event(sender, opcode, body)
            if body is not None:
                out += wlwire.HEADER.pack(sender, (wlwire.HEADER.size + len(body)) << 16 | opcode)
                out += body
        if not out and not fds:
            continue
        try:
            socket.send_fds(client, [out], fds) if fds else client.sendall(out)
        except OSError:
            return
        for fd in fds:
            os.close(fd)
        fds = []


def relaying(session, relay):
    """A socket in sway's runtime directory whose client's messages pass to sway and back through
    `relay`; yields its name."""
    return w.relay_socket(session, RELAY_SOCKET,
                          functools.partial(w.forward_requests, seen=relay.request),
                          functools.partial(pass_events, relay))


def frame_mappings(pid):
    """The sizes of the program's frame buffers' shared memory mapped now (/proc/<pid>/maps)."""
    sizes = []
    with open(f"/proc/{pid}/maps", encoding="utf-8") as maps:
        for line in maps:
            if "corvantis-frames" in line:
                start, end = (int(side, 16) for side in line.split()[0].split("-"))
                sizes.append(end - start)
    return sizes


def expect_sane_sizes(relay):
    """Every pool the program made positive and within the cap, every size it asked for sane."""
    sizes, _ = relay.asked()
    for name, values in sizes:
        if name == "create_pool":
            h.check(0 < values[0] <= LARGEST_POOL, f"create_pool of {values[0]} bytes")
        else:
            h.check(all(0 < side <= LARGEST_SIDE for side in values), f"{name}{tuple(values)}")
    return sizes


def expect_mapped_within_cap(program):
    """No mapping of the program's frame buffers over the cap, while it runs."""
    try:
        mapped = frame_mappings(program.process.pid)
    except FileNotFoundError:  # ended since
        return
    h.check(sum(mapped) <= LARGEST_POOL, f"frame buffers of {mapped} bytes mapped")


def hostile(rewrites, trixie):
    def case(options):
        root = w.trixie_root(options) if trixie else None
        config = f"output {w.OUTPUT} scale 2\n" if trixie else ""
        relay = Relay(rewrites)
        with w.sway(options.program, config=config, root=root) as session, \
                relaying(session, relay) as name:
            with session.start(session.program_env(WAYLAND_DISPLAY=name)) as program:
                def shown_or_ended():
                    if program.process.poll() is not None:
                        return True
                    expect_mapped_within_cap(program)
                    expect_sane_sizes(relay)
                    found = [v for v in w.views(session) if v.get("app_id") == w.APP_ID]
                    return found and relay.asked()[1] > 0 and found[0]

                view = h.wait_until(shown_or_ended, "the window shown or the program ended",
                                    h.START_SECONDS, pause=0.05)
                _, rewritten = relay.asked()
                h.check(rewritten > 0, "sway sent none of the events the case rewrites")
                sizes = expect_sane_sizes(relay)
                if view is True:  # ended: a refusal of one line
                    lines = program.stderr().strip().splitlines()
                    h.check(program.process.returncode == h.FAIL_STATUS and
                            len(lines) == FAIL_LINES,
                            f"ended with {program.process.returncode}: {lines[:5]}")
                    print(f"refused: {lines[0]}")
                    return
                h.check(sizes, "the program asked for no size")
                rect = view["rect"]
                h.check(0 < rect["width"] <= LARGEST_SIDE and 0 < rect["height"] <= LARGEST_SIDE,
                        f"sway shows the window at {rect}")
                h.expect_still_running(program, "with the window shown")
                expect_mapped_within_cap(program)
                sizes = expect_sane_sizes(relay)
                print(f"{rewritten} events rewritten; shown at {rect['width']}x{rect['height']}; "
                      f"last sizes asked {sizes[-3:]}")

    return case


if __name__ == "__main__":
    sys.exit(h.run_cases({name: h.Case(hostile(*row), needs=("trixie_root",) if row[1] else ())
                          for name, row in CASES.items()},
                         "corvantis against a compositor's numbers no screen could have.",
                         seconds=40))
