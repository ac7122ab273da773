// The X server's keys in the kit's numbering: each X key code by the name the server's XKB gives
// it (xkb_keys.cpp, as on Wayland), so layouts and options such as caps:swapescape leave the
// physical keys where they are; where the server names no keys, by the key code itself, which X
// servers on Linux number as evdev's codes plus 8. Keys already down when the window gets the
// keyboard are held; a key held down repeats as presses alone, without releases between them.
//
// Needs: Xlib; the XKB extension for key names and detectable auto-repeat (every X.Org and
// Xwayland server has it). Cannot: read text: no input method is opened, so a dead key or a
// compose sequence reaches the kit as the keys pressed.
#include "kit/linux/x11/x11_keys.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "kit/key_codes.h"
#include "kit/linux/x11/x11_library.h"
#include "kit/linux/xkb_keys.h"
#include "kit/platform.h"

namespace {

constexpr int kKeycodeCount = 256;  // X key codes are 8 to 255
constexpr int kBitsPerByte = 8;
constexpr int kEvdevOffset = 8;  // an X key code on Linux is the evdev code plus this

// The kit's code of each X key code, from the last names read; read at the window's first key
// event or just after its first frame, whichever comes first (the first frame waits for neither).
std::array<uint8_t, kKeycodeCount> g_codes{};
bool g_names_read = false;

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

// A focus change inside the window, or one a keyboard grab makes, moves no keys between the window
// and elsewhere.
bool GotTheKeyboard(const XFocusChangeEvent& focus) {
  return focus.mode != NotifyGrab && focus.mode != NotifyUngrab && focus.detail != NotifyInferior;
}

// The key codes as the evdev codes they stand for, where the server gives no names.
void ReadEvdevCodes() {
  for (int keycode = kEvdevOffset; keycode < kKeycodeCount; ++keycode) {
    g_codes[static_cast<size_t>(keycode)] =
        static_cast<uint8_t>(KitCodeOfEvdev(keycode - kEvdevOffset));
  }
}

// The names the server's XKB gives its key codes; false where it gives none.
bool ReadXkbNames(Display* display) {
  XkbDescPtr xkb = XkbGetMap(display, 0, XkbUseCoreKbd);  // the key code range alone
  if (xkb == nullptr) return false;
  bool named = false;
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

}  // namespace

bool X11ReadKeyNames(Display* display) {
  g_names_read = true;
  g_codes.fill(0);
  if (ReadXkbNames(display)) return true;
  g_codes.fill(0);
  ReadEvdevCodes();
  return false;
}

void X11ReadKeyNamesOnce(Display* display) {
  if (g_names_read) return;
  if (!X11ReadKeyNames(display)) KitLog("keys", "the X server names no keys: evdev's codes");
}

void X11ForgetKeyNames() { g_names_read = false; }

void X11DetectAutoRepeat(Display* display) {
  Bool supported = False;
  XkbSetDetectableAutoRepeat(display, True, &supported);
}

void X11HandleKeyEvent(const XEvent& event) {
  switch (event.type) {
    case KeyPress:
    case KeyRelease:
      X11ReadKeyNamesOnce(event.xkey.display);
      KitOnKey(KitCodeOfKeycode(event.xkey.keycode), event.type == KeyPress);
      break;
    case FocusIn:
      if (!GotTheKeyboard(event.xfocus)) break;
      X11ReadKeyNamesOnce(event.xfocus.display);
      ReportHeldKeys(event.xfocus.display);
      break;
    case FocusOut:  // the keys released elsewhere are never seen here
      if (GotTheKeyboard(event.xfocus)) KitOnFocusLost();
      break;
    case MappingNotify:  // another keyboard, or other keycodes: the names are read again
      if (event.xmapping.request == MappingKeyboard) X11ReadKeyNames(event.xmapping.display);
      break;
    default:
      break;
  }
}
