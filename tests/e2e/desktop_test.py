#!/usr/bin/python3
# corvantis on the desktops users run: KDE Plasma's KWin on Wayland (headless kwin_wayland
# --virtual on a session bus of the case's own), GNOME's mutter on Wayland (headless, with PipeWire
# and WirePlumber), KWin and Xfce's xfwm4 on X11 (in an Xvfb, compositing), and labwc 0.8 and sway
# 1.10 run from the Debian 13 root. Each case below runs on each desktop (one test per desktop and
# case), through the desktop's own ways of showing, typing and closing: the title as the desktop
# shows it (KWin's caption, mutter's record of the title set, labwc's task list, sway's tree, the
# X11 window manager's frame and name); the exact lattice at 1:1 as the desktop shows it (KWin's
# ScreenShot2, mutter's screen cast through PipeWire and GStreamer, grim, the X server's root
# window); Escape through the desktop's own input (KWin's fake input, mutter's remote desktop, a
# virtual keyboard on wlroots, XTest on X11); and the desktop's own close (KWin's scripting
# closeWindow(), a click on the title bar's close button on GNOME and labwc, swaymsg kill,
# _NET_CLOSE_WINDOW to the X11 window managers), each ending it with 0.
import sys

import harness as h
from desktops import kwin_wayland, kwin_x11, labwc, mutter, sway_trixie, xfwm4

# Each desktop is a context manager, given the case's options, that starts the desktop and yields
# a desktops.Desktop.
DESKTOPS = {"kwin_wayland": kwin_wayland.kwin, "mutter": mutter.mutter,
            "labwc": labwc.trixie_labwc, "sway_trixie": sway_trixie.trixie_sway,
            "kwin_x11": kwin_x11.kwin_x11, "xfwm4": xfwm4.xfwm4}
FROM_TRIXIE_ROOT = ("labwc", "sway_trixie")


def shown(desktop, options, name):
    """The window, its title as the desktop shows it, and the exact lattice at 1:1."""
    with desktop.start() as program:
        window = desktop.window(program)
        title = desktop.title(window)
        h.check(title == desktop.shown_title, f"the desktop shows the title {title!r}, not "
                f"{desktop.shown_title!r}")
        h.await_lattice(lambda: desktop.capture(window), options.artifacts, name)


def ended(desktop, options, name, end, how):
    """Once the lattice shows, `end` (the desktop's own way, given the window) ends it with 0."""
    with desktop.start() as program:
        window = desktop.window(program)
        h.await_lattice(lambda: desktop.capture(window), options.artifacts, name)
        end(window)
        h.expect_clean_exit(program, how)


def escape(desktop, options, name):
    """Escape typed through the desktop's own input path ends it with 0."""
    ended(desktop, options, name, desktop.press_escape, "Escape")


def close(desktop, options, name):
    """The desktop's own close ends it with 0."""
    ended(desktop, options, name, desktop.close, "the desktop's close")


def case(desktop_name, judge):
    def run(options):
        with DESKTOPS[desktop_name](options) as desktop:
            judge(desktop, options, f"desktop-{desktop_name}-{judge.__name__}")

    return h.Case(run, needs=("trixie_root",) if desktop_name in FROM_TRIXIE_ROOT else ())


CASES = {f"desktop_{desktop}_{judge.__name__}": case(desktop, judge)
         for desktop in DESKTOPS for judge in (shown, escape, close)}

if __name__ == "__main__":
    sys.exit(h.run_cases(CASES, "corvantis on the desktops users run.", seconds=60))
