// The Wayland seat's keyboard (wl_keyboard.cpp), handed to it by the seat (wl_seat.cpp).
#pragma once

struct wl_seat;

// The seat has a keyboard: its keys are reported through KitOnKey.
void WlWatchKeyboard(wl_seat* seat);
// The keyboard is gone, or the window closes: its keys are released (KitOnFocusLost).
void WlReleaseKeyboard();
