#!/usr/bin/python3
# corvantis as a citizen of a Wayland desktop: the screen kept on while it shows, the theme's arrow
# over it, the launcher's activation token used, a crisp picture at an output's scale (sway, and
# Weston, which filters what it scales), black beyond the picture when the compositor sizes the
# window, and no frames while the window is shown nowhere.
import os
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


def scaled_on_sway(options):
    """Output scale 2: a 1600 x 1200 buffer at buffer scale 2, the lattice in 2 x 2 blocks."""
    # Twice the usual output, so that at scale 2 it still holds the whole window.
    config = "output HEADLESS-1 resolution 2048x1536 scale 2\n"
    with w.sway(options.program, config=config) as session:
        with session.start(debugging(session)) as program:
            w.expect_output(session, 2.0, 2048, 1536)
            view = w.wait_for_lattice(session, program, scale=2)
            expect_request(program, ".set_buffer_scale(2)")
            expect_request(program, ".create_buffer(", ", 1600, 1200, 6400, ")
            h.await_lattice(lambda: w.capture(session, *w.client_origin(view), scale=2),
                            options.artifacts, "wayland-scale2", 2 * h.WIDTH, 2 * h.HEIGHT, 2)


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


def tiled(options):
    """Tiled by sway, the window is the size of the output less its border: the picture at its
    top-left corner and black beyond it, never the wallpaper."""
    rule = f'for_window [app_id="{w.APP_ID}"] floating disable\n'
    with w.sway(options.program, config=rule) as session:
        with session.start() as program:
            w.wait_for_lattice(session, program)
            view = w.wait_for_view(session, program)
            h.check(view["type"] == "con", f"sway did not tile the window: {view['type']}")
            area = view["window_rect"]
            width, height = area["width"], area["height"]
            h.check((width, height) != (h.WIDTH, h.HEIGHT), "sway left the window 800 x 600")

            def window_pixels():
                pixels = w.capture(session, *w.client_origin(view), width, height)
                h.check(w.WALLPAPER not in pixels, "the wallpaper shows inside the window")
                return pixels

            h.await_lattice(window_pixels, options.artifacts, "wayland-tiled", width, height)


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


CASES = {"wayland_idle_inhibited": idle_inhibited, "wayland_cursor": cursor,
         "wayland_activation_token": activation_token, "wayland_scaled_sway": scaled_on_sway,
         "wayland_scaled_weston": scaled_on_weston, "wayland_tiled": tiled,
         "wayland_unseen": unseen}

if __name__ == "__main__":
    sys.exit(h.run_cases(CASES, "corvantis as a citizen of a Wayland desktop."))
