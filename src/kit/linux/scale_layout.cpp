// The draw screen's whole-number scale and place in a window, and a free window's size
// (scale_layout.h). A draw-screen pixel is only ever a whole block of device pixels: a fractional
// stretch would blur the lattice's one-pixel lines.
#include "kit/linux/scale_layout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

namespace {

// Space too small for the length gives 0 rather than a negative offset, and an odd remainder
// leaves its extra pixel on the far side: 11 less 8 gives 1 before, 2 after.
int Centred(int space, int length) { return std::max(0, (space - length) / 2); }

bool Fits(int length, int bound) { return bound <= 0 || length <= bound; }

}  // namespace

PicturePlace PlacePicture(PixelSize window, PixelSize picture) {
  // An empty picture gets scale 1 at (0, 0), which also keeps the divisions below from dividing by
  // zero.
  if (picture.width <= 0 || picture.height <= 0) return {};
  // A 1000 x 700 window and a 320 x 200 picture give 3 both ways, so scale 3 at (20, 50). A window
  // smaller than the picture divides to 0, raised to 1.
  const int scale =
      std::max(1, std::min(window.width / picture.width, window.height / picture.height));
  return {scale, Centred(window.width, picture.width * scale),
          Centred(window.height, picture.height * scale)};
}

int LogicalLengthCovering(int device, int scale) {
  const int64_t n = std::max(1, scale);
  // Logical lengths that are a multiple of `step` are whole device lengths, and only those.
  const int64_t step = kScaleDenominator / std::gcd(n, int64_t{kScaleDenominator});
  // Rounded up to a logical length, then up to a multiple of step. At n = 150, step is 4: 101
  // device pixels need 81, taken to 84, exactly 105 device pixels. A device length of 0 still
  // yields one step.
  const int64_t least = (int64_t{device} * kScaleDenominator + n - 1) / n;
  return static_cast<int>(std::max(step, (least + step - 1) / step * step));
}

int DeviceLength(int logical, int scale) {
  return static_cast<int>((int64_t{logical} * scale + kScaleDenominator / 2) / kScaleDenominator);
}

int BoundedSide(int64_t side) {
  // Clamped while still 64 bits wide, so the narrowing cannot change the value.
  return static_cast<int>(std::clamp<int64_t>(side, 0, kLargestScreenSide));
}

PixelSize BoundedSize(PixelSize size) {
  return {BoundedSide(size.width), BoundedSide(size.height)};
}

PixelSize DeviceSize(PixelSize logical, int scale, bool fractional) {
  if (fractional) return {DeviceLength(logical.width, scale), DeviceLength(logical.height, scale)};
  // The division drops any fraction, so 150 gives a buffer scale of 1, as does anything below 120.
  const int64_t buffer_scale = std::max(1, scale / kScaleDenominator);
  return {static_cast<int>(std::min<int64_t>(logical.width * buffer_scale, INT32_MAX)),
          static_cast<int>(std::min<int64_t>(logical.height * buffer_scale, INT32_MAX))};
}

bool BufferFits(PixelSize device, PixelSize limit) {
  return device.width <= limit.width && device.height <= limit.height &&
         int64_t{device.width} * device.height <= kLargestBufferPixels;
}

PixelSize LimitedWindowSize(PixelSize logical, int scale, bool fractional, PixelSize limit) {
  PixelSize size = {std::max(1, logical.width), std::max(1, logical.height)};
  const PixelSize device = DeviceSize(size, scale, fractional);
  if (BufferFits(device, limit)) return size;
  // Shrunk by one factor for both sides, the most that fits: the sides' limits and the area's.
  const double area = static_cast<double>(device.width) * device.height;
  // The factor applies to both sides, so the area shrinks by its square: 15360 x 8640 holds four
  // times the cap and gives 0.5.
  double factor = std::sqrt(static_cast<double>(kLargestBufferPixels) / area);
  factor = std::min({factor, static_cast<double>(limit.width) / device.width,
                     static_cast<double>(limit.height) / device.height});
  size = {std::max(1, static_cast<int>(size.width * factor)),
          std::max(1, static_cast<int>(size.height * factor))};
  // Rounding may leave a pixel over.
  while (!BufferFits(DeviceSize(size, scale, fractional), limit) &&
         (size.width > 1 || size.height > 1)) {
    // Both sides step down together but stop at 1, so the loop ends at 1 x 1 even where that does
    // not fit the limit.
    size = {std::max(1, size.width - 1), std::max(1, size.height - 1)};
  }
  return size;
}

int FittingScale(int most, PixelSize picture, int scale, PixelSize bounds, PixelSize limit,
                 bool fractional) {
  // With either side of the limit unset, BufferFits is skipped altogether, its cap on total pixels
  // included.
  const bool limited = limit.width > 0 && limit.height > 0;
  // Counting down makes the first k that fits the largest. Scale 1 is the fallback and is returned
  // untested.
  for (int k = most; k > 1; --k) {
    const PixelSize window = FreeWindowSize(picture, k, scale);
    if (!Fits(window.width, bounds.width) || !Fits(window.height, bounds.height)) continue;
    if (!limited || BufferFits(DeviceSize(window, scale, fractional), limit)) return k;
  }
  return 1;
}

PixelSize FreeWindowSize(PixelSize picture, int k, int scale) {
  return {LogicalLengthCovering(picture.width * k, scale),
          LogicalLengthCovering(picture.height * k, scale)};
}

int ChooseScale(ScaleChoice& choice, int offer, unsigned outputs) {
  if (offer == choice.scale) {
    choice.passed_offer = 0;
    return choice.scale;
  }
  // A refused offer stays refused only while the outputs' count is unchanged. Refused at count 5,
  // the same offer is taken at count 6, because the refusal also cleared grew.
  const bool passed = offer == choice.passed_offer && outputs == choice.passed_outputs;
  if (passed) return choice.scale;
  // Only a rise can be refused; a lower offer is taken at once, whether or not the window grew.
  if (offer > choice.scale && choice.grew) {
    choice.passed_offer = offer;
    choice.passed_outputs = outputs;
    choice.grew = false;
    return choice.scale;
  }
  choice.scale = offer;
  choice.passed_offer = 0;
  return choice.scale;
}

void NoteResized(ScaleChoice& choice, PixelSize before, PixelSize after) {
  // The first size is no growth: the compositor places the window at it.
  const bool had_size = before.width > 0 && before.height > 0;
  // Growth along one side is enough, even if the other shrank, and a later resize without growth
  // clears the flag.
  choice.grew = had_size && (after.width > before.width || after.height > before.height);
}

void NoteDrawn(ScaleChoice& choice) { choice.grew = false; }

void PutScaledPicture(const DrawScreen& screen, PicturePlace place, uint32_t fill, uint32_t* to,
                      PixelSize target) {
  const int k = place.scale;
  // Clipping may cut a block partway, or go negative when the place lies beyond the target; then
  // nothing is written.
  const int width = std::min(screen.width * k, target.width - place.x);
  const int height = std::min(screen.height * k, target.height - place.y);
  const auto stride = static_cast<ptrdiff_t>(target.width);
  // Each source row is expanded once, then copied whole to the other k - 1 rows of its block.
  for (int row = 0; row < height; row += k) {
    const uint32_t* from = screen.pixels.data() + static_cast<ptrdiff_t>(row / k) * screen.width;
    uint32_t* first = to + (place.y + row) * stride + place.x;
    uint32_t* out = first;
    uint32_t* const end = first + std::max(0, width);
    while (out < end) {
      const uint32_t pixel = *from++ | fill;
      // The end test trims the last block: at k = 3 and width 8, the third pixel is written twice.
      for (int i = 0; i < k && out < end; ++i) *out++ = pixel;
    }
    for (int copy = 1; copy < k && row + copy < height; ++copy) {
      std::copy(first, end, first + copy * stride);
    }
  }
}
