// The screen kept awake while the X11 window is shown (x11_saver.cpp).
#pragma once

#include <X11/Xlib.h>

// Whether the server can suspend its screen saver for a client (MIT-SCREEN-SAVER 1.1 or later).
bool X11CanSuspendSaver(Display* display);
// Suspends the screen saver and display power saving while `shown`, lets them run again when not.
// Closing the connection lets them run again too.
void X11SuspendSaver(Display* display, bool shown);
