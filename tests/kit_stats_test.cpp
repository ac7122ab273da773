// The bench-only frame statistics (built with CORVANTIS_FRAME_STATS): the line EndKit prints from
// the flips of a run, on the headless platform's hand-driven clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "headless_platform.h"
#include "kit/kit.h"

namespace {

constexpr int64_t kMs = 1000000;

std::string RunAndReport(int normal_before, const int64_t* stalls_ms, int stall_count,
                         int normal_after) {
  ResetHeadless();
  SetGraphicsMode(800, 600, 32, 60);
  EXPECT_EQ(StartKit(), 0);
  FlipScreen();  // the first flip only starts the clock
  for (int i = 0; i < normal_before; ++i) FlipScreen();
  for (int i = 0; i < stall_count; ++i) {
    Headless().now_ns += stalls_ms[i] * kMs;
    FlipScreen();
  }
  for (int i = 0; i < normal_after; ++i) FlipScreen();
  testing::internal::CaptureStderr();
  EndKit();
  return testing::internal::GetCapturedStderr();
}

TEST(FrameStats, ReportsMedianP99LongestAndLostFrames) {
  // 97 paced intervals and three stalls; the 150 ms one is past the histogram but still the
  // longest. The stalls hold 2 + 2 + 8 frames the flips did not make.
  const int64_t stalls[] = {50, 150, 50};
  EXPECT_EQ(RunAndReport(60, stalls, 3, 37),
            "frame-stats: intervals=100 median_ms=16.665 p99_ms=50.005 max_ms=150.000 "
            "expected=112 lost=12\n");
}

TEST(FrameStats, EachRunStartsAfresh) {
  const int64_t stall[] = {100};
  RunAndReport(10, stall, 1, 0);
  EXPECT_EQ(RunAndReport(4, nullptr, 0, 0),
            "frame-stats: intervals=4 median_ms=16.665 p99_ms=16.665 max_ms=16.667 expected=4 "
            "lost=0\n");
}

}  // namespace
