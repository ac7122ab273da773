// The Wayland seat's pointer: on Wayland a client sets the cursor over its own surfaces, and one
// that sets none keeps whatever cursor the pointer came in with (a resize arrow, say). The theme's
// arrow is set on every entry.
//
// Needs: libwayland-cursor (which has built-in cursors where no theme is installed) and a seat
// with a pointer. Cannot: animate cursors or follow the output's scale (the arrow is the theme's
// size); the pointer's motion and buttons mean nothing to the program and are ignored.
#include "kit/wl_pointer.h"

#include <wayland-client.h>
#include <wayland-cursor.h>

#include <cstdint>

namespace {

constexpr const char* kArrowNames[] = {"default", "left_ptr"};

struct Pointer {
  wl_seat* seat = nullptr;
  wl_pointer* pointer = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  WlCursorSettings settings;
  wl_cursor_theme* theme = nullptr;  // loaded at the first entry
  wl_cursor* arrow = nullptr;
  wl_surface* surface = nullptr;
};

Pointer g_pointer;

wl_cursor* LoadArrow() {
  if (g_pointer.theme == nullptr) {
    const char* name =
        g_pointer.settings.theme.empty() ? nullptr : g_pointer.settings.theme.c_str();
    g_pointer.theme = wl_cursor_theme_load(name, g_pointer.settings.size, g_pointer.shm);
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
    g_pointer.surface = wl_compositor_create_surface(g_pointer.compositor);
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

// Bound at version 1: the later events are never sent.
constexpr wl_pointer_listener kPointerListener = {OnEnter, OnLeave, OnMotion, OnButton, OnAxis,
                                                  nullptr, nullptr, nullptr,  nullptr,  nullptr};

void ReleasePointerOnly() {
  if (g_pointer.pointer == nullptr) return;
  wl_pointer_destroy(g_pointer.pointer);
  g_pointer.pointer = nullptr;
}

// A seat gains and loses its pointer as mice are plugged in and out.
void OnCapabilities(void* /*data*/, wl_seat* seat, uint32_t capabilities) {
  const bool has_pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (has_pointer && g_pointer.pointer == nullptr) {
    g_pointer.pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(g_pointer.pointer, &kPointerListener, nullptr);
  } else if (!has_pointer) {
    ReleasePointerOnly();
  }
}

void OnName(void* /*data*/, wl_seat* /*seat*/, const char* /*name*/) {}

constexpr wl_seat_listener kSeatListener = {OnCapabilities, OnName};

}  // namespace

void WlWatchPointer(wl_seat* seat, wl_compositor* compositor, wl_shm* shm,
                    const WlCursorSettings& cursor) {
  g_pointer.seat = seat;
  g_pointer.compositor = compositor;
  g_pointer.shm = shm;
  g_pointer.settings = cursor;
  wl_seat_add_listener(seat, &kSeatListener, nullptr);
}

void WlReleasePointer() {
  ReleasePointerOnly();
  if (g_pointer.surface != nullptr) wl_surface_destroy(g_pointer.surface);
  if (g_pointer.theme != nullptr) wl_cursor_theme_destroy(g_pointer.theme);
  if (g_pointer.seat != nullptr) wl_seat_destroy(g_pointer.seat);
  g_pointer = Pointer{};
}
