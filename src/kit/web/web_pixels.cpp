// The draw screen's 0x00RRGGBB pixels as the R, G, B, A bytes that putImageData takes.
// Needs: nothing (no browser: unit-tested).
// Cannot: keep transparency: the canvas shows every pixel opaque, as a window does.
#include "kit/web/web_pixels.h"

#include <cstddef>

namespace {

constexpr uint8_t kOpaque = 0xFF;

}  // namespace

void ToCanvasBytes(const DrawScreen& screen, std::vector<uint8_t>& to) {
  to.resize(screen.pixels.size() * 4);
  uint8_t* out = to.data();
  for (const uint32_t pixel : screen.pixels) {
    out[0] = static_cast<uint8_t>(pixel >> 16);
    out[1] = static_cast<uint8_t>(pixel >> 8);
    out[2] = static_cast<uint8_t>(pixel);
    out[3] = kOpaque;
    out += 4;
  }
}
