// The draw screen's whole-number scale and place in a window, and the size of a window left to
// choose its own, for both Linux window systems (scale_layout.cpp). Pure arithmetic, no window.
#pragma once

#include <cstdint>

#include "kit/raster.h"

// A surface scale n means n / 120, as wp_fractional_scale_v1 gives it; a whole scale s is 120 s.
constexpr int kScaleDenominator = 120;

// What a display server says is bounded to what a real screen can be before it is used: a side
// of an output's mode, of a configured size or of bounds is at most this many pixels.
constexpr int kLargestScreenSide = 16384;
// Surface scales are taken between these (n / 120): 0.5 and 16; whole ones from 1 to 16.
constexpr int kSmallestSurfaceScale = kScaleDenominator / 2;
constexpr int kLargestWholeScale = 16;
constexpr int kLargestSurfaceScale = kLargestWholeScale * kScaleDenominator;
// The most device pixels one frame buffer holds, whatever it is asked: an 8K screen's.
constexpr int64_t kLargestBufferPixels = int64_t{7680} * 4320;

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

// A side a display server sent, bounded: 0 to kLargestScreenSide.
int BoundedSide(int64_t side);
PixelSize BoundedSize(PixelSize size);

// The window's buffers for a logical size at scale n / 120: one buffer pixel a device pixel on
// the fractional path (`fractional`), else the logical size times the whole buffer scale.
PixelSize DeviceSize(PixelSize logical, int scale, bool fractional);
// Whether buffers of `device` pixels fit `limit` (device pixels a side) and kLargestBufferPixels.
bool BufferFits(PixelSize device, PixelSize limit);
// `logical`, made smaller where needed so that its buffers at scale n / 120 fit `limit` (a
// compositor's size that no screen could show); at least 1 x 1.
PixelSize LimitedWindowSize(PixelSize logical, int scale, bool fractional, PixelSize limit);

// The largest whole number k <= `most` (at least 1) at which a window holding the picture at k
// on a surface of scale n / 120 fits `bounds`, in logical units (a side of 0 sets no bound), and,
// where `limit` has sides, whose buffers fit it (BufferFits, on the path `fractional` says).
int FittingScale(int most, PixelSize picture, int scale, PixelSize bounds, PixelSize limit = {},
                 bool fractional = true);
// The logical size of a window left to choose its own: the picture at k, on a surface of scale
// n / 120, with the fewest spare device pixels (black) around it.
PixelSize FreeWindowSize(PixelSize picture, int k, int scale);

// The scale a window that sizes itself settles at, where the outputs it is on decide the scale
// the compositor offers (the densest of them) and its size decides which outputs it is on: shrunk
// at a denser output's scale it may leave that output, and grown back enter it again. A rise of
// the offer that the window's own growth brought is not taken while the outputs it is on stay as
// they are: the window stays at the lower scale, its picture whole where most of it is.
struct ScaleChoice {
  int scale = kScaleDenominator;  // n / 120: what the window is drawn at
  bool grew = false;              // it grew at its last change, not yet drawn by the compositor
  int passed_offer = 0;           // an offer not taken (0: none) ...
  unsigned passed_outputs = 0;    // ... while the outputs were as this count of changes left them
};
// The scale to draw at for the compositor's `offer` (n / 120), the outputs the window is on as
// `outputs` (a count of their changes) left them.
int ChooseScale(ScaleChoice& choice, int offer, unsigned outputs);
// The window took a new logical size, `before` to `after`, at the chosen scale.
void NoteResized(ScaleChoice& choice, PixelSize before, PixelSize after);
// The compositor has drawn the window since its last resize: whatever outputs that resize made it
// enter, it has said so.
void NoteDrawn(ScaleChoice& choice);

// Writes the screen into `to` (target's width a row) as `place` says, each pixel with `fill`'s
// bits set, clipped to the target; the rest of the target is left as it is.
void PutScaledPicture(const DrawScreen& screen, PicturePlace place, uint32_t fill, uint32_t* to,
                      PixelSize target);
