#!/usr/bin/python3
# Keyboards against keys, on X11 (an Xvfb with setxkbmap's layouts and options, keys sent as the
# physical keys through XTest) and on Wayland (a headless sway typed at by a virtual keyboard with
# the same keymaps): the physical Esc key ends corvantis with status 0 whatever the layout, no
# other key does, even one that types Escape; a virtual keyboard whose keymap is its own is read
# by the symbols it types; and Escape held before the window gets the keyboard ends it at once.
import functools
import subprocess
import sys
import time

from Xlib import X
from Xlib.ext import xtest

import harness as h
import wlharness as w
import xharness as x

# Physical keys as Linux evdev codes; an X server's evdev keycodes number them 8 higher.
EVDEV_TO_X = 8
KEY_ESC, KEY_CAPSLOCK = 1, 58
# The letter and digit rows whole (every letter of any layout), Return, space and the arrows.
OTHER_KEYS = [*range(2, 14), *range(16, 28), *range(30, 42), *range(43, 54), 28, 57,
              103, 105, 106, 108]
KEY_PAUSE_SECONDS = 0.005


class Keyboard:
    """A physical keyboard: an XKB layout, variant and option as setxkbmap names them, and the
    keys that must not end the program on it."""

    def __init__(self, layout, variant="", option="", others=()):
        self.layout, self.variant, self.option = layout, variant, option
        self.others = [*OTHER_KEYS, *others]

    def setxkbmap_args(self):
        return ["-layout", self.layout, "-variant", self.variant, "-option", "",
                *(["-option", self.option] if self.option else [])]

    def keymap(self):
        """The keymap a compositor makes of it."""
        return w.physical_keymap(self.layout, self.variant, self.option)


KEYBOARDS = {
    "us": Keyboard("us"),
    "fr": Keyboard("fr"),
    "de": Keyboard("de"),
    "dvorak": Keyboard("us", "dvorak"),
    # Caps Lock types Escape and the Esc key Caps Lock: still only the Esc key ends it.
    "swapescape": Keyboard("us", option="caps:swapescape", others=[KEY_CAPSLOCK]),
}

# A virtual keyboard as wtype makes one: key codes in the order of the symbols it types, so its
# first key, where a physical keyboard has Esc, types Return.
VIRTUAL_SYMBOLS = ["Return", "a", "space", "U3001", "eacute", "Escape"]
VIRTUAL_KEYMAP = (
    "xkb_keymap {\n"
    "xkb_keycodes \"(unnamed)\" { minimum = 8; maximum = 255; "
    + " ".join(f"<K{i + 1}> = {i + 1 + EVDEV_TO_X};" for i in range(len(VIRTUAL_SYMBOLS)))
    + " };\n"
    "xkb_types \"(unnamed)\" { include \"complete\" };\n"
    "xkb_compatibility \"(unnamed)\" { include \"complete\" };\n"
    "xkb_symbols \"(unnamed)\" { "
    + " ".join(f"key <K{i + 1}> {{[{s}]}};" for i, s in enumerate(VIRTUAL_SYMBOLS)) + " };\n"
    "};\n")
VIRTUAL_ESCAPE = VIRTUAL_SYMBOLS.index("Escape") + 1  # the evdev code it sends
VIRTUAL_OTHERS = [i + 1 for i, s in enumerate(VIRTUAL_SYMBOLS) if s != "Escape"]


def expect_end_unprompted(program, how):
    """Ends by itself, within a start-up's time, with 0 and nothing said."""
    program.wait_exit(h.START_SECONDS)
    h.expect_clean_exit(program, how)


# --- X11 -----------------------------------------------------------------------------------------


def x_keys(d, *presses):
    """(evdev code, pressed) pairs through XTest, as the physical keys send them."""
    for code, down in presses:
        xtest.fake_input(d, X.KeyPress if down else X.KeyRelease, code + EVDEV_TO_X)
        d.sync()
        time.sleep(KEY_PAUSE_SECONDS)


def setxkbmap(name, keyboard):
    subprocess.run(["setxkbmap", *keyboard.setxkbmap_args()], env=x.program_env(name),
                   check=True, timeout=30)


def on_x11(keyboard, options):
    with x.xvfb() as name:
        setxkbmap(name, keyboard)
        with h.running([options.program], x.program_env(name)) as program:
            d = x.connect(name)
            window = x.wait_for_window(d, program)
            x.wait_for_first_frame(d, window)
            x.point_at(name, window)
            for code in keyboard.others:
                x_keys(d, (code, True), (code, False))
            h.expect_still_running(program, "keys other than Esc")
            x_keys(d, (KEY_ESC, True), (KEY_ESC, False))
            h.expect_clean_exit(program, "the Esc key")


def held_on_x11(options):
    """Esc down before the window is there; it opens under the pointer, which gives it the
    keyboard with no window manager."""
    with x.xvfb() as name:
        setxkbmap(name, KEYBOARDS["us"])
        d = x.connect(name)
        screen = d.screen()
        x.xdotool(name, "mousemove", str(screen.width_in_pixels // 2),
                  str(screen.height_in_pixels // 2))
        x_keys(d, (KEY_ESC, True))
        with h.running([options.program], x.program_env(name)) as program:
            expect_end_unprompted(program, "Esc held as the window opened")


# --- Wayland -------------------------------------------------------------------------------------


def typed_on_wayland(keymap, others, escape, options):
    with w.sway(options.program) as session, w.virtual_keyboard(session) as keyboard:
        keyboard.set_keymap(keymap)
        with session.start() as program:
            w.wait_for_lattice(session, program)
            keyboard.tap(*others, pause=KEY_PAUSE_SECONDS)
            h.expect_still_running(program, "keys other than Escape")
            keyboard.tap(escape)
            h.expect_clean_exit(program, "Escape")


def on_wayland(keyboard, options):
    typed_on_wayland(keyboard.keymap(), keyboard.others, KEY_ESC, options)


def virtual_on_wayland(options):
    typed_on_wayland(VIRTUAL_KEYMAP, VIRTUAL_OTHERS, VIRTUAL_ESCAPE, options)


def held_on_wayland(options):
    """Esc down before the window is there: sway gives the new window the keyboard with Esc in
    wl_keyboard.enter's keys."""
    with w.sway(options.program) as session, w.virtual_keyboard(session) as keyboard:
        keyboard.keys((KEY_ESC, True))
        with session.start() as program:
            expect_end_unprompted(program, "Esc held as the window opened")


# Named keys_* so that the ctest names (e2e.keys_x11_fr, ...) say what they test.
CASES = {f"keys_{system}_{name}": functools.partial(act, keyboard)
         for name, keyboard in KEYBOARDS.items()
         for system, act in (("x11", on_x11), ("wayland", on_wayland))}
CASES.update(keys_x11_held=held_on_x11, keys_wayland_virtual=virtual_on_wayland,
             keys_wayland_held=held_on_wayland)

if __name__ == "__main__":
    sys.exit(h.run_cases(CASES, "Keyboards against keys on X11 and Wayland."))
