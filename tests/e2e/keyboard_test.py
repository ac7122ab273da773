#!/usr/bin/python3
# Keyboards against keys, on X11 (an Xvfb with setxkbmap's layouts and options, keys sent as the
# physical key codes through XTest) and on Wayland (a headless sway typed at by a virtual keyboard
# uploading the same keymaps): us, fr, de, us dvorak and caps:swapescape. The physical Esc key
# ends corvantis with status 0 whatever the layout; no other key does (the letter and digit rows,
# Return, space, the arrows), even one that types Escape (the Caps Lock key under swapescape);
# and the kit's key probe (tests/key_probe.cpp, a window on the kit that prints the codes of the
# keys down) sees each physical key as its own place's code, dead keys too, whatever the layout
# types there. A virtual keyboard whose keymap is its own, as wtype makes one, is read by the
# symbols it types (Return, a, space, U+3001 and e acute do not end it, its Escape does); and
# Escape held before the window gets the keyboard ends it at once, on both; on X11 a key held as
# the focus goes to another window is released for the kit. Each case first checks
# that its keyboard is the one in effect (the server's XKB names and what a key types there; the
# keymap sway's seat hands out).
import functools
import subprocess
import sys
import time

from Xlib import X, XK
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
# The kit numbers keys as DirectInput does: the main block as evdev does, the arrows apart.
KIT_ARROWS = {103: 200, 105: 203, 106: 205, 108: 208}


def kit_code(evdev_code):
    return KIT_ARROWS.get(evdev_code, evdev_code)


class Keyboard:
    """A physical keyboard: an XKB layout, variant and option as setxkbmap names them, and the
    keys that must not end the program on it."""

    def __init__(self, layout, proof, variant="", option="", others=()):
        self.layout, self.variant, self.option = layout, variant, option
        self.proof = proof  # (evdev code, the symbol its key types only on this keyboard)
        self.others = [*OTHER_KEYS, *others]

    def setxkbmap_args(self):
        return ["-layout", self.layout, "-variant", self.variant, "-option", "",
                *(["-option", self.option] if self.option else [])]

    def keymap(self):
        """The keymap a compositor makes of it."""
        return w.physical_keymap(self.layout, self.variant, self.option)


KEYBOARDS = {
    "us": Keyboard("us", (16, "q")),
    "fr": Keyboard("fr", (16, "a")),
    "de": Keyboard("de", (21, "z")),
    "dvorak": Keyboard("us", (16, "apostrophe"), "dvorak"),
    # Caps Lock types Escape and the Esc key Caps Lock: still only the Esc key ends it.
    "swapescape": Keyboard("us", (KEY_CAPSLOCK, "Escape"), option="caps:swapescape",
                           others=[KEY_CAPSLOCK]),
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
# The kit's code of each of its keys: the key that types the symbol on a US keyboard, none for
# symbols no US key types.
VIRTUAL_KIT_CODES = {"Return": 28, "a": 30, "space": 57, "U3001": 0, "eacute": 0, "Escape": 1}
VIRTUAL_PROOF = (VIRTUAL_ESCAPE, "Escape")


def lines_since(probe, mark, after):
    """The probe's lines after its first `mark`, once there are some, `after` something."""
    return h.wait_until(lambda: probe.stdout_lines()[mark:], f"what the kit saw after {after}",
                        program=probe, pause=0.01)


def expect_probe_reads(probe, press, keys):
    """Each (evdev code, kit code) pressed and released in turn: the probe sees the kit code alone
    down, then nothing. A key with no kit code shows nothing at all: the next key's press is the
    first change the probe reports after it."""
    mark = len(lines_since(probe, 0, "its start"))  # its first frame's line, "keys"
    for code, kit in keys:
        press(code, True)
        if kit:
            lines = lines_since(probe, mark, f"key {code} went down")
            h.check(lines == [f"keys {kit}"],
                    f"key {code} made the kit see {lines}, not [{'keys ' + str(kit)!r}]")
        press(code, False)
        if kit:
            lines = lines_since(probe, mark + 1, f"key {code} went up")
            h.check(lines == ["keys"], f"key {code} released: the kit sees {lines}")
            mark += 2
    print(f"the kit saw {sum(1 for _, kit in keys if kit)} keys at their own places")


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


def x_press(d, code, down):
    x_keys(d, (code, down))


def setxkbmap(name, keyboard):
    subprocess.run(["setxkbmap", *keyboard.setxkbmap_args()], env=x.program_env(name),
                   check=True, timeout=30)


def expect_x_keyboard(d, keyboard):
    """The server's keyboard is the case's: its XKB names say so, and the proof key types the
    layout's symbol."""
    names = d.screen().root.get_full_property(d.intern_atom("_XKB_RULES_NAMES"),
                                              X.AnyPropertyType)
    h.check(names is not None, "the server names no XKB rules")
    value = names.value if isinstance(names.value, bytes) else names.value.encode()
    _, _, layout, variant, option, *_ = value.decode().split("\0") + [""] * 5
    h.check((layout, variant, option) == (keyboard.layout, keyboard.variant, keyboard.option),
            f"the server's keyboard is {layout!r} {variant!r} {option!r}, not the case's")
    code, symbol = keyboard.proof
    typed = d.get_keyboard_mapping(code + EVDEV_TO_X, 1)[0][0]  # the server's, not a cached copy
    h.check(typed == XK.string_to_keysym(symbol),
            f"key {code} types {XK.keysym_to_string(typed)!r}, not {symbol}")


def on_x11(keyboard, options):
    with x.program_in_xvfb([options.program], started=False) as run:
        name, d = run.name, run.d
        setxkbmap(name, keyboard)
        program = run.start().program
        expect_x_keyboard(d, keyboard)
        x.point_at(name, run.window)
        for code in keyboard.others:
            x_keys(d, (code, True), (code, False))
        h.expect_still_running(program, "keys other than Esc")
        x_keys(d, (KEY_ESC, True), (KEY_ESC, False))
        h.expect_clean_exit(program, "the Esc key")
        x.wait_for_no_window(d)
        with h.running([options.key_probe], x.program_env(name)) as probe:
            x.point_at(name, x.wait_for_window(d, probe))
            expect_x_keyboard(d, keyboard)
            keys = [*keyboard.others, KEY_ESC]
            expect_probe_reads(probe, functools.partial(x_press, d),
                               [(code, kit_code(code)) for code in keys])


def held_on_x11(options):
    """Esc down before the window is there; it opens under the pointer, which gives it the
    keyboard with no window manager. The server repeats no key, so only the key held as the
    window got the keyboard can end it."""
    with x.xvfb() as name:
        setxkbmap(name, KEYBOARDS["us"])
        d = x.connect(name)
        d.change_keyboard_control(auto_repeat_mode=X.AutoRepeatModeOff)
        h.check(not d.get_keyboard_control().global_auto_repeat, "the server still repeats keys")
        root = d.screen().root
        centre = (d.screen().width_in_pixels // 2, d.screen().height_in_pixels // 2)
        x.xdotool(name, "mousemove", *map(str, centre))
        h.wait_until(lambda: (root.query_pointer().root_x, root.query_pointer().root_y) == centre,
                     "the pointer at the screen's centre")
        x_keys(d, (KEY_ESC, True))
        held = d.query_keymap()[(KEY_ESC + EVDEV_TO_X) // 8] >> ((KEY_ESC + EVDEV_TO_X) % 8) & 1
        h.check(held, "the server does not hold Esc down")
        with h.running([options.program], x.program_env(name)) as program:
            expect_end_unprompted(program, "Esc held as the window opened")


KEY_A = 30


def focus_out_on_x11(options):
    """A key held as the window loses the keyboard is released for the kit: its release goes to
    the window that has the focus then, where the kit never sees it."""
    with x.xvfb() as name:
        setxkbmap(name, KEYBOARDS["us"])
        d = x.connect(name)
        with h.running([options.key_probe], x.program_env(name)) as probe:
            window = x.wait_for_window(d, probe)
            x.point_at(name, window)
            mark = len(lines_since(probe, 0, "its start"))
            x_press(d, KEY_A, True)
            lines = lines_since(probe, mark, "A went down")
            h.check(lines == [f"keys {KEY_A}"], f"A held: the kit sees {lines}")
            other = d.screen().root.create_window(0, 0, 16, 16, 0, X.CopyFromParent,
                                                  override_redirect=True)
            other.map()
            other.set_input_focus(X.RevertToPointerRoot, X.CurrentTime)
            d.sync()
            focus = d.get_input_focus().focus
            h.check(focus == other, f"the focus is on {focus}, not the other window")
            held = d.query_keymap()[(KEY_A + EVDEV_TO_X) // 8] >> ((KEY_A + EVDEV_TO_X) % 8) & 1
            h.check(held, "the server no longer holds A down")
            lines = lines_since(probe, mark + 1, "the focus went elsewhere")
            h.check(lines == ["keys"], f"A held, the focus elsewhere: the kit sees {lines}")
            x_press(d, KEY_A, False)


# --- Wayland -------------------------------------------------------------------------------------


def expect_seat_keymap(session, proof):
    """sway's seat hands clients the case's keymap: the proof key types its symbol there."""
    code, symbol = proof
    typed = w.keymap_symbol(w.seat_keymap(session), code + EVDEV_TO_X)
    h.check(typed == symbol, f"in sway's keymap key {code} types {typed!r}, not {symbol}")


def typed_on_wayland(keymap, proof, others, escape, kit_codes, options):
    with w.sway(options.program) as session, w.virtual_keyboard(session) as keyboard:
        keyboard.set_keymap(keymap)
        with session.start() as program:
            w.wait_for_lattice(session, program)
            expect_seat_keymap(session, proof)
            keyboard.tap(*others, pause=KEY_PAUSE_SECONDS)
            h.expect_still_running(program, "keys other than Escape")
            keyboard.tap(escape)
            h.expect_clean_exit(program, "Escape")
        w.wait_for_no_view(session)
        with session.start(program=session.copy_in(options.key_probe)) as probe:
            w.wait_for_view(session, probe)
            expect_seat_keymap(session, proof)
            expect_probe_reads(probe, keyboard.press,
                               [(code, kit_codes(code)) for code in [*others, escape]])


def on_wayland(keyboard, options):
    typed_on_wayland(keyboard.keymap(), keyboard.proof, keyboard.others, KEY_ESC, kit_code,
                     options)


def virtual_on_wayland(options):
    typed_on_wayland(VIRTUAL_KEYMAP, VIRTUAL_PROOF, VIRTUAL_OTHERS, VIRTUAL_ESCAPE,
                     lambda code: VIRTUAL_KIT_CODES[VIRTUAL_SYMBOLS[code - 1]], options)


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
CASES.update(keys_x11_held=held_on_x11, keys_x11_focus_out=focus_out_on_x11,
             keys_wayland_virtual=virtual_on_wayland,
             keys_wayland_held=held_on_wayland)

if __name__ == "__main__":
    sys.exit(h.run_cases(CASES, "Keyboards against keys on X11 and Wayland.", seconds=60,
                         needs=["key_probe"]))
