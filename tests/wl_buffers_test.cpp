// The Wayland window's buffer lent to the core: which buffer, what it holds, and none where a
// buffer the compositor holds would be written or the buffers are not the picture's size. No
// compositor: the choice reads only the buffers' memory and what was held.
#include "kit/linux/wayland/wl_buffers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 8;
constexpr int kHeight = 4;
constexpr uint32_t kUnusedByteSet = 0xFF000000u;
constexpr uint32_t kShownPixel = 0xFF123456u;

// Two buffers of the picture's size in one block of memory, as WlMakeBuffers lays them out: the
// first holding the frame shown.
struct Fixture {
  std::vector<uint32_t> memory = std::vector<uint32_t>(2 * kWidth * kHeight, 0);
  WlBuffers b;
  Fixture() {
    b.width = kWidth;
    b.height = kHeight;
    b.mapping = memory.data();
    b.pixels[0] = memory.data();
    b.pixels[1] = memory.data() + kWidth * kHeight;
    std::fill(b.pixels[0], b.pixels[1], kShownPixel);
  }
};

TEST(WlLendBuffer, NeverAHeldBufferAndTheFrameShownGoesWithIt) {
  struct Case {
    const char* what;
    bool shown_lent;  // the frame shown lies in the first buffer, lent before
    bool held[2];
    int lent;  // the buffer lent, -1 for none
  };
  const Case cases[] = {
      {"the first flip", false, {false, false}, 0},
      {"the first flip, the black frame held", false, {false, true}, 0},
      {"the shown one, free again", true, {false, false}, 0},
      {"the shown one, held", true, {true, false}, 1},
      {"both held", true, {true, true}, -1},
      {"both held, the first flip", false, {true, true}, -1},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.b.held[0] = c.held[0];
    f.b.held[1] = c.held[1];
    const LentScreen lent =
        WlLendBuffer(f.b, c.shown_lent ? f.b.pixels[0] : nullptr, kWidth, kHeight);
    if (c.lent < 0) {
      EXPECT_EQ(lent.pixels, nullptr) << c.what;
      continue;
    }
    ASSERT_EQ(lent.pixels, f.b.pixels[c.lent]) << c.what;
    EXPECT_FALSE(c.held[c.lent]) << c.what;
    EXPECT_EQ(lent.set_bits, kUnusedByteSet) << c.what;
    EXPECT_EQ(f.b.lent, c.lent) << c.what;
    if (c.shown_lent) {
      EXPECT_EQ(lent.pixels[kWidth * kHeight - 1], kShownPixel)
          << c.what << ": not the shown frame";
    }
  }
}

TEST(WlLendBuffer, NoneWhereTheBufferIsNotThePictureAsItIs) {
  Fixture f;
  EXPECT_EQ(WlLendBuffer(f.b, nullptr, kWidth / 2, kHeight / 2).pixels, nullptr);  // scale 2
  EXPECT_EQ(WlLendBuffer(f.b, nullptr, kWidth - 2, kHeight).pixels, nullptr);      // a wider window
  EXPECT_EQ(f.b.lent, -1);
  WlBuffers none;  // buffers that could not be made
  EXPECT_EQ(WlLendBuffer(none, nullptr, 0, 0).pixels, nullptr);
}

}  // namespace
