// The Wayland seat's pointer: on Wayland a client sets the cursor over its own surfaces, and one
// that sets none keeps whatever cursor the pointer came in with (a resize arrow, say). The theme's
// arrow is set on every entry.
//
// Needs: libwayland-cursor (which has built-in cursors where no theme is installed) and a seat's
// pointer (wl_seat.cpp hands it over). Cannot: animate cursors or follow the output's scale (the
// arrow is the theme's size); the pointer's motion and buttons mean nothing to the program and are
// ignored.
#include "kit/linux/wayland/wl_pointer.h"

#include <cstdint>

#include "kit/linux/wayland/wl_library.h"

namespace {

constexpr const char* kArrowNames[] = {"default", "left_ptr"};

wl_cursor* LoadArrow(WlPointer& p) {
  if (p.theme == nullptr) {
    const char* name = p.settings.theme.empty() ? nullptr : p.settings.theme.c_str();
    p.theme = wl_cursor_theme_load(name, p.settings.size, p.shm);
  }
  if (p.theme == nullptr) return nullptr;
  for (const char* arrow_name : kArrowNames) {
    if (wl_cursor* arrow = wl_cursor_theme_get_cursor(p.theme, arrow_name)) return arrow;
  }
  return nullptr;
}

void OnEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* /*surface*/,
             wl_fixed_t /*x*/, wl_fixed_t /*y*/) {
  WlPointer& p = *static_cast<WlPointer*>(data);
  if (p.arrow == nullptr) p.arrow = LoadArrow(p);
  if (p.arrow == nullptr || p.arrow->image_count == 0) return;
  wl_cursor_image* image = p.arrow->images[0];
  wl_buffer* buffer = wl_cursor_image_get_buffer(image);
  if (buffer == nullptr) return;
  if (p.surface == nullptr) p.surface = wl_compositor_create_surface(p.compositor);
  wl_surface_attach(p.surface, buffer, 0, 0);
  wl_surface_damage(p.surface, 0, 0, static_cast<int32_t>(image->width),
                    static_cast<int32_t>(image->height));
  wl_surface_commit(p.surface);
  wl_pointer_set_cursor(pointer, serial, p.surface, static_cast<int32_t>(image->hotspot_x),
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

void WlUseCursor(WlPointer& pointer, wl_compositor* compositor, wl_shm* shm,
                 const WlCursorSettings& cursor) {
  pointer.compositor = compositor;
  pointer.shm = shm;
  pointer.settings = cursor;
}

void WlWatchPointer(WlPointer& pointer, wl_seat* seat) {
  pointer.pointer = wl_seat_get_pointer(seat);
  wl_pointer_add_listener(pointer.pointer, &kPointerListener, &pointer);
}

// What the arrow is drawn with stays for the next pointer the seat may get.
void WlReleasePointer(WlPointer& pointer) {
  if (pointer.pointer != nullptr) wl_pointer_destroy(pointer.pointer);
  if (pointer.surface != nullptr) wl_surface_destroy(pointer.surface);
  if (pointer.theme != nullptr) wl_cursor_theme_destroy(pointer.theme);
  pointer.pointer = nullptr;
  pointer.theme = nullptr;
  pointer.arrow = nullptr;
  pointer.surface = nullptr;
}
