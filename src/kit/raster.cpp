// Software raster: exact integer line rasterisation, clipped so that no input can write outside
// the draw screen.
#include "kit/raster.h"

#include <algorithm>
#include <cstdlib>

namespace {

int ClampComponent(int value) { return std::clamp(value, 0, 255); }

// A thick line widens across its minor axis: offsets -(t-1)/2 .. t/2 around the centre.
struct Widening {
  int64_t before;
  int64_t after;
};

Widening WideningFor(int thickness) {
  const int64_t t = std::clamp(thickness, 1, kMaxLineThickness);
  return {(t - 1) / 2, t / 2};
}

// floor((2 * step * minor + major) / (2 * major)): how far the minor coordinate has moved after
// `step` steps along the major axis, rounding halves forward. Split so that no product needs more
// than 64 bits, even for lines spanning the whole int range.
int64_t MinorOffset(uint64_t step, uint64_t major, uint64_t minor) {
  if (major == 0) return 0;
  const uint64_t whole = step / major;
  const uint64_t part = (step % major) * minor;  // < major * minor < 2^64
  const uint64_t q = part / major;
  const uint64_t r = part % major;
  return static_cast<int64_t>(whole * minor + q + (2 * r + major) / (2 * major));
}

void FillRow(const ScreenPixels& screen, int64_t y, int64_t x_from, int64_t x_to, uint32_t color) {
  if (y < 0 || y >= screen.height) return;
  x_from = std::max<int64_t>(x_from, 0);
  x_to = std::min<int64_t>(x_to, screen.width - 1);
  if (x_from > x_to) return;
  uint32_t* row = screen.pixels + y * screen.width;
  std::fill(row + x_from, row + x_to + 1, color);
}

void FillColumn(const ScreenPixels& screen, int64_t x, int64_t y_from, int64_t y_to,
                uint32_t color) {
  if (x < 0 || x >= screen.width) return;
  y_from = std::max<int64_t>(y_from, 0);
  y_to = std::min<int64_t>(y_to, screen.height - 1);
  // In range now, so the index fits size_t even where size_t is 32 bits.
  for (int64_t y = y_from; y <= y_to; ++y) {
    screen.pixels[static_cast<size_t>(y * screen.width + x)] = color;
  }
}

// Walks the major axis only across the part that can be on screen, so a line far off screen
// costs no more than one across it.
void RasterSloped(const ScreenPixels& screen, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                  uint32_t color, Widening widen) {
  const int64_t dx = x2 - x1;
  const int64_t dy = y2 - y1;
  const bool x_major = std::llabs(dx) >= std::llabs(dy);
  const int64_t major_start = x_major ? x1 : y1;
  const int64_t minor_start = x_major ? y1 : x1;
  const int64_t major_len = std::llabs(x_major ? dx : dy);
  const int64_t minor_len = std::llabs(x_major ? dy : dx);
  const int64_t major_dir = (x_major ? dx : dy) < 0 ? -1 : 1;
  const int64_t minor_dir = (x_major ? dy : dx) < 0 ? -1 : 1;
  const int64_t major_limit = x_major ? screen.width : screen.height;

  // Steps at which the major coordinate lies in [0, major_limit).
  int64_t first = major_dir > 0 ? -major_start : major_start - (major_limit - 1);
  int64_t last = major_dir > 0 ? major_limit - 1 - major_start : major_start;
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, major_len);
  for (int64_t step = first; step <= last; ++step) {
    const int64_t major = major_start + major_dir * step;
    const int64_t minor = minor_start + minor_dir * MinorOffset(static_cast<uint64_t>(step),
                                                                static_cast<uint64_t>(major_len),
                                                                static_cast<uint64_t>(minor_len));
    if (x_major) {
      FillColumn(screen, major, minor - widen.before, minor + widen.after, color);
    } else {
      FillRow(screen, major, minor - widen.before, minor + widen.after, color);
    }
  }
}

}  // namespace

void ResizeDrawScreen(DrawScreen& screen, int width, int height) {
  screen.width = width;
  screen.height = height;
  screen.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
}

ScreenPixels PixelsOf(DrawScreen& screen) {
  return {screen.width, screen.height, screen.pixels.data()};
}

void FillDrawScreen(const ScreenPixels& screen, uint32_t color) {
  std::fill(screen.pixels,
            screen.pixels + static_cast<size_t>(screen.width) * static_cast<size_t>(screen.height),
            color);
}

void FillDrawScreen(DrawScreen& screen, uint32_t color) { FillDrawScreen(PixelsOf(screen), color); }

void RasterLine(DrawScreen& screen, int x1, int y1, int x2, int y2, uint32_t color, int thickness) {
  RasterLine(PixelsOf(screen), x1, y1, x2, y2, color, thickness);
}

void RasterLine(const ScreenPixels& screen, int x1, int y1, int x2, int y2, uint32_t color,
                int thickness) {
  const Widening widen = WideningFor(thickness);
  if (y1 == y2) {
    // The common case, horizontal: whole rows.
    for (int64_t y = int64_t{y1} - widen.before; y <= int64_t{y1} + widen.after; ++y) {
      FillRow(screen, y, std::min(x1, x2), std::max(x1, x2), color);
    }
    return;
  }
  if (x1 == x2) {
    for (int64_t x = int64_t{x1} - widen.before; x <= int64_t{x1} + widen.after; ++x) {
      FillColumn(screen, x, std::min(y1, y2), std::max(y1, y2), color);
    }
    return;
  }
  RasterSloped(screen, x1, y1, x2, y2, color, widen);
}

uint32_t PackColor(int red, int green, int blue) {
  return (static_cast<uint32_t>(ClampComponent(red)) << 16) |
         (static_cast<uint32_t>(ClampComponent(green)) << 8) |
         static_cast<uint32_t>(ClampComponent(blue));
}
