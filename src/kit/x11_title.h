// The window's title for X window managers and tools (x11_title.cpp).
#pragma once

#include <X11/Xlib.h>

#include <string>

// Sets _NET_WM_NAME to the UTF-8 title, and WM_NAME to it as COMPOUND_TEXT.
void X11SetTitle(Display* display, Window window, const std::string& utf8_title);
