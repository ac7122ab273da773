// The draw screen as the canvas's ImageData bytes (web_pixels.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "kit/raster.h"

// R, G, B, A bytes of each pixel, opaque, rows top to bottom, into `to` (resized to fit).
void ToCanvasBytes(const DrawScreen& screen, std::vector<uint8_t>& to);
