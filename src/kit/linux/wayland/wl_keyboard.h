// The Wayland seat's keyboard (wl_keyboard.cpp), handed to it by the seat (wl_seat.cpp).
#pragma once

struct wl_keyboard;
struct wl_seat;
struct xkb_context;
struct xkb_keymap;

// The seat's keyboard while it has one, and what its keys are read with. Its listener keeps its
// address: it stays where it is until WlReleaseKeyboard.
struct WlKeyboard {
  wl_keyboard* keyboard = nullptr;
  xkb_context* xkb = nullptr;
  // The keyboard's current keymap; null until one is read, or when none could be: keys are then
  // taken as the physical keys their evdev codes name.
  xkb_keymap* keymap = nullptr;
};

// The seat has a keyboard: its keys are reported through KitOnKey.
void WlWatchKeyboard(WlKeyboard& keyboard, wl_seat* seat);
// The keyboard is gone, or the window closes: its keys are released (KitOnFocusLost).
void WlReleaseKeyboard(WlKeyboard& keyboard);
