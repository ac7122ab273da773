#!/usr/bin/python3
# Keyboards against keys, on X11 (an Xvfb with setxkbmap's layouts and options, keys sent as the
# physical keys through XTest) and on Wayland (a headless sway typed at by a virtual keyboard with
# the same keymaps): the physical Esc key ends corvantis with status 0 whatever the layout, no
# other key does, even one that types Escape; a virtual keyboard whose keymap is its own is read
# by the symbols it types; and Escape held before the window gets the keyboard ends it at once.
import functools
import os
import struct
import subprocess
import sys
import time

from Xlib import X
from Xlib.ext import xtest

import wlharness as w
import xharness as h

# Physical keys as Linux evdev codes; an X server's evdev keycodes number them 8 higher.
EVDEV_TO_X = 8
KEY_ESC, KEY_CAPSLOCK = 1, 58
# The letter and digit rows whole (every letter of any layout), Return, space and the arrows.
OTHER_KEYS = [*range(2, 14), *range(16, 28), *range(30, 42), *range(43, 54), 28, 57,
              103, 105, 106, 108]
STILL_RUNNING_SECONDS = 0.5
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
        """The keymap a compositor makes of it: the evdev rules' components."""
        layout = self.layout + (f"({self.variant})" if self.variant else "")
        option = {"": "", "caps:swapescape": "+capslock(swapescape)"}[self.option]
        return ("xkb_keymap {\n"
                "xkb_keycodes { include \"evdev+aliases(qwerty)\" };\n"
                "xkb_types { include \"complete\" };\n"
                "xkb_compatibility { include \"complete\" };\n"
                f"xkb_symbols {{ include \"pc+{layout}+inet(evdev){option}\" }};\n"
                "};\n")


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


def expect_still_running(program, after):
    time.sleep(STILL_RUNNING_SECONDS)
    h.check(program.running(),
            f"ended with status {program.process.returncode} after {after}:\n{program.stderr()}")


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
    subprocess.run(["setxkbmap", *keyboard.setxkbmap_args()], env=h.program_env(name),
                   check=True, timeout=30)


def on_x11(keyboard, options):
    with h.xvfb() as name:
        setxkbmap(name, keyboard)
        with h.running([options.program], h.program_env(name)) as program:
            d = h.connect(name)
            window = h.wait_for_window(d, program)
            h.wait_for_first_frame(d, window)
            h.point_at(name, window)
            for code in keyboard.others:
                x_keys(d, (code, True), (code, False))
            expect_still_running(program, "keys other than Esc")
            x_keys(d, (KEY_ESC, True), (KEY_ESC, False))
            h.expect_clean_exit(program, "the Esc key")


def held_on_x11(options):
    """Esc down before the window is there; it opens under the pointer, which gives it the
    keyboard with no window manager."""
    with h.xvfb() as name:
        setxkbmap(name, KEYBOARDS["us"])
        d = h.connect(name)
        screen = d.screen()
        h.xdotool(name, "mousemove", str(screen.width_in_pixels // 2),
                  str(screen.height_in_pixels // 2))
        x_keys(d, (KEY_ESC, True))
        with h.running([options.program], h.program_env(name)) as program:
            expect_end_unprompted(program, "Esc held as the window opened")


# --- Wayland -------------------------------------------------------------------------------------


def set_keymap(keyboard, text):
    """Gives the virtual keyboard another keymap (zwp_virtual_keyboard_v1.keymap)."""
    data = text.encode() + b"\0"
    fd = os.memfd_create("keymap")
    try:
        os.write(fd, data)
        keyboard._send(keyboard.keyboard, 0,
                       struct.pack("<II", w.KEYMAP_FORMAT_XKB_V1, len(data)), fds=[fd])
    finally:
        os.close(fd)
    keyboard._roundtrip()


def start_in(session, options):
    copy = os.path.join(session.workdir, os.path.basename(options.program))
    return h.running(session.as_user([copy]), session.env, cwd=session.workdir)


def typed_on_wayland(keymap, others, escape, options):
    with w.sway(options.program) as session, w.virtual_keyboard(session) as keyboard:
        set_keymap(keyboard, keymap)
        with start_in(session, options) as program:
            w.wait_for_lattice(session, program)
            keyboard.tap(*others, pause=KEY_PAUSE_SECONDS)
            expect_still_running(program, "keys other than Escape")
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
        set_keymap(keyboard, KEYBOARDS["us"].keymap())
        keyboard.keys((KEY_ESC, True))
        with start_in(session, options) as program:
            expect_end_unprompted(program, "Esc held as the window opened")


# Named keys_* so that the ctest names (e2e.keys_x11_fr, ...) say what they test.
CASES = {f"keys_{system}_{name}": functools.partial(act, keyboard)
         for name, keyboard in KEYBOARDS.items()
         for system, act in (("x11", on_x11), ("wayland", on_wayland))}
CASES.update(keys_x11_held=held_on_x11, keys_wayland_virtual=virtual_on_wayland,
             keys_wayland_held=held_on_wayland)

if __name__ == "__main__":
    sys.exit(h.run_cases(CASES, "Keyboards against keys on X11 and Wayland."))
