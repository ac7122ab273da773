// The Wayland seat: the first one the compositor offers, bound once, whose capabilities say when a
// keyboard or a pointer is plugged in or out; each is handed to its piece (wl_keyboard.cpp,
// wl_pointer.cpp) as it comes and released as it goes.
//
// Needs: a wl_seat (version 4 or later is used when offered). Cannot: read a second seat's
// keyboard or show a cursor for it.
#include "kit/linux/wayland/wl_seat.h"

#include <wayland-client.h>

#include <cstdint>

#include "kit/linux/wayland/wl_keyboard.h"
#include "kit/linux/wayland/wl_pointer.h"

namespace {

struct Seat {
  wl_seat* seat = nullptr;
  bool keyboard = false;  // handed to wl_keyboard.cpp
  bool pointer = false;   // handed to wl_pointer.cpp
};

Seat g_seat;

void OnCapabilities(void* /*data*/, wl_seat* seat, uint32_t capabilities) {
  const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (keyboard && !g_seat.keyboard) WlWatchKeyboard(seat);
  if (!keyboard && g_seat.keyboard) WlReleaseKeyboard();
  if (pointer && !g_seat.pointer) WlWatchPointer(seat);
  if (!pointer && g_seat.pointer) WlReleasePointer();
  g_seat.keyboard = keyboard;
  g_seat.pointer = pointer;
}

void OnName(void* /*data*/, wl_seat* /*seat*/, const char* /*name*/) {}

constexpr wl_seat_listener kSeatListener = [] {
  wl_seat_listener listener{};
  listener.capabilities = OnCapabilities;
  listener.name = OnName;
  return listener;
}();

void ReleaseSeatObject(wl_seat* seat) {
  if (wl_seat_get_version(seat) >= WL_SEAT_RELEASE_SINCE_VERSION) {
    wl_seat_release(seat);
  } else {
    wl_seat_destroy(seat);
  }
}

}  // namespace

void WlAddSeat(wl_seat* seat) {
  if (g_seat.seat != nullptr) {
    ReleaseSeatObject(seat);
    return;
  }
  g_seat.seat = seat;
  wl_seat_add_listener(seat, &kSeatListener, nullptr);
}

void WlReleaseSeat() {
  if (g_seat.keyboard) WlReleaseKeyboard();
  if (g_seat.pointer) WlReleasePointer();
  if (g_seat.seat != nullptr) ReleaseSeatObject(g_seat.seat);
  g_seat = Seat{};
}
