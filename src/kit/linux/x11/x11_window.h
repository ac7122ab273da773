// The X11 side of the Linux platform (x11_window.cpp): the kit's window on an X server, made with
// Xlib, its picture put in place by x11_present.cpp.
#pragma once

#include <X11/X.h>

#include <string>

#include "kit/platform.h"

// What the session's environment says of the X11 window (read by platform_linux.cpp).
struct X11Request {
  const char* display_name = nullptr;  // DISPLAY; null where it is not set
  std::string startup_id;              // DESKTOP_STARTUP_ID, the launcher's; empty: none
  VisualID visual_id = 0;              // the visual to make the window on; 0: the screen's default
};

// Opens the window on the X server the request names and waits until it is shown. A launcher's
// startup ID is set on the window and its launch ended once the window is shown.
StartError X11OpenWindow(const KitSettings& settings, const X11Request& request);
void X11CloseWindow();
// Handles every pending event. While the window is hidden it waits for the next one instead of
// returning, unless `wake_fd` becomes readable (a quit signal) or the wait is interrupted.
void X11PumpEvents(int wake_fd);
void X11Present(const DrawScreen& screen);
// For a quit signal's handler (async-signal-safe): the kit will not wait on the X server again.
// Where it is waiting now (writing a frame, or for a reply), the connection is cut, and the
// process ends with status 0 (KitOnQuitCut) instead of waiting on a server that may never answer.
void X11CutConnectionForQuit();
