// The picture's whole-number scale and place in a window, a free window's size at a surface's
// scale and the room it has (fractional and whole scales, bounds that hold less than the next
// scale, odd sizes), the scaled copy into a buffer, and the X11 scale from Xft.dpi.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/linux/scale_layout.h"
#include "kit/linux/x11/x11_library.h"
#include "kit/linux/x11/x11_scale.h"

namespace {

constexpr PixelSize kPicture = {800, 600};

TEST(PlacePicture, LargestWholeScaleThatFitsCentredElseFromTheCorner) {
  struct Case {
    PixelSize window;
    PicturePlace place;
  };
  const Case cases[] = {
      {{800, 600}, {1, 0, 0}},        // the free window at scale 1
      {{1600, 1200}, {2, 0, 0}},      // at scale 2
      {{1024, 768}, {1, 112, 84}},    // fullscreen on sway's headless output
      {{1920, 1080}, {1, 560, 240}},  // fullscreen at scale 1
      {{3840, 2160}, {3, 720, 180}},  // 4K at scale 1: 4 is too high
      {{2048, 1536}, {2, 224, 168}},  //
      {{1599, 1200}, {1, 399, 300}},  // one column short of 2
      {{1600, 1199}, {1, 400, 299}},  // one row short of 2
      {{801, 600}, {1, 0, 0}},        // 1.5's spare column: the odd pixel right
      {{805, 602}, {1, 2, 1}},        // 1.75's spare
      {{1000, 500}, {1, 100, 0}},     // too low: centred across, cropped from the top
      {{640, 480}, {1, 0, 0}},        // too small: from the top-left corner, cropped
      {{0, 0}, {1, 0, 0}},            //
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlacePicture(c.window, kPicture), c.place)
        << c.window.width << "x" << c.window.height;
  }
}

TEST(FreeWindow, ThePictureAtTheLargestWholeScaleOnWholeDevicePixels) {
  struct Case {
    const char* what;
    int scale;         // n / 120
    PixelSize bounds;  // logical; 0: none
    int k;
    PixelSize logical;
    PixelSize device;
  };
  const Case cases[] = {
      {"1", 120, {}, 1, {800, 600}, {800, 600}},
      {"1.25", 150, {}, 1, {640, 480}, {800, 600}},
      {"1.5: 533.33 is no whole size", 180, {}, 1, {534, 400}, {801, 600}},
      {"1.75", 210, {}, 1, {460, 344}, {805, 602}},
      {"2", 240, {}, 2, {800, 600}, {1600, 1200}},
      {"2.5", 300, {}, 2, {640, 480}, {1600, 1200}},
      {"3", 360, {}, 3, {800, 600}, {2400, 1800}},
      {"1.2: a step of 5", 144, {}, 1, {670, 500}, {804, 600}},
      {"2, bounds exactly 2x", 240, {800, 600}, 2, {800, 600}, {1600, 1200}},
      {"2, bounds one row short of 2x", 240, {800, 599}, 1, {400, 300}, {800, 600}},
      {"2 on a 1024x768 output", 240, {512, 384}, 1, {400, 300}, {800, 600}},
      {"3, bounds that hold 2", 360, {700, 500}, 2, {534, 400}, {1602, 1200}},
      {"1.5 on a 1920x1080 output", 180, {1280, 720}, 1, {534, 400}, {801, 600}},
      {"4 on a 3840x2160 output", 480, {960, 540}, 3, {600, 450}, {2400, 1800}},
      {"1, bounds smaller than the picture", 120, {640, 480}, 1, {800, 600}, {800, 600}},
      {"0.5", 60, {}, 1, {1600, 1200}, {800, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int k =
        FittingScale(std::max(1, c.scale / kScaleDenominator), kPicture, c.scale, c.bounds);
    EXPECT_EQ(k, c.k);
    const PixelSize logical = FreeWindowSize(kPicture, k, c.scale);
    EXPECT_EQ(logical, c.logical);
    const PixelSize device = {DeviceLength(logical.width, c.scale),
                              DeviceLength(logical.height, c.scale)};
    EXPECT_EQ(device, c.device);
    EXPECT_EQ(PlacePicture(device, kPicture).scale, k);
  }
}

// Whatever the scale, the logical length is the shortest whose device length is whole and covers
// the picture: a compositor maps it onto exactly that many device pixels wherever it puts it.
TEST(FreeWindow, ShortestLogicalLengthOfWholeDevicePixelsForEveryScale) {
  for (int scale = 1; scale <= 8 * kScaleDenominator; ++scale) {
    for (const int device : {1, 599, 600, 800, 1601}) {
      const int logical = LogicalLengthCovering(device, scale);
      const int64_t scaled = int64_t{logical} * scale;
      ASSERT_EQ(scaled % kScaleDenominator, 0) << scale << " " << device;
      ASSERT_GE(scaled / kScaleDenominator, device) << scale << " " << device;
      ASSERT_EQ(DeviceLength(logical, scale), scaled / kScaleDenominator);
      for (int shorter = logical - 1; shorter > 0; --shorter) {
        const int64_t less = int64_t{shorter} * scale;
        ASSERT_FALSE(less % kScaleDenominator == 0 && less / kScaleDenominator >= device)
            << scale << " " << device << ": " << shorter << " is shorter than " << logical;
      }
    }
  }
}

TEST(DeviceLength, RoundsHalfAwayFromZero) {
  EXPECT_EQ(DeviceLength(533, 180), 800);  // 799.5
  EXPECT_EQ(DeviceLength(534, 180), 801);
  EXPECT_EQ(DeviceLength(1, 60), 1);         // 0.5
  EXPECT_EQ(DeviceLength(1021, 150), 1276);  // 1276.25
}

// What a compositor sends, whatever it is, gives buffers within the kit's cap: the extremes of
// each number at each scale, on both paths, never overflow and never ask for more.
TEST(Bounds, TheExtremesGiveBuffersWithinTheCap) {
  EXPECT_EQ(BoundedSize({-1, INT32_MIN}), (PixelSize{0, 0}));
  EXPECT_EQ(BoundedSize({65535, INT32_MAX}), (PixelSize{kLargestScreenSide, kLargestScreenSide}));
  const PixelSize no_mode = {kLargestScreenSide, kLargestScreenSide};
  for (const int scale :
       {kSmallestSurfaceScale, 120, 150, 240, 1025 * 120 / 100, kLargestSurfaceScale}) {
    for (const bool fractional : {false, true}) {
      const int whole = fractional ? scale : std::max(120, scale / 120 * 120);
      for (const PixelSize configured :
           {PixelSize{1, 1}, PixelSize{16384, 16384}, PixelSize{kLargestScreenSide, 1}}) {
        const PixelSize logical = LimitedWindowSize(configured, whole, fractional, no_mode);
        const PixelSize device = DeviceSize(logical, whole, fractional);
        SCOPED_TRACE(std::to_string(scale) + (fractional ? " fractional " : " whole ") +
                     std::to_string(configured.width) + "x" + std::to_string(configured.height));
        EXPECT_TRUE(BufferFits(device, no_mode));
        EXPECT_GT(logical.width, 0);
        EXPECT_LE(logical.width, configured.width);
        EXPECT_LE(logical.height, configured.height);
      }
      // No mode, no bounds: the free window's scale is only as large as buffers may be.
      const int k =
          FittingScale(std::max(1, whole / 120), kPicture, whole, {}, no_mode, fractional);
      EXPECT_TRUE(
          BufferFits(DeviceSize(FreeWindowSize(kPicture, k, whole), whole, fractional), no_mode) ||
          k == 1);
    }
  }
}

TEST(Bounds, ASizeThatFitsIsTakenAsItIs) {
  const PixelSize output = {1920 + 16, 1080 + 16};
  EXPECT_EQ(LimitedWindowSize({1280, 720}, 180, true, output), (PixelSize{1280, 720}));
  EXPECT_EQ(LimitedWindowSize({960, 540}, 240, false, output), (PixelSize{960, 540}));
  EXPECT_EQ(LimitedWindowSize({0, 0}, 120, false, output), (PixelSize{1, 1}));
  // Twice the output: halved, to the largest that fits.
  EXPECT_EQ(LimitedWindowSize({3872, 2192}, 120, false, output), output);
  // Scale 16 on 1024 x 768 with no bounds: scale 1 fits, 2 would not.
  EXPECT_EQ(FittingScale(16, kPicture, 16 * 120, {64, 48}, {1040, 784}, false), 1);
  EXPECT_EQ(FittingScale(2, kPicture, 240, {}, {1040, 784}, false), 1);
  EXPECT_EQ(FittingScale(2, kPicture, 240, {}, {1616, 1216}, false), 2);
}

// Two outputs side by side, the second twice as dense, and a window across both that the denser
// one's room shrinks off it: shrunk at 2, it leaves the dense output; grown back at 1, it enters
// again. The window follows the first two changes, then keeps to 1 while it stays where it is,
// and takes 2 once it is moved wholly onto the dense output.
TEST(ScaleChoice, AWindowThatItsOwnResizeMovesSettles) {
  ScaleChoice choice;
  unsigned outputs = 0;
  const PixelSize large = {800, 600};
  const PixelSize small = {400, 300};
  PixelSize size;
  auto fit = [&](int offer) {
    const int scale = ChooseScale(choice, offer, outputs);
    const PixelSize next = scale == 240 ? small : large;
    NoteResized(choice, size, next);
    size = next;
    return scale;
  };
  ++outputs;  // on the first output only
  EXPECT_EQ(fit(120), 120);
  EXPECT_FALSE(choice.grew);  // its first size is no growth
  ++outputs;                  // moved across both: the compositor offers 2
  EXPECT_EQ(fit(240), 240);
  ++outputs;  // shrunk, it left the dense output
  EXPECT_EQ(fit(120), 120);
  ++outputs;  // grown, it entered it again: its own doing
  for (int frame = 0; frame < 100; ++frame) EXPECT_EQ(fit(240), 120);
  NoteDrawn(choice);
  EXPECT_EQ(fit(240), 120);
  ++outputs;  // moved wholly onto the dense output
  EXPECT_EQ(fit(240), 240);
  EXPECT_EQ(fit(240), 240);
}

TEST(ScaleChoice, ARiseAfterTheCompositorDrewTheGrownWindowIsTaken) {
  ScaleChoice choice;
  EXPECT_EQ(ChooseScale(choice, 240, 1), 240);
  EXPECT_EQ(ChooseScale(choice, 120, 2), 120);
  NoteResized(choice, {400, 300}, {800, 600});
  NoteDrawn(choice);  // drawn at its new size: no output came of it
  EXPECT_EQ(ChooseScale(choice, 240, 3), 240);
}

constexpr uint32_t kMark = 0x123456;
constexpr uint32_t kFill = 0xFF000000;

DrawScreen ThreeByTwo() {
  DrawScreen screen;
  ResizeDrawScreen(screen, 3, 2);
  screen.pixels = {1, 2, 3, 4, 5, 6};
  return screen;
}

TEST(PutScaledPicture, BlocksAtThePlaceClippedToTheTarget) {
  constexpr uint32_t M = kMark;
  constexpr uint32_t F = kFill;
  struct Case {
    const char* what;
    PicturePlace place;
    PixelSize target;
    std::vector<uint32_t> expected;
  };
  // clang-format off
  const Case cases[] = {
      {"2 x 2 blocks, centred with a mark around", {2, 1, 1}, {8, 6},
       {M, M,     M,     M,     M,     M,     M,     M,
        M, F | 1, F | 1, F | 2, F | 2, F | 3, F | 3, M,
        M, F | 1, F | 1, F | 2, F | 2, F | 3, F | 3, M,
        M, F | 4, F | 4, F | 5, F | 5, F | 6, F | 6, M,
        M, F | 4, F | 4, F | 5, F | 5, F | 6, F | 6, M,
        M, M,     M,     M,     M,     M,     M,     M}},
      {"3 x 3 blocks cut by a smaller target", {3, 0, 0}, {4, 4},
       {F | 1, F | 1, F | 1, F | 2,
        F | 1, F | 1, F | 1, F | 2,
        F | 1, F | 1, F | 1, F | 2,
        F | 4, F | 4, F | 4, F | 5}},
      {"scale 1 cropped", {1, 0, 0}, {2, 1}, {F | 1, F | 2}},
  };
  // clang-format on
  const DrawScreen screen = ThreeByTwo();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint32_t> target(static_cast<size_t>(c.target.width) * c.target.height, kMark);
    PutScaledPicture(screen, c.place, kFill, target.data(), c.target);
    EXPECT_EQ(target, c.expected);
  }
}

// Xft.dpi is read with Xlib's resource manager, which the kit loads as its window would.
class X11Scale : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(X11LoadLibrary(), ""); }
};

TEST_F(X11Scale, XftDpiReadFromTheResourcesString) {
  struct Case {
    const char* resources;
    double dpi;
  };
  const Case cases[] = {
      {"Xft.dpi:\t192\n", 192},
      {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144},
      {"  Xft.dpi :  120.5  ", 120.5},  // the last line, with no line break
      {"", 0},
      {"Xft.antialias:\t1\n", 0},
      {"Xft.dpiScale:\t2\n", 0},
      {"Xft.dpi:\tlarge\n", 0},
      {"Xft.dpi:\t192 dpi\n", 192},  // as Xft reads it: the number that begins the value
      {"Xft.dpi:\t-192\n", 0},
      {"Xft.dpi:\t\n", 0},
      // As libXft's XGetDefault("Xft", "dpi") answers: the last binding wins, loose ones match.
      {"Xft.dpi:\t96\nXft.dpi:\t192\n", 192},
      {"Xft.dpi:\t192\nXft.dpi:\t96\n", 96},
      {"Xft*dpi:\t192\n", 192},
      {"*dpi:\t192\n", 192},
      {"*dpi:\t96\nXft.dpi:\t192\n", 192},  // the tighter binding wins whatever its place
      {"Xft.dpi:\t192\n*dpi:\t96\n", 192},
      {"Xterm*dpi:\t192\n", 0},  // another program's
      {"! Xft.dpi:\t192\n", 0},
      // A value that goes on past its line: what follows is no entry of its own.
      {"Xft.dpi:\t192\nXft.rgba:\tnone\\\nXft.dpi:\t96\n", 192},
      {"Xft.dpi:\t192\nXft.rgba:\tnone\\\\\nXft.dpi:\t96\n", 96},  // an escaped backslash
  };
  for (const Case& c : cases) {
    EXPECT_EQ(X11DpiOfResources(c.resources), c.dpi) << c.resources;
  }
}

// A desktop's resources may be megabytes: Xft.dpi at the end of 5 MB is still read.
TEST_F(X11Scale, XftDpiAtTheEndOfLargeResources) {
  std::string resources;
  for (int i = 0; resources.size() < 5 * 1024 * 1024; ++i) {
    resources += "Corvantis.filler" + std::to_string(i) + ":\tsomething of no use to anyone\n";
  }
  resources += "Xft.dpi:\t192\n";
  EXPECT_EQ(X11DpiOfResources(resources), 192);
}

TEST_F(X11Scale, LargestWholeScaleUpToTheDpiThatFitsTheRoom) {
  struct Case {
    double dpi;
    PixelSize room;
    int scale;
  };
  const Case cases[] = {
      {96, {1920, 1040}, 1},     // 100 %
      {120, {1920, 1040}, 1},    // 125 %: no fractional stretch
      {144, {2560, 1400}, 1},    // 150 %
      {191.9, {2048, 1536}, 1},  //
      {192, {2048, 1536}, 2},    // 200 %
      {192, {1280, 1024}, 1},    // 1600 x 1200 does not fit
      {192, {1600, 1200}, 2},    // exactly fits
      {192, {1599, 1200}, 1},    // one pixel too narrow
      {192, {1600, 1199}, 1},    // one pixel too low
      {288, {3840, 2080}, 3},    // 300 %
      {288, {2399, 1900}, 2},    // 3 one pixel too narrow, 2 fits
      {288, {1599, 1400}, 1},    // neither 3 nor 2 fits
      {96, {640, 480}, 1},       // a screen smaller than the window still gets the window
      {0, {1920, 1040}, 1},      // Xft.dpi not set
      {1e9, {}, 16},             // no display is denser
  };
  for (const Case& c : cases) {
    EXPECT_EQ(X11WindowScale(c.dpi, kPicture, c.room), c.scale)
        << c.dpi << " dpi in " << c.room.width << "x" << c.room.height;
  }
}

}  // namespace
