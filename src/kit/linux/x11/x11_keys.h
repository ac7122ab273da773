// The X server's keys in the kit's numbering (x11_keys.cpp), read from the raw X events SDL2
// passes on.
#pragma once

#include <X11/Xlib.h>

// Reads the names the server's XKB gives its key codes. False when it gives none: the window
// then takes SDL's scan codes instead of the raw events.
bool X11ReadKeyNames(Display* display);
// Reports the keys of a raw key, focus or mapping event through KitOnKey; other events are not
// its business.
void X11HandleKeyEvent(const XEvent& event);
