// The surface's fractional scale, where the compositor gives one (wl_scale.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "kit/linux/scale_layout.h"

struct wl_registry;
struct wl_surface;

// Binds the global if it is one this file uses.
void WlBindScaleGlobal(wl_registry* registry, uint32_t name, const std::string& interface);
// Asks for the surface's preferred scale and a viewport to map its buffers with, where the
// compositor offers both; true if it does, and the buffers are then drawn at buffer scale 1.
bool WlWatchFractionalScale(wl_surface* surface);
// The surface's preferred scale, n / 120: 0 until the compositor says it.
int WlPreferredScale();
// The logical size the buffers are mapped onto (the viewport's destination).
void WlSetSurfaceSize(PixelSize size);
void WlReleaseScale();
