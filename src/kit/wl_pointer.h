// The Wayland seat's pointer and the cursor shown over the window (wl_pointer.cpp).
#pragma once

#include <string>

struct wl_compositor;
struct wl_seat;
struct wl_shm;

// The cursor theme and size the session asks for (XCURSOR_THEME, XCURSOR_SIZE); an empty theme
// is the default one.
struct WlCursorSettings {
  std::string theme;
  int size = 24;
};

// Watches the seat's pointer and shows the theme's arrow while it is over the window.
void WlWatchPointer(wl_seat* seat, wl_compositor* compositor, wl_shm* shm,
                    const WlCursorSettings& cursor);
void WlReleasePointer();
