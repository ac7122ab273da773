#!/usr/bin/python3
# corvantis as a citizen of a Wayland desktop: the screen kept on while it shows (sway reports it
# inhibiting idle), the theme's arrow over it (a virtual pointer moved in makes it set a cursor),
# the launcher's XDG_ACTIVATION_TOKEN passed on to xdg_activation (both read from
# WAYLAND_DEBUG=client); a crisp picture at an output's scale (at scale 2 a 1600 x 1200 buffer at
# buffer scale 2 on sway, and on Weston, which filters what it scales, the lattice in pure 2 x 2
# blocks; on a 1024 x 768 output at scale 2, which holds no 1600 x 1200 window, a 400 x 300 window
# of 800 x 600 buffers, exact at scale 1); moved from an output at scale 1 to one at scale 2, exact
# at each; across two outputs of scales 1 and 2 (two 1920 x 1080 panels on sway 1.7 and on sway
# 1.10's fractional path; 1024 x 768 beside 1024 x 768), the outputs checked as sway reports them,
# at most one size change in the 3 s after it shows and the lattice exact on the output at scale
# 1; the picture centred at the largest whole scale that fits when the compositor sizes the window
# (tiled by sway, fullscreen on a 1024 x 768 and a 2048 x 1536 output), black around it, never the
# wallpaper; and no frames while the window is shown nowhere (a workspace not shown for 2 s), then
# the lattice and Escape.
import json
import os
import re
import sys
import time

import harness as h
import wlharness as w

TOKEN = "corvantis-test-activation-token"
UNSEEN_SECONDS = 2.0
UNSEEN_FRAMES_AT_MOST = 2  # those under way as the workspace changes
SHOWN_FRAMES = 10


def requests_sent(program):
    """What WAYLAND_DEBUG=client printed of the program's requests."""
    return [line for line in program.stderr().splitlines() if " -> " in line]


def expect_request(program, *parts):
    """A request with all of `parts` in its line sent, or sent soon (WAYLAND_DEBUG=client)."""
    def found():
        return [line for line in requests_sent(program) if all(part in line for part in parts)]

    print(h.wait_until(found, f"a request with {parts}", program=program)[0].strip())


def debugging(session, **changes):
    return session.program_env(WAYLAND_DEBUG="client", **changes)


def idle_inhibited(options):
    with w.sway(options.program) as session:
        with session.start() as program:
            view = w.wait_for_lattice(session, program)
            h.check(view.get("inhibit_idle") is True, "sway lets the screen blank over the window")


def cursor(options):
    with w.sway(options.program) as session:
        with session.start(debugging(session)) as program:
            view = w.wait_for_lattice(session, program)
            x, y = w.client_origin(view)
            pointer = w.point_into(session, x + 100, y + 100)
            expect_request(program, "wl_pointer@", ".set_cursor(", "wl_surface@")
            pointer.close()


def activation_token(options):
    with w.sway(options.program) as session:
        with session.start(debugging(session, XDG_ACTIVATION_TOKEN=TOKEN)) as program:
            w.wait_for_lattice(session, program)
            expect_request(program, "xdg_activation_v1@", f'.activate("{TOKEN}", wl_surface@')


def buffer_sizes(program):
    """The sizes of the buffers the program made so far, in order (WAYLAND_DEBUG=client)."""
    return [tuple(int(side) for side in match) for match in
            re.findall(r"\.create_buffer\(new id wl_buffer@\d+, \d+, (\d+), (\d+),",
                       program.stderr())]


# An output at scale 2 (mode, the window's logical size, its buffers, the picture's scale): twice
# the usual output holds the window at scale 2; the usual one does not, and the window keeps to
# scale 1 in half the logical size, one buffer pixel a device pixel.
SCALED_SWAY = {"wayland_scaled_sway": ((2048, 1536), (800, 600), (1600, 1200), 2),
               "wayland_scaled_sway_small": ((1024, 768), (400, 300), (800, 600), 1)}


def scaled_on_sway(mode, window, buffer, k):
    """Output scale 2: buffers at buffer scale 2, the lattice in k x k blocks."""
    def case(options):
        config = f"output {w.OUTPUT} resolution {mode[0]}x{mode[1]} scale 2\n"
        with w.sway(options.program, config=config) as session:
            with session.start(debugging(session)) as program:
                w.expect_output(session, 2.0, *mode)
                view = w.wait_for_lattice(session, program, scale=2)
                expect_request(program, ".set_buffer_scale(2)")
                h.wait_until(lambda: buffer_sizes(program)[-1:] == [buffer],
                             f"{buffer[0]}x{buffer[1]} buffers", program=program)
                print(f"buffers of {buffer[0]}x{buffer[1]}")
                h.await_lattice(lambda: w.capture(session, *w.client_origin(view), *window,
                                                  scale=2),
                                options.artifacts, options.case, *buffer, k,
                                seconds=h.START_SECONDS)

    return case


def scaled_on_weston(options):
    """Weston at scale 2 filters a buffer it has to scale: only one drawn at the output's scale
    shows as pure 2 x 2 blocks of black and white. The window's first row and column are left
    out: libdecor draws its frame at scale 1, and Weston's filtering of it blends into them."""
    width, height = 2 * h.WIDTH, 2 * h.HEIGHT
    with w.weston(options.program, scale=2) as session:
        with session.start() as program:
            _, output_width = w.weston_screenshot(session)
            h.check(output_width == 2 * 1024, f"Weston's output is {output_width} pixels wide, "
                    "not 2048: not at scale 2")
            # A screenshot may catch the window between its first frame and its rescaled one.
            h.await_lattice(lambda: w.weston_lattice(session, program, scale=2), options.artifacts,
                            "wayland-weston-scale2", width, height, 2, edge=1,
                            seconds=h.START_SECONDS)


def expect_centred(session, program, view, artifacts, name, scale):
    """The window's picture at `scale`, centred, black around it, never the wallpaper, on an
    output at scale 1. The window is found again for each capture: sway may still be moving it
    into place."""
    area = view["window_rect"]
    width, height = area["width"], area["height"]

    def window_pixels():
        origin = w.client_origin(w.wait_for_view(session, program, focused=False))
        pixels = w.capture(session, *origin, width, height)
        h.check(w.WALLPAPER not in pixels, "the wallpaper shows inside the window")
        return pixels

    origin = h.centred(width, height, scale)
    h.await_lattice(window_pixels, artifacts, name, width, height, scale,
                    seconds=h.START_SECONDS, origin=origin)
    print(f"a {width}x{height} window, buffers of {buffer_sizes(program)[-1]}: the picture at "
          f"scale {scale} from {origin}")


def tiled(options):
    """Tiled by sway, the window is the size of the output less its border: the picture centred
    at scale 1 and black around it, never the wallpaper."""
    rule = f'for_window [app_id="{w.APP_ID}"] floating disable\n'
    with w.sway(options.program, config=rule) as session:
        with session.start(debugging(session)) as program:
            view = w.wait_for_view(session, program)
            h.check(view["type"] == "con", f"sway did not tile the window: {view['type']}")
            area = view["window_rect"]
            h.check((area["width"], area["height"]) != (h.WIDTH, h.HEIGHT),
                    "sway left the window 800 x 600")
            expect_centred(session, program, view, options.artifacts, "wayland-tiled", 1)


# The output's mode (at scale 1) and the scale of the picture in the fullscreen window.
FULLSCREEN = {"wayland_fullscreen": ((1024, 768), 1), "wayland_fullscreen_large": ((2048, 1536), 2)}


def fullscreen(mode, scale):
    """Made fullscreen by sway, the window is the output: the picture centred at the largest
    whole scale that fits it."""
    def case(options):
        config = f"output {w.OUTPUT} resolution {mode[0]}x{mode[1]}\n"
        with w.sway(options.program, config=config) as session:
            with session.start(debugging(session)) as program:
                w.expect_output(session, 1.0, *mode)
                w.wait_for_lattice(session, program)
                session.run("swaymsg", "fullscreen", "enable")

                def made_fullscreen():
                    view = w.wait_for_view(session, program)
                    area = view["window_rect"]
                    return view if (view.get("fullscreen_mode") == 1 and
                                    (area["width"], area["height"]) == mode) else None

                view = h.wait_until(made_fullscreen, "the window fullscreen", program=program)
                expect_centred(session, program, view, options.artifacts, options.case, scale)

    return case


# Two outputs side by side: the first at scale 1, the second twice as dense.
TWO_OUTPUTS = """output HEADLESS-1 position 0 0 scale 1
output HEADLESS-2 resolution 2048x1536 position 1024 0 scale 2 bg #000080 solid_color
"""


def two_outputs(options):
    """Moved from an output at scale 1 to one at scale 2, the window's picture is redrawn at
    scale 2, exact at the second output's own pixels."""
    with w.sway(options.program, config=TWO_OUTPUTS, outputs=2) as session:
        with session.start(debugging(session)) as program:
            w.expect_output(session, 1.0, 1024, 768)
            w.expect_output(session, 2.0, 2048, 1536, name="HEADLESS-2")
            view = w.wait_for_lattice(session, program)
            h.check(view["on_output"] == w.OUTPUT, f"the window opened on {view['on_output']}")
            h.await_lattice(lambda: w.capture(session, *w.client_origin(view)), options.artifacts,
                            "wayland-output-1")
            session.run("swaymsg", "move", "container", "to", "output", "HEADLESS-2")

            def moved():
                view = w.wait_for_view(session, program, focused=False)
                return view if view["on_output"] == "HEADLESS-2" else None

            view = h.wait_until(moved, "the window on HEADLESS-2", program=program)
            h.await_lattice(lambda: w.capture(session, *w.client_origin(view), scale=2),
                            options.artifacts, "wayland-output-2", 2 * h.WIDTH, 2 * h.HEIGHT, 2,
                            seconds=h.START_SECONDS)
            print(f"buffers of {buffer_sizes(program)[-1]} on HEADLESS-2")


# Two outputs side by side that disagree on the scale, and where the window is moved to, if
# anywhere: a window the denser output's smaller room would shrink off it, and grown back onto.
# Two 1920 x 1080 panels, the right one at 200 % (960 x 540 logical).
PANELS = ("output HEADLESS-1 resolution 1920x1080 position 0 0 scale 1\n"
          "output HEADLESS-2 resolution 1920x1080 position 1920 0 scale 2\n",
          ((1920, 1080, 1.0, 0), (1920, 1080, 2.0, 1920)))
SETTLING = {
    # sway 1.7 offers the densest scale of the outputs the window is on: moved across both.
    "wayland_settles_across": (*PANELS, (1320, 100)),
    # 1024 x 768 at 1 beside 1024 x 768 at 2, the window left where sway opens it.
    "wayland_settles_beside": ("output HEADLESS-1 resolution 1024x768 position 0 0 scale 1\n"
                               "output HEADLESS-2 resolution 1024x768 position 1024 0 scale 2\n",
                               ((1024, 768, 1.0, 0), (1024, 768, 2.0, 1024)), None),
    # sway 1.10 offers the scale of the output holding most of the window: moved where the
    # window at 1 has most of it on the dense output, and shrunk at 2 most on the other.
    "wayland_settles_across_trixie": (*PANELS, (1700, 100), True),
}
SETTLED_SECONDS = 3.0
SIZE_CHANGES_AT_MOST = 1


def size_changes(program):
    """How many sizes the window has asked for (xdg_toplevel.set_min_size, WAYLAND_DEBUG=client):
    one at each size it takes."""
    return sum(1 for line in requests_sent(program) if ".set_min_size(" in line)


def expect_outputs(session, outputs):
    """The outputs HEADLESS-1, HEADLESS-2, ... have these (width, height, scale, x), as sway
    reports them."""
    for i, (width, height, scale, x) in enumerate(outputs):
        name = f"HEADLESS-{i + 1}"
        w.expect_output(session, scale, width, height, name=name)
        got = [o["rect"]["x"] for o in json.loads(session.run("swaymsg", "-r", "-t",
                                                               "get_outputs"))
               if o["name"] == name]
        h.check(got == [x], f"{name} is at x = {got}, not {x}")


def settles(config, outputs, place, root=None):
    """On two outputs of different scales, the window (moved to `place`, where given, across
    both) settles: over 3 s after its lattice shows, it changes its size at most once, and the
    lattice is exact at 1:1 where it is on the first output, of scale 1."""
    def case(options):
        trixie = w.trixie_root(options) if root else None
        with w.sway(options.program, config=config, outputs=len(outputs), root=trixie) as session:
            with session.start(debugging(session)) as program:
                expect_outputs(session, outputs)
                view = w.wait_for_view(session, program, focused=False)
                if place is not None:
                    session.run("swaymsg", f"[app_id={w.APP_ID}]", "move", "absolute", "position",
                                str(place[0]), str(place[1]))

                    def across():
                        view = w.wait_for_view(session, program, focused=False)
                        # The title bar is above the rect: its frame is at `place`.
                        return view if view["rect"]["x"] == place[0] else None

                    view = h.wait_until(across, f"the window at {place}", program=program)
                    edge = outputs[1][3]
                    h.check(place[0] < edge < place[0] + h.WIDTH,
                            f"a window at {place} is not across x = {edge}")

                # sway may report a newly mapped window before it has arranged it (its title bar
                # or border still to come): the place is taken once the lattice shows there.
                def shown_where_reported():
                    view = w.wait_for_view(session, program, focused=False)
                    x, y = w.client_origin(view)
                    width = min(h.WIDTH, outputs[1][3] - x)
                    pixels = w.capture(session, x, y, width, h.HEIGHT)
                    return not h.wrong_pixels(pixels, h.lattice(width, h.HEIGHT), width, 0)

                try:
                    h.wait_until(shown_where_reported, "the lattice where sway says the window is",
                                 h.START_SECONDS, program)
                except h.CaseFailure:
                    pass  # judged below, where a window that never settles says so first
                view = w.wait_for_view(session, program, focused=False)
                x, y = w.client_origin(view)
                on_first = min(h.WIDTH, outputs[1][3] - x)

                def window_pixels():
                    """The part of the client area on the first output, at its own pixels."""
                    origin = w.client_origin(w.wait_for_view(session, program, focused=False))
                    h.check(origin == (x, y), f"the window moved to {origin}")
                    return w.capture(session, x, y, on_first, h.HEIGHT)

                try:
                    h.await_lattice(window_pixels, options.artifacts, options.case, on_first,
                                    seconds=h.START_SECONDS)
                    unsettled = None
                except h.CaseFailure as failure:  # a window that never settles says so first
                    unsettled = failure
                before = size_changes(program)
                time.sleep(SETTLED_SECONDS)  # the span measured, not a wait for a state
                changes = size_changes(program) - before
                h.check_running(program)
                h.check(changes <= SIZE_CHANGES_AT_MOST,
                        f"{changes} size changes in {SETTLED_SECONDS} s after the window showed")
                if unsettled is not None:
                    raise unsettled
                h.await_lattice(window_pixels, options.artifacts, options.case, on_first)
                rect = w.wait_for_view(session, program, focused=False)["rect"]
                print(f"{changes} size changes in {SETTLED_SECONDS} s; the window at {rect}, "
                      f"buffers of {buffer_sizes(program)[-1]}")

    return case


def unseen(options):
    """On a workspace not shown for 2 s, no frames run; shown again, the lattice is back and
    Escape ends it with 0."""
    with w.sway(options.program) as session, w.virtual_keyboard(session) as keyboard:
        counter = h.PumpCounter(session.copy_in(h.pump_counter_library(options)),
                                os.path.join(session.workdir, "pumps"))
        with session.start(session.program_env(**counter.env_changes())) as program:
            w.wait_for_lattice(session, program)
            counter.wait_for_frames(program, SHOWN_FRAMES, h.EXIT_SECONDS)  # it counts
            w.show_workspace(session, "2")
            h.check(not w.wait_for_view(session, program, focused=False).get("visible"),
                    "the window still shows on workspace 2")
            counter.wait_until_still(program)
            before = counter.pumps()
            time.sleep(UNSEEN_SECONDS)  # the span measured, not a wait for a state
            frames = counter.pumps() - before
            h.check(frames <= UNSEEN_FRAMES_AT_MOST, f"{frames} frames ran while unseen")
            h.check_running(program)
            w.show_workspace(session, "1")
            counter.wait_for_frames(program, SHOWN_FRAMES, h.EXIT_SECONDS)
            view = w.wait_for_lattice(session, program)
            h.await_lattice(lambda: w.capture(session, *w.client_origin(view)), options.artifacts,
                            "wayland-unseen")
            print(f"{frames} frames in {UNSEEN_SECONDS} s unseen")
            keyboard.tap(w.KEY_ESCAPE)
            h.expect_clean_exit(program, "Escape after being unseen")



def settling_case(config, outputs, place, root=None):
    """settles; on sway 1.10 from the Debian 13 root, with 60 s as the other cases from it."""
    run = settles(config, outputs, place, root)
    return h.Case(run, seconds=60, needs=("trixie_root",)) if root else run

CASES = {"wayland_idle_inhibited": idle_inhibited, "wayland_cursor": cursor,
         "wayland_activation_token": activation_token, "wayland_scaled_weston": scaled_on_weston,
         "wayland_tiled": tiled, "wayland_two_outputs": two_outputs,
         "wayland_unseen": h.Case(unseen, tools=True, pump_counter=True),
         **{name: scaled_on_sway(*row) for name, row in SCALED_SWAY.items()},
         **{name: fullscreen(*row) for name, row in FULLSCREEN.items()},
         **{name: settling_case(*row) for name, row in SETTLING.items()}}

if __name__ == "__main__":
    sys.exit(h.run_cases(CASES, "corvantis as a citizen of a Wayland desktop.", seconds=40))
