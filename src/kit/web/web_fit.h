// The canvas's CSS box in the page: the picture crisp at any devicePixelRatio (web_fit.cpp).
#pragma once

// In CSS pixels; `scale` device pixels a side for each of the picture's pixels.
struct CanvasBox {
  int scale = 1;
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
};

// The picture at the largest whole scale, at most floor(devicePixelRatio) and at least 1, that
// fits a viewport of the given CSS size, centred (or just left and above, on the nearest pixel
// that is whole in both CSS and device pixels); along a side where even scale 1 does not fit, from
// the viewport's first pixel, cropped.
CanvasBox FitCanvas(double device_pixel_ratio, int viewport_width, int viewport_height,
                    int picture_width, int picture_height);
