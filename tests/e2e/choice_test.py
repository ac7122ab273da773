#!/usr/bin/python3
# Which display corvantis opens its window on, for each environment a session can give it (one
# table, each row with a live, dead or absent X server and sway): the session's own (both there
# gives the Wayland window, which sway sees as an xdg_shell window), the other when that one cannot
# be reached, and SDL_VIDEODRIVER read as SDL reads it, a list in order of preference, in either
# order, with names the kit lacks passed over, and refused with one line when nothing in it can be
# used. Each window system's libraries are mapped by its window alone, and a libX11 or a
# libwayland-client that cannot be loaded leaves the other window opening all the same.
import contextlib
import sys

import harness as h
import wlharness as w
import xharness as x

FAIL_SECONDS = 1.0
WAYLAND, X11, REFUSED = "wayland", "x11", "refused"

# name: (SDL_VIDEODRIVER, DISPLAY, WAYLAND_DISPLAY, where the window opens). DISPLAY and
# WAYLAND_DISPLAY are "live" (a server of the case's own), "dead" (naming none) or None (unset).
TABLE = {
    "session_both": (None, "live", "live", WAYLAND),
    "session_x_only": (None, "live", None, X11),
    "session_display_dead": (None, "dead", "live", WAYLAND),
    "session_compositor_dead": (None, "live", "dead", X11),
    "list_wayland_x11": ("wayland,x11", "live", "live", WAYLAND),
    "list_x11_wayland": ("x11,wayland", "live", "live", X11),
    "list_x11_wayland_no_display": ("x11,wayland", None, "live", WAYLAND),
    "list_wayland_x11_no_compositor": ("wayland,x11", "live", None, X11),
    "list_wayland_only": ("wayland", "live", "live", WAYLAND),
    "list_unknown_names_skipped": ("KMSDRM,X11", "live", "live", X11),
    "list_nothing_usable": ("kmsdrm,directfb", "live", "live", REFUSED),
}
# The same rows with a libX11.so.6 that cannot be loaded: the Wayland window all the same, where
# X11 is never tried and where it is tried first and fails.
XLIB_UNLOADABLE = {"xlib_unloadable_session_both": TABLE["session_both"],
                   "xlib_unloadable_list_x11_wayland": ("x11,wayland", "live", "live", WAYLAND)}
# And with a libwayland-client.so.0 that cannot be loaded: the Wayland window is tried first and
# fails, and the X11 window opens.
WAYLAND_UNLOADABLE = {"wayland_unloadable_session_both": ("wayland,x11", "live", "live", X11)}


@contextlib.contextmanager
def x_server(kind):
    """DISPLAY's value for the case: a live Xvfb's, a name no server answers at, or None."""
    if kind == "live":
        with x.xvfb() as name:
            yield name
    else:
        yield x.free_display_name() if kind == "dead" else None


def wayland_display(kind, session):
    return {"live": session.env["WAYLAND_DISPLAY"], "dead": "wayland-none", None: None}[kind]


def expect_on_wayland(session, program, display_name, options):
    view = w.wait_for_lattice(session, program)
    h.check(view.get("shell") == "xdg_shell", f"sway sees a {view.get('shell')} window")
    h.expect_lattice(w.capture(session, *w.client_origin(view)), options.artifacts,
                     f"{options.case}-wayland")
    if display_name is not None and options.display_live:
        h.check(not x.shown_windows(x.connect(display_name)), "a window opened on X too")
    # Xlib is loaded only for the X11 window (expect_on_x11 sees it mapped there).
    loaded = h.mapped_files(program, h.X11_LIBRARY)
    h.check(not loaded, "X11's libraries came in on Wayland: " + ", ".join(sorted(loaded)))
    h.check(h.mapped_files(program, h.WAYLAND_LIBRARY), "no Wayland library mapped")


def expect_on_x11(session, program, display_name, options):
    d = x.connect(display_name)
    window = x.wait_for_window(d, program)
    x.wait_for_first_frame(d, window)
    h.await_lattice(lambda: x.capture(d, window), options.artifacts, f"{options.case}-x11")
    ours = [v for v in w.views(session) if v.get("app_id") == w.APP_ID]
    h.check(not ours, "a window opened on the compositor too")
    loaded = h.mapped_files(program, h.X11_LIBRARY)
    for library in ("libX11", "libXss"):
        h.check(any(f"/{library}.so" in path for path in loaded),
                f"the X11 window has not mapped {library}: {sorted(loaded)}")
    # Nor the Wayland window's libraries, unless it was tried first (and they could be loaded).
    if not options.wayland_loaded:
        loaded = h.mapped_files(program, h.WAYLAND_LIBRARY)
        h.check(not loaded, "Wayland's libraries came in on X11: " + ", ".join(sorted(loaded)))


def wayland_tried(drivers, wayland_kind):
    """Whether the Wayland window is tried before the X11 one."""
    if drivers is None:
        return wayland_kind is not None
    names = [name for name in drivers.lower().split(",") if name in (WAYLAND, X11)]
    return names[:1] == [WAYLAND]


def run_row(row, options, unloadable=None):
    """`unloadable`: a library that cannot be loaded (libX11.so.6, libwayland-client.so.0)."""
    drivers, display_kind, wayland_kind, expected = row
    options.display_live = display_kind == "live"
    options.wayland_loaded = wayland_tried(drivers, wayland_kind) and \
        unloadable != "libwayland-client.so.0"
    with w.sway(options.program) as session, x_server(display_kind) as display_name, \
            h.unloadable_libraries(*filter(None, [unloadable])) as no_library:
        env = session.program_env(SDL_VIDEODRIVER=drivers, DISPLAY=display_name,
                                  WAYLAND_DISPLAY=wayland_display(wayland_kind, session),
                                  WAYLAND_SOCKET=None,
                                  LD_LIBRARY_PATH=no_library if unloadable else None)
        if expected == REFUSED:
            h.expect_refusal(session.as_user([session.program]), env, FAIL_SECONDS,
                             ["SDL_VIDEODRIVER", drivers])
            return
        with session.start(env) as program:
            expect = expect_on_wayland if expected == WAYLAND else expect_on_x11
            expect(session, program, display_name, options)
            if unloadable:
                # The set-up holds: in this environment the other window alone cannot open.
                alone = "x11" if expected == WAYLAND else "wayland"
                h.expect_refusal(session.as_user([session.program]),
                                 h.changed_env(env, SDL_VIDEODRIVER=alone), FAIL_SECONDS,
                                 [unloadable, no_library])


CASES = {f"choice_{name}": (lambda o, row=row: run_row(row, o)) for name, row in TABLE.items()}
CASES.update({f"choice_{name}": (lambda o, row=row: run_row(row, o, "libX11.so.6"))
              for name, row in XLIB_UNLOADABLE.items()})
CASES.update({f"choice_{name}": (lambda o, row=row: run_row(row, o, "libwayland-client.so.0"))
              for name, row in WAYLAND_UNLOADABLE.items()})

if __name__ == "__main__":
    sys.exit(h.run_cases(CASES, "the display corvantis chooses for each environment.",
                         seconds=40))
