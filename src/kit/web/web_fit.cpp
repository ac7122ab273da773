// The canvas keeps its backing store at the picture's size; its CSS box makes each pixel a block
// of k x k device pixels, k whole, on whole device pixels, which image-rendering: pixelated then
// shows with no grey between black and white. Its corner is on a whole CSS pixel too: Chromium
// lays a fractional one out in 1/64 steps, a sliver off the device pixel, and blurs the edge.
// Needs: nothing (no browser: unit-tested).
// Cannot: show the picture at a fractional scale (it would be blurred), or shrink it below 1.
#include "kit/web/web_fit.h"

#include <algorithm>
#include <cmath>

namespace {

// devicePixelRatio is a double such as 1.2500000001 after a zoom: whole lengths within this of a
// device pixel count as whole.
constexpr double kRatioSlack = 1e-6;
// How far left or up of centre the corner may go to find a CSS pixel on a device pixel: at ratio
// p / q one comes every q CSS pixels.
constexpr int kMostCssShift = 64;

int DeviceLength(int css_length, double device_pixel_ratio) {
  return static_cast<int>(std::floor(css_length * device_pixel_ratio + kRatioSlack));
}

int LargestFittingScale(int most, int device_width, int device_height, int picture_width,
                        int picture_height) {
  int scale = std::max(most, 1);
  while (scale > 1 &&
         (picture_width * scale > device_width || picture_height * scale > device_height)) {
    --scale;
  }
  return scale;
}

bool IsWhole(double length) { return std::abs(length - std::round(length)) < kRatioSlack; }

// The last CSS pixel at or before device pixel `device` that is a whole device pixel too; where
// none is near (an odd ratio), the CSS pixel at it.
double CornerAtOrBefore(int device, double device_pixel_ratio) {
  const int css = static_cast<int>(std::floor(device / device_pixel_ratio + kRatioSlack));
  for (int shift = 0; shift <= kMostCssShift && css - shift >= 0; ++shift) {
    if (IsWhole((css - shift) * device_pixel_ratio)) return css - shift;
  }
  return device / device_pixel_ratio;
}

}  // namespace

CanvasBox FitCanvas(double device_pixel_ratio, int viewport_width, int viewport_height,
                    int picture_width, int picture_height) {
  const double ratio = device_pixel_ratio > 0 ? device_pixel_ratio : 1;
  const int device_width = DeviceLength(viewport_width, ratio);
  const int device_height = DeviceLength(viewport_height, ratio);
  const int most = static_cast<int>(std::floor(ratio + kRatioSlack));
  const int scale =
      LargestFittingScale(most, device_width, device_height, picture_width, picture_height);
  const int x = std::max(0, (device_width - picture_width * scale) / 2);
  const int y = std::max(0, (device_height - picture_height * scale) / 2);
  return {scale, CornerAtOrBefore(x, ratio), CornerAtOrBefore(y, ratio),
          picture_width * scale / ratio, picture_height * scale / ratio};
}
