// The Wayland seat: the first one the compositor offers (wl_display.cpp binds each and hands it
// here), whose capabilities say when a keyboard or a pointer is plugged in or out; each is handed
// to its piece (wl_keyboard.cpp, wl_pointer.cpp) as it comes and released as it goes.
//
// Needs: a wl_seat (version 4 or later is used when offered). Cannot: read a second seat's
// keyboard or show a cursor for it.
#include "kit/linux/wayland/wl_seat.h"

#include <cstdint>

#include "kit/linux/wayland/wl_library.h"

namespace {

void OnCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
  WlSeat& s = *static_cast<WlSeat*>(data);
  const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (keyboard && !s.has_keyboard) WlWatchKeyboard(s.keyboard, seat);
  if (!keyboard && s.has_keyboard) WlReleaseKeyboard(s.keyboard);
  if (pointer && !s.has_pointer) WlWatchPointer(s.pointer, seat);
  if (!pointer && s.has_pointer) WlReleasePointer(s.pointer);
  s.has_keyboard = keyboard;
  s.has_pointer = pointer;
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

void WlAddSeat(WlSeat& seat, wl_seat* announced) {
  if (seat.seat != nullptr) {
    ReleaseSeatObject(announced);
    return;
  }
  seat.seat = announced;
  wl_seat_add_listener(announced, &kSeatListener, &seat);
}

void WlReleaseSeat(WlSeat& seat) {
  if (seat.has_keyboard) WlReleaseKeyboard(seat.keyboard);
  if (seat.has_pointer) WlReleasePointer(seat.pointer);
  if (seat.seat != nullptr) ReleaseSeatObject(seat.seat);
  seat = WlSeat{};
}
