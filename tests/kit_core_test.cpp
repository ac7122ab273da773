// The kit's shared core on the headless platform: the program's frame on the draw screen, the life
// cycle, key latching, skipping unchanged frames, and pacing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "corvantis.h"
#include "headless_platform.h"
#include "kit/kit.h"
#include "kit/platform.h"

namespace {

constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr int kWidth = 800;
constexpr int kHeight = 600;

bool OnLattice(int x, int y) { return x <= 640 && y <= 592 && (x % 16 == 0 || y % 16 == 0); }

class KitCore : public testing::Test {
 protected:
  void SetUp() override {
    ResetHeadless();
    SetGraphicsMode(kWidth, kHeight, 32, 60);
  }
  void TearDown() override { EndKit(); }

  static uint32_t Presented(int x, int y) { return Headless().presented[y * kWidth + x]; }
  static void Press(int key) { Headless().pending.push_back({HeadlessEvent::kKeyDown, key}); }
  static void Release(int key) { Headless().pending.push_back({HeadlessEvent::kKeyUp, key}); }
};

TEST_F(KitCore, TheProgramsFrameIsExactlyTheLattice) {
  Headless().quit_at_pump = 1;  // one frame
  ASSERT_EQ(RunCorvantis(), 0);
  ASSERT_EQ(Headless().presented.size(), size_t{kWidth} * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      ASSERT_EQ(Presented(x, y), OnLattice(x, y) ? kWhite : 0u) << "at " << x << "," << y;
    }
  }
  EXPECT_EQ(Headless().closes, 1);
}

TEST_F(KitCore, ARunPrintsNothing) {
  Headless().quit_at_pump = 3;
  testing::internal::CaptureStderr();
  ASSERT_EQ(RunCorvantis(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(KitCore, OperationsOutsideARunningKitDoNothingAndFail) {
  const std::function<int()> calls[] = {
      [] { return PumpMessages(); },
      [] { return CheckKeyDown(KEY_ESCAPE); },
      [] { return ClearScreen(); },
      [] { return static_cast<int>(ComposeColor(1, 2, 3)); },
      [] { return DrawLine(0, 0, 10, 10, 0, 1); },
      [] { return FlipScreen(); },
      [] { return EndKit(); },
  };
  for (const auto& call : calls) EXPECT_EQ(call(), -1) << "before start";
  ASSERT_EQ(StartKit(), 0);
  EXPECT_EQ(StartKit(), -1);
  EXPECT_EQ(SetWindowTitle("x"), -1);
  EXPECT_EQ(SetLogOutput(1), -1);
  EXPECT_EQ(ChangeWindowMode(0), -1);
  EXPECT_EQ(SetGraphicsMode(640, 480, 32, 60), -1);
  ASSERT_EQ(EndKit(), 0);
  for (const auto& call : calls) EXPECT_EQ(call(), -1) << "after shut-down";
  EXPECT_EQ(Headless().closes, 1);
}

TEST_F(KitCore, AFailedStartLeavesNothingRunning) {
  Headless().open_fails = true;
  EXPECT_EQ(StartKit(), -1);
  EXPECT_EQ(PumpMessages(), -1);
  EXPECT_EQ(EndKit(), -1);
  EXPECT_EQ(Headless().closes, 0);
}

// The platform found at start-up that it cannot show the picture: the program ends at once, having
// run no frame, with the platform's one line.
TEST_F(KitCore, AProgramWhoseWindowCannotShowItsPictureEndsBeforeAnyFrame) {
  Headless().open_fails = true;
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunCorvantis(), -1);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Headless().pumps, 0);
  EXPECT_EQ(Headless().presents, 0);
  EXPECT_EQ(Headless().sleeps_until.size(), 0u);
  EXPECT_EQ(Headless().closes, 0);
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
  EXPECT_EQ(printed.back(), '\n');
}

TEST_F(KitCore, RejectsGraphicsModesItCannotHonour) {
  EXPECT_EQ(SetGraphicsMode(800, 600, 16, 60), -1);
  EXPECT_EQ(SetGraphicsMode(0, 600, 32, 60), -1);
  EXPECT_EQ(SetGraphicsMode(800, -1, 32, 60), -1);
  EXPECT_EQ(SetGraphicsMode(800, 600, 32, 0), -1);
  ASSERT_EQ(StartKit(), 0);  // still the last good mode
  ClearScreen();
  FlipScreen();
  EXPECT_EQ(Headless().presented.size(), size_t{kWidth} * kHeight);
}

TEST_F(KitCore, AKeyPressIsNeverLost) {
  ASSERT_EQ(StartKit(), 0);
  // Tapped between two tests: down at the next test, up after.
  Press(KEY_ESCAPE);
  Release(KEY_ESCAPE);
  PumpMessages();
  EXPECT_EQ(CheckKeyDown(KEY_ESCAPE), 1);
  EXPECT_EQ(CheckKeyDown(KEY_ESCAPE), 0);
  // Held: down at every test until released.
  Press(KEY_ESCAPE);
  PumpMessages();
  EXPECT_EQ(CheckKeyDown(KEY_ESCAPE), 1);
  EXPECT_EQ(CheckKeyDown(KEY_ESCAPE), 1);
  Release(KEY_ESCAPE);
  PumpMessages();
  EXPECT_EQ(CheckKeyDown(KEY_ESCAPE), 0);
  // Other keys leave Escape alone; codes outside the table answer 0.
  Press(0x1E);
  PumpMessages();
  EXPECT_EQ(CheckKeyDown(KEY_ESCAPE), 0);
  EXPECT_EQ(CheckKeyDown(0x1E), 1);
  EXPECT_EQ(CheckKeyDown(-1), 0);
  EXPECT_EQ(CheckKeyDown(256), 0);
}

TEST_F(KitCore, LosingTheKeyboardReleasesHeldKeysButKeepsAnUntestedPress) {
  ASSERT_EQ(StartKit(), 0);
  const auto lose_focus = [] {
    Headless().pending.push_back({HeadlessEvent::kFocusLost});
    PumpMessages();
  };
  Press(KEY_ESCAPE);
  PumpMessages();
  EXPECT_EQ(CheckKeyDown(KEY_ESCAPE), 1);
  lose_focus();  // released in another window: this one never hears of it
  EXPECT_EQ(CheckKeyDown(KEY_ESCAPE), 0);
  Press(KEY_ESCAPE);
  PumpMessages();
  lose_focus();
  EXPECT_EQ(CheckKeyDown(KEY_ESCAPE), 1);
  EXPECT_EQ(CheckKeyDown(KEY_ESCAPE), 0);
}

// A close request or Escape that arrives while the window opens is kept: the program ends before
// its first frame, with 0.
TEST_F(KitCore, WhatArrivesWhileTheWindowOpensIsKept) {
  for (const HeadlessEvent arrival :
       {HeadlessEvent{HeadlessEvent::kQuit}, HeadlessEvent{HeadlessEvent::kKeyDown, KEY_ESCAPE}}) {
    ResetHeadless();
    Headless().during_open = {arrival};
    EXPECT_EQ(RunCorvantis(), 0) << arrival.kind;
    EXPECT_EQ(Headless().presents, 0) << arrival.kind;
    EXPECT_EQ(Headless().closes, 1) << arrival.kind;
  }
}

TEST(KitCoreDeathTest, ALostDisplayEndsTheProcessWithOneAndOneLine) {
  EXPECT_EXIT(KitOnDisplayLost("lost the connection to the X server at DISPLAY=:9"),
              testing::ExitedWithCode(1), "^lost the connection to the X server at DISPLAY=:9\n$");
}

TEST_F(KitCore, AQuitRequestEndsEveryLaterPump) {
  ASSERT_EQ(StartKit(), 0);
  EXPECT_EQ(PumpMessages(), 0);
  Headless().pending.push_back({HeadlessEvent::kQuit});
  EXPECT_NE(PumpMessages(), 0);
  EXPECT_NE(PumpMessages(), 0);
}

// The session's end shuts the kit down from inside the platform, as EndKit would, so the
// program's own EndKit after it finds nothing left; with no kit running it closes nothing.
TEST_F(KitCore, TheSessionsEndClosesTheWindowAndEndsTheKit) {
  KitOnSessionEnd();
  EXPECT_EQ(Headless().closes, 0);
  ASSERT_EQ(StartKit(), 0);
  KitOnSessionEnd();
  EXPECT_EQ(Headless().closes, 1);
  EXPECT_FALSE(Headless().window_open);
  EXPECT_EQ(PumpMessages(), -1);
  EXPECT_EQ(EndKit(), -1);
}

void DrawFrame(int offset) {
  ClearScreen();
  DrawLine(offset, 10, offset + 100, 10, static_cast<int32_t>(kWhite), 1);
  FlipScreen();
}

TEST_F(KitCore, AnUnchangedFrameIsNotPresentedAgain) {
  ASSERT_EQ(StartKit(), 0);
  // Before the first flip there is nothing to show, exposed or not.
  Headless().pending.push_back({HeadlessEvent::kRepaintNeeded});
  PumpMessages();
  EXPECT_EQ(Headless().presents, 0);
  const int before = Headless().presents;
  DrawFrame(0);
  EXPECT_EQ(Headless().presents, before + 1);
  DrawFrame(0);
  DrawFrame(0);
  EXPECT_EQ(Headless().presents, before + 1);
  DrawFrame(5);  // any change presents
  EXPECT_EQ(Headless().presents, before + 2);
  EXPECT_EQ(Presented(4, 10), 0u);
  EXPECT_EQ(Presented(5, 10), kWhite);
  // Exposure repaints at once, from the pump.
  Headless().pending.push_back({HeadlessEvent::kRepaintNeeded});
  PumpMessages();
  EXPECT_EQ(Headless().presents, before + 3);
  DrawFrame(5);
  EXPECT_EQ(Headless().presents, before + 3);
}

TEST_F(KitCore, AFrameTooLongToRecordIsStillDrawnWhole) {
  ASSERT_EQ(StartKit(), 0);
  for (int frame = 0; frame < 2; ++frame) {
    ClearScreen();
    for (int i = 0; i < 5000; ++i) DrawLine(i % 800, i / 800, i % 800, i / 800, i + 1, 1);
    FlipScreen();
    EXPECT_EQ(Headless().presents, frame + 1);  // never taken for unchanged
  }
  EXPECT_EQ(Presented(0, 0), 1u);
  EXPECT_EQ(Presented(199, 6), 5000u);
  EXPECT_EQ(Presented(200, 6), 0u);
}

TEST_F(KitCore, AnExposureDuringAFrameTooLongToRecordShowsTheLastFlippedFrame) {
  ASSERT_EQ(StartKit(), 0);
  EXPECT_EQ(KitShownScreen(), nullptr);  // nothing flipped yet: the window keeps its background
  DrawFrame(0);                          // a line along y = 10
  // A frame of single-pixel dots along y = 0, drawn over the shown one (no clear), exposed
  // after it has overflowed the record.
  constexpr int kDots = 5000;
  constexpr int kExposedAfter = 4500;  // past the 4096 calls a frame record holds
  const auto dot = [](int i) { DrawLine(i % 800, i / 800, i % 800, i / 800, i + 1, 1); };
  for (int i = 0; i < kExposedAfter; ++i) dot(i);
  Headless().pending.push_back({HeadlessEvent::kRepaintNeeded});
  PumpMessages();
  EXPECT_EQ(Presented(0, 0), 0u) << "a frame still being drawn was shown";
  EXPECT_EQ(Presented(0, 10), kWhite);
  ASSERT_NE(KitShownScreen(), nullptr);  // what the Windows platform paints from
  EXPECT_EQ(KitShownScreen()->pixels, Headless().presented);
  for (int i = kExposedAfter; i < kDots; ++i) dot(i);
  FlipScreen();
  for (int round = 0; round < 2; ++round) {  // the flip, then an exposure after it
    EXPECT_EQ(Presented(0, 0), 1u);
    EXPECT_EQ(Presented(199, 6), 5000u);
    EXPECT_EQ(Presented(0, 10), kWhite) << "the long frame did not start from the shown one";
    Headless().pending.push_back({HeadlessEvent::kRepaintNeeded});
    PumpMessages();
  }
  DrawFrame(5);  // a recorded frame after it draws on what it left
  EXPECT_EQ(Presented(0, 0), 0u);
  EXPECT_EQ(Presented(5, 10), kWhite);
}

TEST_F(KitCore, FlipsFollowAbsoluteDeadlinesAndResyncAfterAStall) {
  ASSERT_EQ(StartKit(), 0);
  const int64_t start = Headless().now_ns;
  FlipScreen();  // the first flip starts the clock
  for (int frame = 1; frame <= 120; ++frame) {
    Headless().now_ns += 3000000;  // 3 ms of work per frame
    FlipScreen();
    ASSERT_EQ(Headless().now_ns, start + frame * int64_t{1000000000} / 60) << frame;
  }
  // A one-second stall: the next frame does not sleep, and the schedule restarts from there.
  const size_t sleeps = Headless().sleeps_until.size();
  Headless().now_ns += 1000000000;
  const int64_t resumed = Headless().now_ns;
  FlipScreen();
  EXPECT_EQ(Headless().sleeps_until.size(), sleeps);
  FlipScreen();
  EXPECT_EQ(Headless().now_ns, resumed + 1000000000 / 60);
}

// A page shows a frame and takes its events only when the loop yields, so every flip calls the
// platform's sleep: the first, those in time and those late, unchanged frames among them.
TEST_F(KitCore, EveryFlipGivesThePlatformATurnLateOnesToo) {
  ASSERT_EQ(StartKit(), 0);
  int flips = 0;
  for (const int64_t work_ms : {0, 3, 40, 3, 1000, 0, 17}) {
    Headless().now_ns += work_ms * kNsPerMs;
    FlipScreen();
    ++flips;
    EXPECT_EQ(Headless().turns, flips) << "after " << work_ms << " ms of work";
  }
  EndKit();
}

TEST_F(KitCore, AfterAHitchTheNextFlipComesAWholePeriodLater) {
  constexpr int64_t kPeriod = kNsPerSecond / 60;
  constexpr int64_t kWork = 3 * kNsPerMs;
  constexpr int kFramesAfter = 5;
  // Frame periods are whole nanoseconds, rounded either way: intervals match to 1 ns.
  const auto near = [](int64_t a, int64_t b) { return a - b <= 1 && b - a <= 1; };
  for (const int hitch_tenths : {5, 12, 19, 25, 100}) {
    ResetHeadless();
    ASSERT_EQ(StartKit(), 0);
    FlipScreen();
    for (int frame = 0; frame < 3; ++frame) {
      Headless().now_ns += kWork;
      FlipScreen();
    }
    int64_t last_flip = Headless().now_ns;
    const int64_t hitch = kPeriod * hitch_tenths / 10;
    Headless().now_ns += hitch;
    FlipScreen();
    // A late frame is shown as soon as it is ready; one in time waits for its deadline.
    EXPECT_PRED2(near, Headless().now_ns - last_flip, std::max(hitch, kPeriod)) << hitch_tenths;
    for (int frame = 0; frame < kFramesAfter; ++frame) {
      last_flip = Headless().now_ns;
      Headless().now_ns += kWork;
      FlipScreen();
      EXPECT_PRED2(near, Headless().now_ns - last_flip, kPeriod)
          << hitch_tenths << " tenths of a period, frame " << frame << " after";
    }
    EndKit();
  }
}

}  // namespace

// A window whose buffer is the draw screen itself lends it: the core draws the frame there, with
// the bits the window needs set, and the program's colours are untouched.
class KitCoreLent : public KitCore {
 protected:
  static constexpr uint32_t kSetBits = 0xFF000000u;
  void SetUp() override {
    KitCore::SetUp();
    Lend(true);
  }
  static void Lend(bool on) {
    HeadlessPlatform& p = Headless();
    p.lends = on;
    p.lent_bits = kSetBits;
    if (on && p.lent.empty()) p.lent.assign(size_t{kWidth} * kHeight, 0xDEADBEEF);
  }
  static uint32_t Lent(int x, int y) { return Headless().lent[y * kWidth + x]; }
  static void Dot(int x, int y) { DrawLine(x, y, x, y, static_cast<int32_t>(kWhite), 1); }
};

TEST_F(KitCoreLent, AChangedFrameIsDrawnInTheLentMemoryAndShownFromIt) {
  ASSERT_EQ(StartKit(), 0);
  EXPECT_EQ(ComposeColor(255, 255, 255), static_cast<int32_t>(kWhite));
  DrawFrame(0);  // a line along y = 10
  EXPECT_EQ(Headless().lent_presents, 1);
  EXPECT_EQ(Headless().presents, 1);
  EXPECT_EQ(Headless().lend_shown, nullptr);  // nothing shown from it yet: the core filled it
  EXPECT_EQ(Lent(0, 0), kSetBits) << "the background was not drawn with the window's bits";
  EXPECT_EQ(Lent(50, 10), kWhite | kSetBits);
  EXPECT_EQ(KitShownScreen(), nullptr);  // the window has the frame
  DrawFrame(0);
  EXPECT_EQ(Headless().presents, 1);  // a steady frame still presents nothing
  Headless().pending.push_back({HeadlessEvent::kRepaintNeeded});
  PumpMessages();
  EXPECT_EQ(Headless().lent_presents, 2);
  // A frame without a clear draws over the one shown, in place.
  Dot(3, 3);
  FlipScreen();
  EXPECT_EQ(Headless().lend_shown, Headless().lent.data());
  EXPECT_EQ(Lent(3, 3), kWhite | kSetBits);
  EXPECT_EQ(Lent(50, 10), kWhite | kSetBits);
  EXPECT_EQ(Headless().lent_presents, 3);
}

TEST_F(KitCoreLent, TheShownFrameGoesWithTheCoreBetweenItsOwnScreenAndLentMemory) {
  Lend(false);
  ASSERT_EQ(StartKit(), 0);
  DrawFrame(0);
  EXPECT_EQ(Headless().lent_presents, 0);
  EXPECT_EQ(Presented(50, 10), kWhite);
  // Lent from the next changed frame on: the lent memory starts as the frame shown.
  Lend(true);
  Dot(3, 3);
  FlipScreen();
  EXPECT_EQ(Headless().lent_presents, 1);
  EXPECT_EQ(Lent(50, 10), kWhite | kSetBits);
  EXPECT_EQ(Lent(3, 3), kWhite | kSetBits);
  EXPECT_EQ(Lent(0, 0), kSetBits);
  // The window takes the memory away (a new scale): the core keeps the frame, without the bits.
  KitOnLentScreenEnding();
  Lend(false);
  ASSERT_NE(KitShownScreen(), nullptr);
  EXPECT_EQ(KitShownScreen()->pixels[10 * kWidth + 50], kWhite);
  EXPECT_EQ(KitShownScreen()->pixels[3 * kWidth + 3], kWhite);
  EXPECT_EQ(KitShownScreen()->pixels[0], 0u);
  Headless().pending.push_back({HeadlessEvent::kRepaintNeeded});
  PumpMessages();
  EXPECT_EQ(Headless().lent_presents, 1);
  EXPECT_EQ(Presented(3, 3), kWhite);
  Dot(4, 4);
  FlipScreen();
  EXPECT_EQ(Presented(3, 3), kWhite);
  EXPECT_EQ(Presented(4, 4), kWhite);
  EXPECT_EQ(Presented(50, 10), kWhite);
}

TEST_F(KitCoreLent, LentMemoryTakenAwayAsTheFrameIsPresentedStillShowsIt) {
  ASSERT_EQ(StartKit(), 0);
  for (int flip = 0; flip < 2; ++flip) {  // the first flip, and a later one
    Headless().lends = true;
    Headless().lent_ends_at_present = true;
    DrawFrame(flip);
    EXPECT_EQ(Headless().presents, flip + 1) << "flip " << flip;
    EXPECT_EQ(Headless().lent_presents, 0);
    EXPECT_EQ(Presented(50, 10), kWhite) << "flip " << flip;
    EXPECT_EQ(Presented(flip, 10), kWhite) << "flip " << flip;
    EXPECT_EQ(Presented(0, 0), 0u) << "flip " << flip;
  }
}

TEST_F(KitCoreLent, AFrameTooLongToRecordStartsFromTheLentFrame) {
  ASSERT_EQ(StartKit(), 0);
  DrawFrame(0);
  for (int i = 0; i < 5000; ++i) DrawLine(i % 800, i / 800, i % 800, i / 800, i + 1, 1);
  FlipScreen();
  EXPECT_EQ(Headless().lent_presents, 1);  // drawn on the core's own screen, presented from it
  EXPECT_EQ(Headless().presents, 2);
  EXPECT_EQ(Presented(199, 6), 5000u);
  EXPECT_EQ(Presented(50, 10), kWhite) << "the long frame did not start from the lent one";
  ASSERT_NE(KitShownScreen(), nullptr);
  // The next recorded frame is lent again, filled from the core's screen.
  Dot(3, 3);
  FlipScreen();
  EXPECT_EQ(Headless().lent_presents, 2);
  EXPECT_EQ(Headless().lend_shown, nullptr);
  EXPECT_EQ(Lent(199, 6), 5000u | kSetBits);
  EXPECT_EQ(Lent(3, 3), kWhite | kSetBits);
}
