// The Wayland seat's keyboard: each key turned into the kit's numbering through the keymap the
// compositor sends, keys already down when the window gets the keyboard reported held, and the
// keyboard leaving the window reported as lost focus.
//
// Needs: a seat's keyboard (wl_seat.cpp hands it over) and libxkbcommon to read the keymap.
// Cannot: type text or track modifiers: the kit reads keys, not characters, so no xkb_state is
// kept. Key repeat is the client's business on Wayland and the kit wants none.
#include "kit/linux/wayland/wl_keyboard.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>

#include "kit/key_codes.h"
#include "kit/linux/wayland/wl_library.h"
#include "kit/linux/xkb_keys.h"
#include "kit/platform.h"

namespace {

// Wayland's key codes are evdev codes; XKB numbers the same keys 8 higher.
constexpr uint32_t kXkbKeycodeOffset = 8;

WlKeyboard& Of(void* data) { return *static_cast<WlKeyboard*>(data); }

// xkbcommon's complaints go to the kit's log, never to a user's terminal.
[[gnu::format(printf, 3, 0)]] void LogXkb(xkb_context* /*context*/, xkb_log_level /*level*/,
                                          const char* format, va_list args) {
  KitLogFormatted("xkbcommon", format, args);
}

void DropKeymap(WlKeyboard& keyboard) {
  xkb_keymap_unref(keyboard.keymap);
  keyboard.keymap = nullptr;
}

// The compositor's keymap is complete in itself: nothing is read from the include paths.
xkb_keymap* ReadKeymap(WlKeyboard& keyboard, int32_t fd, uint32_t size) {
  if (keyboard.xkb == nullptr) {
    keyboard.xkb = xkb_context_new(static_cast<xkb_context_flags>(
        XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (keyboard.xkb == nullptr) return nullptr;
    xkb_context_set_log_fn(keyboard.xkb, LogXkb);
  }
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (text == MAP_FAILED) return nullptr;
  // Compositors end the text with a NUL and count it in `size`; the parser wants the text alone.
  const char* keymap_text = static_cast<const char*>(text);
  const size_t length = keymap_text[size - 1] == '\0' ? size - 1 : size;
  xkb_keymap* keymap = xkb_keymap_new_from_buffer(
      keyboard.xkb, keymap_text, length, XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(text, size);
  return keymap;
}

void OnKeymap(void* data, wl_keyboard* /*keyboard*/, uint32_t format, int32_t fd, uint32_t size) {
  WlKeyboard& keyboard = Of(data);
  DropKeymap(keyboard);
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
    keyboard.keymap = ReadKeymap(keyboard, fd, size);
  }
  close(fd);
  if (keyboard.keymap == nullptr) KitLog("keyboard", "no keymap read: keys taken as evdev codes");
}

int KitCodeOfWaylandKey(const WlKeyboard& keyboard, uint32_t key) {
  if (keyboard.keymap == nullptr) return KitCodeOfEvdev(static_cast<int>(key));
  const xkb_keycode_t keycode = key + kXkbKeycodeOffset;
  const xkb_keysym_t* symbols = nullptr;
  const int count = xkb_keymap_key_get_syms_by_level(keyboard.keymap, keycode, 0, 0, &symbols);
  return KitCodeOfXkbKey(xkb_keymap_key_get_name(keyboard.keymap, keycode),
                         count > 0 ? symbols[0] : XKB_KEY_NoSymbol);
}

// Keys already down when the window gets the keyboard are held, as they are on the other window
// systems: Escape held then ends the program at its next key test.
void OnEnter(void* data, wl_keyboard* /*keyboard*/, uint32_t /*serial*/, wl_surface* /*surface*/,
             wl_array* keys) {
  const auto* key = static_cast<const uint32_t*>(keys->data);
  for (size_t i = 0; i < keys->size / sizeof *key; ++i) {
    KitOnKey(KitCodeOfWaylandKey(Of(data), key[i]), true);
  }
}

void OnLeave(void* /*data*/, wl_keyboard* /*keyboard*/, uint32_t /*serial*/,
             wl_surface* /*surface*/) {
  KitOnFocusLost();
}

void OnKey(void* data, wl_keyboard* /*keyboard*/, uint32_t /*serial*/, uint32_t /*time*/,
           uint32_t key, uint32_t state) {
  KitOnKey(KitCodeOfWaylandKey(Of(data), key), state == WL_KEYBOARD_KEY_STATE_PRESSED);
}

void OnModifiers(void* /*data*/, wl_keyboard* /*keyboard*/, uint32_t /*serial*/,
                 uint32_t /*depressed*/, uint32_t /*latched*/, uint32_t /*locked*/,
                 uint32_t /*group*/) {}

void OnRepeatInfo(void* /*data*/, wl_keyboard* /*keyboard*/, int32_t /*rate*/, int32_t /*delay*/) {}

constexpr wl_keyboard_listener kKeyboardListener = [] {
  wl_keyboard_listener listener{};
  listener.keymap = OnKeymap;
  listener.enter = OnEnter;
  listener.leave = OnLeave;
  listener.key = OnKey;
  listener.modifiers = OnModifiers;
  listener.repeat_info = OnRepeatInfo;
  return listener;
}();

}  // namespace

void WlWatchKeyboard(WlKeyboard& keyboard, wl_seat* seat) {
  keyboard.keyboard = wl_seat_get_keyboard(seat);
  wl_keyboard_add_listener(keyboard.keyboard, &kKeyboardListener, &keyboard);
}

void WlReleaseKeyboard(WlKeyboard& keyboard) {
  if (keyboard.keyboard == nullptr) return;
  if (wl_keyboard_get_version(keyboard.keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
    wl_keyboard_release(keyboard.keyboard);
  } else {
    wl_keyboard_destroy(keyboard.keyboard);
  }
  DropKeymap(keyboard);
  xkb_context_unref(keyboard.xkb);
  keyboard = WlKeyboard{};
  KitOnFocusLost();
}
