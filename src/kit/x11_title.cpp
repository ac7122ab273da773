// The window's title: _NET_WM_NAME as UTF-8 for window managers that follow EWMH, and WM_NAME for
// tools that read only the ICCCM name, as COMPOUND_TEXT, which carries any character a reader's
// locale can show (typed STRING, Latin-1, the ideographic space would read "ã\302\200\302\200" in
// the C locale the kit runs in).
//
// Needs: Xlib's text conversion, which encodes the title in COMPOUND_TEXT in any locale (the
// ideographic space as a two-byte CJK set). Cannot: show in WM_NAME characters that no character
// set of COMPOUND_TEXT holds; those Xlib leaves as its default character.
#include "kit/x11_title.h"

#include <X11/Xutil.h>

void X11SetTitle(Display* display, Window window, const std::string& utf8_title) {
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                  XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8_title.data()),
                  static_cast<int>(utf8_title.size()));
  char* list[] = {const_cast<char*>(utf8_title.c_str())};
  XTextProperty name{};
  // Negative: no conversion at all (out of memory, no locale); _NET_WM_NAME still names it.
  if (Xutf8TextListToTextProperty(display, list, 1, XCompoundTextStyle, &name) < 0) return;
  XSetWMName(display, window, &name);
  XFree(name.value);
}
