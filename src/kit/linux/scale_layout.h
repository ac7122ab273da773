// The draw screen's whole-number scale and place in a window, and the size of a window left to
// choose its own, for both Linux window systems (scale_layout.cpp). Pure arithmetic, no window.
#pragma once

#include <cstdint>

#include "kit/raster.h"

// A surface scale n means n / 120, as wp_fractional_scale_v1 gives it; a whole scale s is 120 s.
constexpr int kScaleDenominator = 120;

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

// Where the picture goes in a window: each of its pixels a scale x scale block of device pixels,
// its top-left corner at (x, y).
struct PicturePlace {
  int scale = 1;
  int x = 0;
  int y = 0;
  bool operator==(const PicturePlace&) const = default;
};

// The picture in a window of `window` device pixels at the largest whole scale that fits it (at
// least 1), centred; along a side where even scale 1 does not fit, from its first pixel, cropped.
PicturePlace PlacePicture(PixelSize window, PixelSize picture);

// The shortest logical length whose device length at scale n / 120 is a whole number of pixels
// and at least `device`: a compositor then maps it onto whole device pixels wherever it is.
int LogicalLengthCovering(int device, int scale);
// A logical length in device pixels at scale n / 120, rounded half away from zero (the rounding
// wp_fractional_scale_v1 asks of a toplevel's buffer).
int DeviceLength(int logical, int scale);

// The largest whole number k <= `most` (at least 1) at which a window holding the picture at k
// on a surface of scale n / 120 fits `bounds`, in logical units; a side of 0 sets no bound.
int FittingScale(int most, PixelSize picture, int scale, PixelSize bounds);
// The logical size of a window left to choose its own: the picture at k, on a surface of scale
// n / 120, with the fewest spare device pixels (black) around it.
PixelSize FreeWindowSize(PixelSize picture, int k, int scale);

// Writes the screen into `to` (target's width a row) as `place` says, each pixel with `fill`'s
// bits set, clipped to the target; the rest of the target is left as it is.
void PutScaledPicture(const DrawScreen& screen, PicturePlace place, uint32_t fill, uint32_t* to,
                      PixelSize target);
