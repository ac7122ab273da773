// The draw screen's whole-number scale and place in a window, and a free window's size
// (scale_layout.h). A draw-screen pixel is only ever a whole block of device pixels: a fractional
// stretch would blur the lattice's one-pixel lines.
#include "kit/linux/scale_layout.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace {

int Centred(int space, int length) { return std::max(0, (space - length) / 2); }

bool Fits(int length, int bound) { return bound <= 0 || length <= bound; }

}  // namespace

PicturePlace PlacePicture(PixelSize window, PixelSize picture) {
  if (picture.width <= 0 || picture.height <= 0) return {};
  const int scale =
      std::max(1, std::min(window.width / picture.width, window.height / picture.height));
  return {scale, Centred(window.width, picture.width * scale),
          Centred(window.height, picture.height * scale)};
}

int LogicalLengthCovering(int device, int scale) {
  const int64_t n = std::max(1, scale);
  // Logical lengths that are a multiple of `step` are whole device lengths, and only those.
  const int64_t step = kScaleDenominator / std::gcd(n, int64_t{kScaleDenominator});
  const int64_t least = (int64_t{device} * kScaleDenominator + n - 1) / n;
  return static_cast<int>(std::max(step, (least + step - 1) / step * step));
}

int DeviceLength(int logical, int scale) {
  return static_cast<int>((int64_t{logical} * scale + kScaleDenominator / 2) / kScaleDenominator);
}

int FittingScale(int most, PixelSize picture, int scale, PixelSize bounds) {
  for (int k = most; k > 1; --k) {
    const PixelSize window = FreeWindowSize(picture, k, scale);
    if (Fits(window.width, bounds.width) && Fits(window.height, bounds.height)) return k;
  }
  return 1;
}

PixelSize FreeWindowSize(PixelSize picture, int k, int scale) {
  return {LogicalLengthCovering(picture.width * k, scale),
          LogicalLengthCovering(picture.height * k, scale)};
}

void PutScaledPicture(const DrawScreen& screen, PicturePlace place, uint32_t fill, uint32_t* to,
                      PixelSize target) {
  const int k = place.scale;
  const int width = std::min(screen.width * k, target.width - place.x);
  const int height = std::min(screen.height * k, target.height - place.y);
  const auto stride = static_cast<ptrdiff_t>(target.width);
  for (int row = 0; row < height; row += k) {
    const uint32_t* from = screen.pixels.data() + static_cast<ptrdiff_t>(row / k) * screen.width;
    uint32_t* first = to + (place.y + row) * stride + place.x;
    uint32_t* out = first;
    uint32_t* const end = first + std::max(0, width);
    while (out < end) {
      const uint32_t pixel = *from++ | fill;
      for (int i = 0; i < k && out < end; ++i) *out++ = pixel;
    }
    for (int copy = 1; copy < k && row + copy < height; ++copy) {
      std::copy(first, end, first + copy * stride);
    }
  }
}
