// The window's title for X window managers and tools (x11_title.cpp).
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <string_view>

// COMPOUND_TEXT of a code page 932 title whose characters are all printable ASCII or JIS X 0208
// (the standard rows of Shift-JIS); none where one is not.
std::optional<std::string> X11CompoundTextOfCp932(std::string_view cp932);
// Sets _NET_WM_NAME to the UTF-8 title, and WM_NAME to the title as COMPOUND_TEXT.
void X11SetTitle(Display* display, Window window, const std::string& utf8_title,
                 const std::string& cp932_title);
