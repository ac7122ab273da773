// libFuzzer target for the software raster: random sequences of clears, lines and colour packing
// on a screen of random size, with any integers. AddressSanitizer and UndefinedBehaviorSanitizer
// catch out-of-bounds access and overflow; the target itself checks what no input may break: a
// line lights both of its end points that are on the screen and nothing outside its own band.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kit/raster.h"

namespace {

// Small screens keep each input fast; clipping is the same arithmetic at any size.
constexpr int kMaxSide = 128;
constexpr uint32_t kColorMask = 0x00FFFFFF;

enum class Call { kClear, kLine, kColor, kCount };

bool OnScreen(const DrawScreen& screen, int64_t x, int64_t y) {
  return x >= 0 && x < screen.width && y >= 0 && y < screen.height;
}

uint32_t Pixel(const DrawScreen& screen, int64_t x, int64_t y) {
  return screen.pixels[static_cast<size_t>(y * screen.width + x)];
}

void Check(bool holds) {
  if (!holds) std::abort();
}

// A line of thickness t widens by (t-1)/2 before and t/2 after its centre on the minor axis, so
// every pixel it changes lies in its bounding box grown by that much on each side.
void CheckLine(const DrawScreen& before, const DrawScreen& after, int x1, int y1, int x2, int y2,
               uint32_t color, int thickness) {
  const int64_t t = std::clamp(thickness, 1, kMaxLineThickness);
  const int64_t left = int64_t{std::min(x1, x2)} - (t - 1) / 2;
  const int64_t right = int64_t{std::max(x1, x2)} + t / 2;
  const int64_t top = int64_t{std::min(y1, y2)} - (t - 1) / 2;
  const int64_t bottom = int64_t{std::max(y1, y2)} + t / 2;
  for (int64_t y = 0; y < after.height; ++y) {
    for (int64_t x = 0; x < after.width; ++x) {
      if (Pixel(after, x, y) == Pixel(before, x, y)) continue;
      Check(Pixel(after, x, y) == color && x >= left && x <= right && y >= top && y <= bottom);
    }
  }
  if (OnScreen(after, x1, y1)) Check(Pixel(after, x1, y1) == color);
  if (OnScreen(after, x2, y2)) Check(Pixel(after, x2, y2) == color);
}

void CheckColor(uint32_t packed, int red, int green, int blue) {
  Check((packed & ~kColorMask) == 0);
  Check(static_cast<int>(packed >> 16) == std::clamp(red, 0, 255));
  Check(static_cast<int>((packed >> 8) & 0xFF) == std::clamp(green, 0, 255));
  Check(static_cast<int>(packed & 0xFF) == std::clamp(blue, 0, 255));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  DrawScreen screen;
  ResizeDrawScreen(screen, input.ConsumeIntegralInRange(1, kMaxSide),
                   input.ConsumeIntegralInRange(1, kMaxSide));
  // Lines take the last packed colour, or any 32-bit value, as DrawLine passes on whatever it gets.
  uint32_t ink = 0x00FFFFFF;
  while (input.remaining_bytes() > 0) {
    switch (
        static_cast<Call>(input.ConsumeIntegralInRange(0, static_cast<int>(Call::kCount) - 1))) {
      case Call::kClear:
        FillDrawScreen(screen, input.ConsumeIntegral<uint32_t>());
        break;
      case Call::kLine: {
        const int x1 = input.ConsumeIntegral<int>();
        const int y1 = input.ConsumeIntegral<int>();
        const int x2 = input.ConsumeIntegral<int>();
        const int y2 = input.ConsumeIntegral<int>();
        const int thickness = input.ConsumeIntegral<int>();
        const uint32_t color = input.ConsumeBool() ? ink : input.ConsumeIntegral<uint32_t>();
        const DrawScreen before = screen;
        RasterLine(screen, x1, y1, x2, y2, color, thickness);
        CheckLine(before, screen, x1, y1, x2, y2, color, thickness);
        break;
      }
      case Call::kColor: {
        const int red = input.ConsumeIntegral<int>();
        const int green = input.ConsumeIntegral<int>();
        const int blue = input.ConsumeIntegral<int>();
        ink = PackColor(red, green, blue);
        CheckColor(ink, red, green, blue);
        break;
      }
      case Call::kCount:
        break;
    }
  }
  return 0;
}
