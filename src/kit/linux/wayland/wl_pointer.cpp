// The Wayland seat's pointer: on Wayland a client sets the cursor over its own surfaces, and one
// that sets none keeps whatever cursor the pointer came in with (a resize arrow, say). The theme's
// arrow is set on every entry.
//
// Needs: libwayland-cursor (which has built-in cursors where no theme is installed) and a seat's
// pointer (wl_seat.cpp hands it over). Cannot: animate cursors or follow the output's scale (the
// arrow is the theme's size); the pointer's motion and buttons mean nothing to the program and are
// ignored.
#include "kit/linux/wayland/wl_pointer.h"

#include <wayland-client.h>
#include <wayland-cursor.h>

#include <cstdint>

namespace {

constexpr const char* kArrowNames[] = {"default", "left_ptr"};

// What the arrow is drawn with: the window's globals and the session's theme.
struct CursorSource {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  WlCursorSettings settings;
};

struct Pointer {
  wl_pointer* pointer = nullptr;
  wl_cursor_theme* theme = nullptr;  // loaded at the first entry
  wl_cursor* arrow = nullptr;
  wl_surface* surface = nullptr;
};

CursorSource g_cursor;
Pointer g_pointer;

wl_cursor* LoadArrow() {
  if (g_pointer.theme == nullptr) {
    const char* name = g_cursor.settings.theme.empty() ? nullptr : g_cursor.settings.theme.c_str();
    g_pointer.theme = wl_cursor_theme_load(name, g_cursor.settings.size, g_cursor.shm);
  }
  if (g_pointer.theme == nullptr) return nullptr;
  for (const char* arrow_name : kArrowNames) {
    if (wl_cursor* arrow = wl_cursor_theme_get_cursor(g_pointer.theme, arrow_name)) return arrow;
  }
  return nullptr;
}

void OnEnter(void* /*data*/, wl_pointer* pointer, uint32_t serial, wl_surface* /*surface*/,
             wl_fixed_t /*x*/, wl_fixed_t /*y*/) {
  if (g_pointer.arrow == nullptr) g_pointer.arrow = LoadArrow();
  if (g_pointer.arrow == nullptr || g_pointer.arrow->image_count == 0) return;
  wl_cursor_image* image = g_pointer.arrow->images[0];
  wl_buffer* buffer = wl_cursor_image_get_buffer(image);
  if (buffer == nullptr) return;
  if (g_pointer.surface == nullptr) {
    g_pointer.surface = wl_compositor_create_surface(g_cursor.compositor);
  }
  wl_surface_attach(g_pointer.surface, buffer, 0, 0);
  wl_surface_damage(g_pointer.surface, 0, 0, static_cast<int32_t>(image->width),
                    static_cast<int32_t>(image->height));
  wl_surface_commit(g_pointer.surface);
  wl_pointer_set_cursor(pointer, serial, g_pointer.surface, static_cast<int32_t>(image->hotspot_x),
                        static_cast<int32_t>(image->hotspot_y));
}

void OnLeave(void* /*data*/, wl_pointer* /*pointer*/, uint32_t /*serial*/,
             wl_surface* /*surface*/) {}

void OnMotion(void* /*data*/, wl_pointer* /*pointer*/, uint32_t /*time*/, wl_fixed_t /*x*/,
              wl_fixed_t /*y*/) {}

void OnButton(void* /*data*/, wl_pointer* /*pointer*/, uint32_t /*serial*/, uint32_t /*time*/,
              uint32_t /*button*/, uint32_t /*state*/) {}

void OnAxis(void* /*data*/, wl_pointer* /*pointer*/, uint32_t /*time*/, uint32_t /*axis*/,
            wl_fixed_t /*value*/) {}

// The seat is bound at version 4 at most: the events of version 5 and later, which each
// libwayland release may add to, are never sent. Filled by name, whatever the header holds.
constexpr wl_pointer_listener kPointerListener = [] {
  wl_pointer_listener listener{};
  listener.enter = OnEnter;
  listener.leave = OnLeave;
  listener.motion = OnMotion;
  listener.button = OnButton;
  listener.axis = OnAxis;
  return listener;
}();

}  // namespace

void WlUseCursor(wl_compositor* compositor, wl_shm* shm, const WlCursorSettings& cursor) {
  g_cursor = CursorSource{compositor, shm, cursor};
}

void WlWatchPointer(wl_seat* seat) {
  g_pointer.pointer = wl_seat_get_pointer(seat);
  wl_pointer_add_listener(g_pointer.pointer, &kPointerListener, nullptr);
}

void WlReleasePointer() {
  if (g_pointer.pointer != nullptr) wl_pointer_destroy(g_pointer.pointer);
  if (g_pointer.surface != nullptr) wl_surface_destroy(g_pointer.surface);
  if (g_pointer.theme != nullptr) wl_cursor_theme_destroy(g_pointer.theme);
  g_pointer = Pointer{};
}
