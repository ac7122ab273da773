// The window's icon for X window managers, panels and task switchers (x11_icon.cpp).
#pragma once

#include <X11/Xlib.h>

// Sets _NET_WM_ICON on the window: the program's icon at 16, 32 and 48 pixels.
void X11SetWindowIcon(Display* display, Window window);
