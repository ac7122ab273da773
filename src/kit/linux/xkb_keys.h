// Keys as XKB describes them (xkb_keys.cpp), shared by the X11 and the Wayland keyboard.
#pragma once

#include <cstdint>

// The kit's code of the key XKB names `name` in the standard keycodes of evdev keyboards ("ESC",
// "AE01", "CAPS", ...); 0 for any other name.
int KitCodeOfXkbKeyName(const char* name);
// The kit's code of the key that types `keysym` on a US keyboard, shifted or not; 0 when no key of
// that keyboard does.
int KitCodeOfKeysym(uint32_t keysym);
// One key of a keymap: a standard name means a physical key, read by its place; any other name is
// a virtual keyboard's key, read by the symbol its first level types.
int KitCodeOfXkbKey(const char* name, uint32_t level_one_keysym);
