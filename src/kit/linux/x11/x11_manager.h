// What the X11 window tells the window manager, and the window manager's messages answered
// (x11_manager.cpp).
#pragma once

#include <X11/Xlib.h>

#include "kit/linux/scale_layout.h"

// Where the window goes on the screen and how large it is.
struct X11Placement {
  int x = 0;
  int y = 0;
  PixelSize size;
};

// Sets what the window manager reads before the window is mapped: WM_CLASS, WM_CLIENT_MACHINE,
// _NET_WM_PID, WM_HINTS, WM_PROTOCOLS, _NET_WM_WINDOW_TYPE, and the place and size (fixed,
// unless `fullscreen`: then _NET_WM_STATE_FULLSCREEN, and the compositor asked to stand aside).
void X11DescribeToManager(Display* display, Window window, const X11Placement& placement,
                          bool fullscreen);
// WM_NORMAL_HINTS for a window of a fixed size at a place of the program's; a new scale's size
// is set here before the window is resized.
void X11FixPlacement(Display* display, Window window, const X11Placement& placement);
// Handles a client message to the window: a ping is answered at once. True for a close request.
bool X11HandleManagerMessage(const XClientMessageEvent& message);
