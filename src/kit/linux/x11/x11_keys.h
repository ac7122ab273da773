// The X server's keys in the kit's numbering (x11_keys.cpp), read from the window's key events.
#pragma once

#include <X11/Xlib.h>

// Reads the names the server's XKB gives its key codes. False when it gives none: the key codes
// are then read as evdev's codes plus 8.
bool X11ReadKeyNames(Display* display);
// Reads them unless they were read since X11ForgetKeyNames: a key event reads them first, so a key
// pressed before the window reads them on its own is read by them.
void X11ReadKeyNamesOnce(Display* display);
// The names read on a connection now closed: the next window's are read anew.
void X11ForgetKeyNames();
// Asks XKB for presses alone while a key repeats, so that a held key never reads as released.
void X11DetectAutoRepeat(Display* display);
// Reports the keys of a key, focus or mapping event through KitOnKey; other events are not its
// business.
void X11HandleKeyEvent(const XEvent& event);
