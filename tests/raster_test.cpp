// The software raster: exact lines, clipping that never writes outside the screen, thickness and
// colour packing. Run under AddressSanitizer, any write past the pixel buffer fails the test.
#include "kit/raster.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

constexpr uint32_t kInk = 0x00ABCDEF;

int LitCount(const DrawScreen& screen) {
  int n = 0;
  for (uint32_t p : screen.pixels) n += p == kInk ? 1 : 0;
  return n;
}

bool Lit(const DrawScreen& s, int x, int y) { return s.pixels[y * s.width + x] == kInk; }

DrawScreen Screen(int width, int height) {
  DrawScreen screen;
  ResizeDrawScreen(screen, width, height);
  return screen;
}

TEST(Raster, LightsBothEndPointsAndOnlyTheLine) {
  struct Case {
    int x1, y1, x2, y2, pixels;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 1},   {3, 5, 20, 5, 18},  {20, 5, 3, 5, 18},
      {7, 2, 7, 30, 29}, {0, 0, 10, 10, 11}, {10, 0, 0, 10, 11},
      {2, 3, 30, 9, 29}, {30, 9, 2, 3, 29},  {4, 1, 9, 39, 39},
  };
  for (const Case& c : cases) {
    DrawScreen screen = Screen(64, 48);
    RasterLine(screen, c.x1, c.y1, c.x2, c.y2, kInk, 1);
    EXPECT_EQ(LitCount(screen), c.pixels) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    EXPECT_TRUE(Lit(screen, c.x1, c.y1));
    EXPECT_TRUE(Lit(screen, c.x2, c.y2));
  }
}

// Clipping must not move a single pixel: a line drawn on a small screen equals the same region of
// the line drawn, shifted, on a screen big enough to hold all of it.
TEST(Raster, ClippingKeepsExactlyTheVisiblePixels) {
  constexpr int kW = 40;
  constexpr int kH = 30;
  constexpr int kPad = 200;
  const int lines[][4] = {
      {-50, -20, 90, 70},  {-150, 10, 150, 20}, {20, -190, 25, 190}, {-10, 45, 60, -15},
      {39, 29, 100, 200},  {-199, -199, 5, 5},  {45, 5, -5, 25},     {0, 29, 39, 0},
      {-100, -1, 100, -1}, {40, 0, 40, 29},     {-1, -1, -1, -1},
  };
  for (const auto& l : lines) {
    DrawScreen small = Screen(kW, kH);
    DrawScreen big = Screen(kW + 2 * kPad, kH + 2 * kPad);
    RasterLine(small, l[0], l[1], l[2], l[3], kInk, 1);
    RasterLine(big, l[0] + kPad, l[1] + kPad, l[2] + kPad, l[3] + kPad, kInk, 1);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        ASSERT_EQ(Lit(small, x, y), Lit(big, x + kPad, y + kPad))
            << "line " << l[0] << "," << l[1] << " " << l[2] << "," << l[3] << " at " << x << ","
            << y;
      }
    }
  }
}

TEST(Raster, FarOffCoordinatesStayInsideTheScreen) {
  struct Case {
    int x1, y1, x2, y2, thickness, pixels;  // pixels: -1 when only safety is checked
  };
  const Case cases[] = {
      {INT_MIN, 10, INT_MAX, 10, 1, 64},            // a row across everything
      {5, INT_MIN, 5, INT_MAX, 1, 48},              // a column across everything
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1, -1},  // the main diagonal, from afar
      {INT_MAX, INT_MIN, INT_MIN, INT_MAX, 1, -1},
      {INT_MIN, INT_MIN, INT_MIN, INT_MAX, 1, 0},    // wholly left
      {INT_MAX, 0, INT_MAX, 47, 1, 0},               // wholly right
      {0, INT_MAX, 63, INT_MAX, 1, 0},               // wholly below
      {-1000000, -5, 1000000, -5, 1, 0},             // just above
      {64, 0, 64, 47, 1, 0},                         // one past the right edge
      {INT_MIN, 10, INT_MAX, 10, INT_MAX, 43 * 64},  // clamped to 64: rows 0..42
      {INT_MIN, 10, INT_MAX, 11, INT_MAX, -1},
      {INT_MIN + 1, INT_MAX, INT_MAX, INT_MIN + 1, 100, -1},
  };
  for (const Case& c : cases) {
    DrawScreen screen = Screen(64, 48);
    RasterLine(screen, c.x1, c.y1, c.x2, c.y2, kInk, c.thickness);
    if (c.pixels >= 0) {
      EXPECT_EQ(LitCount(screen), c.pixels) << c.x1 << "," << c.y1;
    }
  }
  DrawScreen screen = Screen(64, 48);
  RasterLine(screen, INT_MIN, INT_MIN, INT_MAX, INT_MAX, kInk, 1);
  for (int i = 0; i < 48; ++i) EXPECT_TRUE(Lit(screen, i, i)) << i;
}

TEST(Raster, ThicknessWidensAcrossTheLine) {
  struct Case {
    int thickness, x1, y1, x2, y2, pixels;
  };
  const Case cases[] = {
      {0, 10, 20, 19, 20, 10}, {-5, 10, 20, 19, 20, 10}, {1, 10, 20, 19, 20, 10},
      {3, 10, 20, 19, 20, 30}, {4, 10, 20, 19, 20, 40},  {3, 30, 5, 30, 14, 30},
      {2, 0, 0, 9, 9, 20},
  };
  for (const Case& c : cases) {
    DrawScreen screen = Screen(64, 48);
    RasterLine(screen, c.x1, c.y1, c.x2, c.y2, kInk, c.thickness);
    EXPECT_EQ(LitCount(screen), c.pixels) << "thickness " << c.thickness;
  }
  DrawScreen screen = Screen(64, 48);
  RasterLine(screen, 10, 20, 19, 20, kInk, 3);
  EXPECT_TRUE(Lit(screen, 10, 19) && Lit(screen, 10, 21) && !Lit(screen, 10, 22));
}

TEST(Raster, ColoursPackAsXrgbWithComponentsClamped) {
  EXPECT_EQ(PackColor(255, 255, 255), 0x00FFFFFFu);
  EXPECT_EQ(PackColor(0x12, 0x34, 0x56), 0x00123456u);
  EXPECT_EQ(PackColor(300, -4, 128), 0x00FF0080u);
}

TEST(Raster, FillCoversTheWholeScreen) {
  DrawScreen screen = Screen(7, 5);
  FillDrawScreen(screen, kInk);
  EXPECT_EQ(LitCount(screen), 35);
}

}  // namespace
