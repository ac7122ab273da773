// The native Wayland side of the Linux platform (wl_window.cpp): the window where the session's
// compositor is used, its frames in wl_buffers.cpp and its keys in wl_keyboard.cpp.
#pragma once

#include <string>

#include "kit/linux/wayland/wl_pointer.h"
#include "kit/platform.h"

// What the session asks of the window beyond the kit's settings.
struct WlDesktopSettings {
  std::string activation_token;  // XDG_ACTIVATION_TOKEN, from the launcher that started it
  WlCursorSettings cursor;
};

// Connects to the compositor libwayland finds (WAYLAND_SOCKET or WAYLAND_DISPLAY, named
// `display_name` in messages) and waits, within a bound, until it has configured and shown the
// window.
StartError WlOpenWindow(const KitSettings& settings, const std::string& display_name,
                        const WlDesktopSettings& desktop);
void WlCloseWindow();
// Handles what the compositor has sent and sends what is queued; blocks only while the compositor
// shows the window nowhere, until it sends something or `quit_fd` (a quit signal's pipe, or -1)
// is readable.
void WlPumpEvents(int quit_fd);
void WlPresent(const DrawScreen& screen);
// Memory for the core to draw the next frame in, where the window's buffer is the picture as it
// is (platform.h's PlatformLendScreen), and the frame drawn there shown.
LentScreen WlLendScreen(const uint32_t* shown);
void WlPresentLent();
