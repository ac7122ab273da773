// The Wayland seat's pointer and the cursor shown over the window (wl_pointer.cpp), handed to it
// by the seat (wl_seat.cpp).
#pragma once

#include <string>

struct wl_compositor;
struct wl_cursor;
struct wl_cursor_theme;
struct wl_pointer;
struct wl_seat;
struct wl_shm;
struct wl_surface;

// The cursor theme and size the session asks for (XCURSOR_THEME, XCURSOR_SIZE); an empty theme
// is the default one.
struct WlCursorSettings {
  std::string theme;
  int size = 24;
};

// The seat's pointer while it has one, and the arrow shown over the window. Its listener keeps its
// address: it stays where it is until WlReleasePointer.
struct WlPointer {
  // What the arrow is drawn with: the display's globals and the session's theme.
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  WlCursorSettings settings;
  wl_pointer* pointer = nullptr;
  wl_cursor_theme* theme = nullptr;  // loaded at the first entry
  wl_cursor* arrow = nullptr;
  wl_surface* surface = nullptr;
};

// What the arrow is drawn with, given before the window's surface exists (the pointer enters
// nothing before); kept while the pointer comes and goes.
void WlUseCursor(WlPointer& pointer, wl_compositor* compositor, wl_shm* shm,
                 const WlCursorSettings& cursor);
// The seat has a pointer: the theme's arrow is shown while it is over the window.
void WlWatchPointer(WlPointer& pointer, wl_seat* seat);
// The pointer is gone, or the window closes.
void WlReleasePointer(WlPointer& pointer);
