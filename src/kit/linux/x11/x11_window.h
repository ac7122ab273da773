// The X11 side of the Linux platform (x11_window.cpp): the window SDL2 makes on an X server, its
// picture put in place by x11_present.cpp.
#pragma once

#include <string>

#include "kit/platform.h"

// Opens the window on the X server `display_name` names (null: DISPLAY is not set). A launcher's
// `startup_id` (DESKTOP_STARTUP_ID; empty: none) is set on the window and its launch ended once
// the window is mapped.
StartError X11OpenWindow(const KitSettings& settings, const char* display_name,
                         const std::string& startup_id);
void X11CloseWindow();
// Handles every pending event. While the window is hidden it waits for the next one instead of
// returning, unless `wake_fd` becomes readable (a quit signal) or the wait is interrupted.
void X11PumpEvents(int wake_fd);
void X11Present(const DrawScreen& screen);
