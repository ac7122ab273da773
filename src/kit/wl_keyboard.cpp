// The Wayland seat's keyboard: evdev key codes turned into the kit's numbering, and the keyboard
// leaving the window reported as lost focus.
//
// Needs: a wl_seat (version 4 or later is used when offered). Cannot: translate keys through the
// keymap: the kit reads physical keys only, so the keymap is closed unread and no xkbcommon is
// loaded. Key repeat is the client's business on Wayland and the kit wants none.
#include "kit/wl_keyboard.h"

#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>

#include "kit/key_codes.h"
#include "kit/platform.h"

namespace {

wl_seat* g_seat = nullptr;
wl_keyboard* g_keyboard = nullptr;

void OnKeymap(void* /*data*/, wl_keyboard* /*keyboard*/, uint32_t /*format*/, int32_t fd,
              uint32_t /*size*/) {
  close(fd);
}

// Keys already down when the window gets the keyboard were pressed elsewhere: not ours.
void OnEnter(void* /*data*/, wl_keyboard* /*keyboard*/, uint32_t /*serial*/,
             wl_surface* /*surface*/, wl_array* /*keys*/) {}

void OnLeave(void* /*data*/, wl_keyboard* /*keyboard*/, uint32_t /*serial*/,
             wl_surface* /*surface*/) {
  KitOnFocusLost();
}

void OnKey(void* /*data*/, wl_keyboard* /*keyboard*/, uint32_t /*serial*/, uint32_t /*time*/,
           uint32_t key, uint32_t state) {
  KitOnKey(DirectInputFromEvdev(static_cast<int>(key)), state == WL_KEYBOARD_KEY_STATE_PRESSED);
}

void OnModifiers(void* /*data*/, wl_keyboard* /*keyboard*/, uint32_t /*serial*/,
                 uint32_t /*depressed*/, uint32_t /*latched*/, uint32_t /*locked*/,
                 uint32_t /*group*/) {}

void OnRepeatInfo(void* /*data*/, wl_keyboard* /*keyboard*/, int32_t /*rate*/, int32_t /*delay*/) {}

constexpr wl_keyboard_listener kKeyboardListener = {OnKeymap, OnEnter,     OnLeave,
                                                    OnKey,    OnModifiers, OnRepeatInfo};

void ReleaseKeyboard() {
  if (g_keyboard == nullptr) return;
  if (wl_keyboard_get_version(g_keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
    wl_keyboard_release(g_keyboard);
  } else {
    wl_keyboard_destroy(g_keyboard);
  }
  g_keyboard = nullptr;
  KitOnFocusLost();
}

// A seat gains and loses its keyboard as keyboards are plugged in and out.
void OnCapabilities(void* /*data*/, wl_seat* seat, uint32_t capabilities) {
  const bool has_keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (has_keyboard && g_keyboard == nullptr) {
    g_keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(g_keyboard, &kKeyboardListener, nullptr);
  } else if (!has_keyboard) {
    ReleaseKeyboard();
  }
}

void OnName(void* /*data*/, wl_seat* /*seat*/, const char* /*name*/) {}

constexpr wl_seat_listener kSeatListener = {OnCapabilities, OnName};

}  // namespace

void WlWatchSeat(wl_seat* seat) {
  if (g_seat != nullptr) {  // the kit reads one keyboard: the first seat's
    wl_seat_destroy(seat);
    return;
  }
  g_seat = seat;
  wl_seat_add_listener(g_seat, &kSeatListener, nullptr);
}

void WlReleaseSeat() {
  ReleaseKeyboard();
  if (g_seat == nullptr) return;
  if (wl_seat_get_version(g_seat) >= WL_SEAT_RELEASE_SINCE_VERSION) {
    wl_seat_release(g_seat);
  } else {
    wl_seat_destroy(g_seat);
  }
  g_seat = nullptr;
}
