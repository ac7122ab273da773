// The draw screen's words in the pixel formats X visuals have: channel orders, 10-bit and 5/6-bit
// channels, alpha, 8 to 32 bits a pixel in either byte order, and the indexed visuals' colour cube.
#include "kit/linux/x11/x11_convert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
// A colour that rounds: red 128 is not a whole level of a 5-, 3- or 10-bit channel.
constexpr uint32_t kOrange = 0x80FF00;
constexpr uint8_t kUntouched = 0xEE;

struct Format {
  const char* name;
  int depth;
  uint32_t red_mask, green_mask, blue_mask;  // all 0: the indexed cube
  int bits_per_pixel;
  bool msb_first;
  Bytes black, white, orange;  // each pixel's bytes as the server reads them
};

PixelMap MapFor(const Format& f) {
  PixelMap map;
  if (f.red_mask == 0) {
    MakeCubePixelMap(map, CubeLevels(256));
    for (int i = 0; i < kMaxCubeColors; ++i) map.palette[i] = static_cast<uint32_t>(200 - i);
  } else {
    EXPECT_TRUE(MakeMaskedPixelMap(map, f.red_mask, f.green_mask, f.blue_mask, f.depth));
  }
  return map;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(X11Convert, WritesEachVisualsPixelsExactly) {
  // clang-format off
  const Format formats[] = {
      {"XRGB 24/32", 24, 0xFF0000, 0xFF00, 0xFF, 32, false,
       {0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0}, {0x00, 0xFF, 0x80, 0}},
      {"BGR 24/32 big-endian", 24, 0xFF, 0xFF00, 0xFF0000, 32, true,
       {0, 0, 0, 0}, {0, 0xFF, 0xFF, 0xFF}, {0, 0x00, 0xFF, 0x80}},
      {"RGB 24/24 packed", 24, 0xFF0000, 0xFF00, 0xFF, 24, false,
       {0, 0, 0}, {0xFF, 0xFF, 0xFF}, {0x00, 0xFF, 0x80}},
      {"RGB 24/24 packed big-endian", 24, 0xFF0000, 0xFF00, 0xFF, 24, true,
       {0, 0, 0}, {0xFF, 0xFF, 0xFF}, {0x80, 0xFF, 0x00}},
      {"ARGB 32: opaque alpha", 32, 0xFF0000, 0xFF00, 0xFF, 32, false,
       {0, 0, 0, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}, {0x00, 0xFF, 0x80, 0xFF}},
      {"RGB 30: 1023 a channel", 30, 0x3FF00000, 0xFFC00, 0x3FF, 32, false,
       {0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0x3F}, {0x00, 0xFC, 0x2F, 0x20}},
      {"BGR 30 big-endian", 30, 0x3FF, 0xFFC00, 0x3FF00000, 32, true,
       {0, 0, 0, 0}, {0x3F, 0xFF, 0xFF, 0xFF}, {0x00, 0x0F, 0xFE, 0x02}},
      {"RGB 565", 16, 0xF800, 0x7E0, 0x1F, 16, false,
       {0, 0}, {0xFF, 0xFF}, {0xE0, 0x87}},
      {"RGB 565 big-endian", 16, 0xF800, 0x7E0, 0x1F, 16, true,
       {0, 0}, {0xFF, 0xFF}, {0x87, 0xE0}},
      {"RGB 555 in 16 bits", 15, 0x7C00, 0x3E0, 0x1F, 16, false,
       {0, 0}, {0xFF, 0x7F}, {0xE0, 0x43}},
      {"BGR 233 in 8 bits", 8, 0x7, 0x38, 0xC0, 8, false,
       {0}, {0xFF}, {0x3C}},
      {"indexed cube of 64", 8, 0, 0, 0, 8, false,
       {200}, {200 - 63}, {200 - 44}},
  };
  // clang-format on
  // Two rows, so that the row length and the colour kept from pixel to pixel both show.
  const uint32_t screen[] = {kBlack, kWhite, kOrange, kOrange, kBlack, kWhite};
  for (const Format& f : formats) {
    SCOPED_TRACE(f.name);
    const PixelMap map = MapFor(f);
    const int bytes = f.bits_per_pixel / 8;
    const int pad = 5;  // bytes past each row that must stay as they are
    const Bytes padding(pad, kUntouched);
    const PixelLayout layout{f.bits_per_pixel, f.msb_first, 3 * bytes + pad};
    Bytes out(2 * static_cast<size_t>(layout.bytes_per_line), kUntouched);
    ConvertPixels(screen, 3, 2, 1, map, layout, out.data());
    EXPECT_EQ(out,
              Concat({f.black, f.white, f.orange, padding, f.orange, f.black, f.white, padding}));
    // At scale 2 each pixel is a 2 x 2 block: each row doubled across, and again down.
    const PixelLayout doubled{f.bits_per_pixel, f.msb_first, 6 * bytes + pad};
    Bytes out2(4 * static_cast<size_t>(doubled.bytes_per_line), kUntouched);
    ConvertPixels(screen, 3, 2, 2, map, doubled, out2.data());
    const Bytes first = Concat({f.black, f.black, f.white, f.white, f.orange, f.orange, padding});
    const Bytes second = Concat({f.orange, f.orange, f.black, f.black, f.white, f.white, padding});
    EXPECT_EQ(out2, Concat({first, first, second, second}));
  }
}

TEST(X11Convert, IgnoresTheUnusedTopByteOfTheDrawScreensWords) {
  PixelMap map;
  ASSERT_TRUE(MakeMaskedPixelMap(map, 0xF800, 0x7E0, 0x1F, 16));
  EXPECT_EQ(MapColor(map, 0xAB000000), 0u);
  EXPECT_EQ(MapColor(map, 0xABFFFFFF), 0xFFFFu);
}

TEST(X11Convert, RefusesMasksItCannotDrawWith) {
  struct Case {
    const char* why;
    uint32_t red, green, blue;
    int depth;
  };
  const Case cases[] = {
      {"no red", 0, 0xFF00, 0xFF, 24},
      {"red in two runs", 0xF0F000, 0x0F00, 0xFF, 24},
      {"red and green overlap", 0xFF8000, 0xFF00, 0xFF, 24},
      {"red beyond the depth", 0xFF0000, 0xFF00, 0xFF, 16},
      {"no depth", 0x4, 0x2, 0x1, 0},
  };
  for (const Case& c : cases) {
    PixelMap map;
    EXPECT_FALSE(MakeMaskedPixelMap(map, c.red, c.green, c.blue, c.depth)) << c.why;
  }
}

TEST(X11Convert, TheCubeFitsTheColormapAndSpansBlackToWhite) {
  EXPECT_EQ(CubeLevels(256), 4);
  EXPECT_EQ(CubeLevels(64), 4);
  EXPECT_EQ(CubeLevels(16), 2);  // a 4-bit colormap
  EXPECT_EQ(CubeLevels(8), 2);
  EXPECT_EQ(CubeLevels(2), 0);  // one bit: black and white and nothing between
  for (int levels : {2, 4}) {
    const int last = levels * levels * levels - 1;
    const Rgb16 black = CubeColor(levels, 0);
    const Rgb16 white = CubeColor(levels, last);
    const Rgb16 blue = CubeColor(levels, levels - 1);
    EXPECT_EQ((black.red | black.green | black.blue), 0) << levels;
    EXPECT_EQ((white.red & white.green & white.blue), 0xFFFF) << levels;
    EXPECT_EQ(blue.red + blue.green, 0) << levels;
    EXPECT_EQ(blue.blue, 0xFFFF) << levels;

    PixelMap map;
    MakeCubePixelMap(map, levels);
    for (int i = 0; i <= last; ++i) map.palette[i] = static_cast<uint32_t>(i);
    EXPECT_EQ(MapColor(map, kBlack), 0u);
    EXPECT_EQ(MapColor(map, kWhite), static_cast<uint32_t>(last));
    EXPECT_EQ(MapColor(map, 0x0000FF), static_cast<uint32_t>(levels - 1));
  }
}

// A full colormap leaves only the screen's own black and white pixels, whatever their values.
TEST(X11Convert, AFullColormapGivesTheNearerOfTheScreensBlackAndWhite) {
  constexpr uint32_t kBlackPixel = 1;
  constexpr uint32_t kWhitePixel = 0;  // servers may number them either way round
  PixelMap map;
  MakeBlackAndWhitePixelMap(map, kBlackPixel, kWhitePixel);
  const struct {
    uint32_t rgb;
    uint32_t pixel;
  } cases[] = {{kBlack, kBlackPixel},   {kWhite, kWhitePixel},   {0x0000FF, kBlackPixel},
               {0xFFFF00, kWhitePixel}, {0x00FF00, kWhitePixel}, {0x7F7F7F, kBlackPixel}};
  for (const auto& c : cases) EXPECT_EQ(MapColor(map, c.rgb), c.pixel) << std::hex << c.rgb;
  const std::vector<uint32_t> lattice_row = {kWhite, kBlack, kBlack, kWhite};
  Bytes out(lattice_row.size());
  ConvertPixels(lattice_row.data(), 4, 1, 1, map, {8, false, 4}, out.data());
  EXPECT_EQ(out, (Bytes{0, 1, 1, 0}));
}

}  // namespace
