// Startup notification on X11 (x11_startup.cpp): the launcher's ID on the window, and the message
// that ends the launch once the window is shown.
#pragma once

#include <X11/Xlib.h>

#include <string>

// Sets _NET_STARTUP_ID on the window, for the window manager to match it to its launch. Before
// the window is mapped.
void X11SetStartupId(Display* display, Window window, const std::string& startup_id);
// Broadcasts "remove" for the launch: the launcher stops its busy cursor. Once the window is
// mapped.
void X11SendStartupComplete(Display* display, Window window, const std::string& startup_id);
