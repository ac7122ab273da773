// The window's title as WM_NAME, for window managers and tools that read only the ICCCM name. SDL
// sets _NET_WM_NAME right, as UTF-8, but WM_NAME as the title's bytes in the process's locale typed
// STRING (Latin-1), which in the C locale the kit runs in shows the ideographic space as "ã\302\200
// \302\200". COMPOUND_TEXT carries any character a reader's locale can show, so it is set instead.
//
// Needs: Xlib's text conversion, which encodes the title in COMPOUND_TEXT in any locale (the
// ideographic space as a two-byte CJK set). Cannot: show characters that no character set of
// COMPOUND_TEXT holds; those Xlib leaves as its default character.
#include "kit/linux/x11/x11_title.h"

#include <X11/Xutil.h>

void X11SetWmName(Display* display, Window window, const std::string& utf8_title) {
  char* list[] = {const_cast<char*>(utf8_title.c_str())};
  XTextProperty name{};
  // Negative: no conversion at all (out of memory, no locale); SDL's WM_NAME then stays.
  if (Xutf8TextListToTextProperty(display, list, 1, XCompoundTextStyle, &name) < 0) return;
  XSetWMName(display, window, &name);
  XFree(name.value);
}
