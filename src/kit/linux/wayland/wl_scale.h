// The surface's fractional scale, where the compositor gives one (wl_scale.cpp).
#pragma once

#include "kit/linux/scale_layout.h"

struct wl_surface;
struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;
struct wp_viewport;
struct wp_viewporter;

// The window's surface's fractional scale and viewport. Its listener keeps its address: it stays
// where it is until WlReleaseScale.
struct WlScale {
  wp_fractional_scale_v1* scale = nullptr;
  wp_viewport* viewport = nullptr;
  int preferred = 0;  // the surface's preferred scale, n / 120: 0 until the compositor says it
  PixelSize destination;
};

// Asks for the surface's preferred scale and a viewport to map its buffers with, where the
// compositor offers both globals (null: not offered); true if it does, and the buffers are then
// drawn at buffer scale 1.
bool WlWatchFractionalScale(WlScale& scale, wp_fractional_scale_manager_v1* manager,
                            wp_viewporter* viewporter, wl_surface* surface);
// The logical size the buffers are mapped onto (the viewport's destination).
void WlSetSurfaceSize(WlScale& scale, PixelSize size);
// Releases the viewport and the scale object, before the surface; the globals are the display's.
void WlReleaseScale(WlScale& scale);
