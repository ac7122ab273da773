// The Wayland seat's pointer and the cursor shown over the window (wl_pointer.cpp), handed to it
// by the seat (wl_seat.cpp).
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

// What the arrow is drawn with, given before the window's surface exists (the pointer enters
// nothing before); kept until the next window's.
void WlUseCursor(wl_compositor* compositor, wl_shm* shm, const WlCursorSettings& cursor);
// The seat has a pointer: the theme's arrow is shown while it is over the window.
void WlWatchPointer(wl_seat* seat);
// The pointer is gone, or the window closes.
void WlReleasePointer();
