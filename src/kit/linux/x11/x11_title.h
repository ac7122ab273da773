// The window's title as WM_NAME for X clients that read no _NET_WM_NAME (x11_title.cpp).
#pragma once

#include <X11/Xlib.h>

#include <string>

// Sets WM_NAME to the UTF-8 title as COMPOUND_TEXT.
void X11SetWmName(Display* display, Window window, const std::string& utf8_title);
