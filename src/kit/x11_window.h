// The X11 side of the Linux platform (x11_window.cpp): the window SDL2 makes on an X server, its
// picture put in place by x11_present.cpp.
#pragma once

#include "kit/platform.h"

// Opens the window on the X server `display_name` names (null: DISPLAY is not set).
StartError X11OpenWindow(const KitSettings& settings, const char* display_name);
void X11CloseWindow();
void X11PumpEvents();
void X11Present(const DrawScreen& screen);
