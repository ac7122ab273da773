// The Wayland seat (wl_seat.cpp): bound once, its keyboard and pointer handed to their pieces as
// they come and go.
#pragma once

#include "kit/linux/wayland/wl_keyboard.h"
#include "kit/linux/wayland/wl_pointer.h"

struct wl_seat;

// The one seat the kit reads, and what it has plugged in. Its listener keeps its address: it stays
// where it is until WlReleaseSeat.
struct WlSeat {
  wl_seat* seat = nullptr;
  bool has_keyboard = false;  // the keyboard watched by wl_keyboard.cpp
  bool has_pointer = false;   // the pointer watched by wl_pointer.cpp
  WlKeyboard keyboard;
  WlPointer pointer;
};

// A seat the registry announced: the first is kept (the kit reads one keyboard and shows one
// cursor), any other released at once.
void WlAddSeat(WlSeat& seat, wl_seat* announced);
// Releases the keyboard and the pointer, then the seat.
void WlReleaseSeat(WlSeat& seat);
