// The native Wayland side of the Linux platform (wl_window.cpp): the window where the session's
// compositor is used, its frames in wl_buffers.cpp and its keys in wl_keyboard.cpp.
#pragma once

#include <string>

#include "kit/platform.h"

// Connects to the compositor libwayland finds (WAYLAND_SOCKET or WAYLAND_DISPLAY, named
// `display_name` in messages) and waits, within a bound, until it has configured and shown the
// window.
StartError WlOpenWindow(const KitSettings& settings, const std::string& display_name);
void WlCloseWindow();
// Never blocks: handles what the compositor has sent and sends what is queued.
void WlPumpEvents();
void WlPresent(const DrawScreen& screen);
