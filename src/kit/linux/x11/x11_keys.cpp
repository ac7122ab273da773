// The X server's keys in the kit's numbering: each X key code by the name the server's XKB gives
// it (xkb_keys.cpp, as on Wayland), so layouts and options such as caps:swapescape leave the
// physical keys where they are; keys already down when the window gets the keyboard are held.
//
// Needs: the XKB extension with key names (every X.Org and Xwayland server has it), read through
// Xlib. Cannot: see the keys SDL2 filters out for an input method; the kit stops text input, so
// none is.
#include "kit/linux/x11/x11_keys.h"

#include <X11/XKBlib.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "kit/linux/xkb_keys.h"
#include "kit/platform.h"

namespace {

constexpr int kKeycodeCount = 256;  // X key codes are 8 to 255
constexpr int kBitsPerByte = 8;

// The kit's code of each X key code, from the last names read.
std::array<uint8_t, kKeycodeCount> g_codes{};

int KitCodeOfKeycode(unsigned keycode) { return keycode < kKeycodeCount ? g_codes[keycode] : 0; }

// The window has just got the keyboard: whatever is down now was pressed before and is held.
void ReportHeldKeys(Display* display) {
  char keys[kKeycodeCount / kBitsPerByte];
  XQueryKeymap(display, keys);
  for (unsigned keycode = 0; keycode < kKeycodeCount; ++keycode) {
    if ((keys[keycode / kBitsPerByte] >> (keycode % kBitsPerByte) & 1) != 0) {
      KitOnKey(KitCodeOfKeycode(keycode), true);
    }
  }
}

// A focus change inside the window, or one a keyboard grab makes, brings no keys of elsewhere.
bool GotTheKeyboard(const XFocusChangeEvent& focus) {
  return focus.mode != NotifyGrab && focus.mode != NotifyUngrab && focus.detail != NotifyInferior;
}

}  // namespace

bool X11ReadKeyNames(Display* display) {
  XkbDescPtr xkb = XkbGetMap(display, 0, XkbUseCoreKbd);  // the key code range alone
  if (xkb == nullptr) return false;
  bool named = false;
  g_codes.fill(0);
  if (XkbGetNames(display, XkbKeyNamesMask, xkb) == Success && xkb->names != nullptr &&
      xkb->names->keys != nullptr) {
    for (int keycode = xkb->min_key_code; keycode <= xkb->max_key_code; ++keycode) {
      char name[XkbKeyNameLength + 1] = {};
      std::memcpy(name, xkb->names->keys[keycode].name, XkbKeyNameLength);
      named = named || name[0] != '\0';
      const KeySym symbol = XkbKeycodeToKeysym(display, static_cast<KeyCode>(keycode), 0, 0);
      g_codes[static_cast<size_t>(keycode)] =
          static_cast<uint8_t>(KitCodeOfXkbKey(name, static_cast<uint32_t>(symbol)));
    }
  }
  XkbFreeKeyboard(xkb, 0, True);
  return named;
}

void X11HandleKeyEvent(const XEvent& event) {
  switch (event.type) {
    case KeyPress:
    case KeyRelease:
      KitOnKey(KitCodeOfKeycode(event.xkey.keycode), event.type == KeyPress);
      break;
    case FocusIn:
      if (GotTheKeyboard(event.xfocus)) ReportHeldKeys(event.xfocus.display);
      break;
    case MappingNotify:  // another keyboard, or other keycodes: the names are read again
      if (event.xmapping.request == MappingKeyboard) X11ReadKeyNames(event.xmapping.display);
      break;
    default:
      break;
  }
}
