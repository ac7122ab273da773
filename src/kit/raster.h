// The software raster every platform shares: a 32-bit XRGB draw screen, clearing, clipped line
// drawing and colour composition. Pure memory work, no window system.
#pragma once

#include <cstdint>
#include <vector>

struct DrawScreen {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // width * height, rows top to bottom, 0x00RRGGBB
};

// A draw screen's pixels wherever they live: its own, or memory a window lends to draw in.
struct ScreenPixels {
  int width = 0;
  int height = 0;
  uint32_t* pixels = nullptr;  // width * height, rows top to bottom
};

// Lines thicker than this are drawn at this thickness; it bounds the work one call can do.
constexpr int kMaxLineThickness = 64;

void ResizeDrawScreen(DrawScreen& screen, int width, int height);
ScreenPixels PixelsOf(DrawScreen& screen);
void FillDrawScreen(const ScreenPixels& screen, uint32_t color);
void FillDrawScreen(DrawScreen& screen, uint32_t color);
// Lights every pixel of the line from (x1, y1) to (x2, y2) that lies on the screen, end points
// included. Any int coordinates are safe.
void RasterLine(const ScreenPixels& screen, int x1, int y1, int x2, int y2, uint32_t color,
                int thickness);
void RasterLine(DrawScreen& screen, int x1, int y1, int x2, int y2, uint32_t color, int thickness);
uint32_t PackColor(int red, int green, int blue);
