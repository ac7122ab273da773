// The Windows platform's reading of title text and key messages (against the key table the
// Linux tests share), the window's scale and place on a monitor, and its clock.
#include <gtest/gtest.h>

#include "key_table.h"
#include "kit/platform.h"
#include "kit/win32/win32_decode.h"
#include "kit/win32/win32_dpi.h"
#include "kit/win32/win32_keys.h"
#include "kit/win32/win32_pacing.h"

namespace {

TEST(Win32Title, DecodesCodePage932WhateverTheSystemCodePage) {
  struct Case {
    const char* cp932;
    const wchar_t* wide;
  };
  const Case cases[] = {
      {"Corvantis\x81\x40ver0.01", L"Corvantis\u3000ver0.01"},
      {"", L""},
      {"\x82\xA0\x83\x41", L"\u3042\u30A2"},  // HIRAGANA A, KATAKANA A
      {"\xB1", L"\uFF71"},                    // a one-byte half-width katakana
  };
  for (const Case& c : cases) {
    std::wstring wide = L"left over";
    EXPECT_TRUE(Win32WideFromCp932(c.cp932, wide)) << c.cp932;
    EXPECT_EQ(wide, c.wide) << c.cp932;
  }
}

TEST(Win32Title, KeepsTheTextAroundABrokenCharacter) {
  std::wstring wide;
  ASSERT_TRUE(
      Win32WideFromCp932("ab\xFF"
                         "cd",
                         wide));
  ASSERT_EQ(wide.size(), 5u);
  EXPECT_EQ(wide.substr(0, 2), L"ab");
  EXPECT_EQ(wide.substr(3), L"cd");
}

// A code page Windows does not have fails the conversion: the kit then refuses to start rather
// than open a window with no title.
TEST(Win32Title, AConversionWindowsCannotMakeFails) {
  constexpr UINT kNoSuchCodePage = 12345;
  std::wstring wide = L"left over";
  EXPECT_FALSE(Win32WideFromCodePage(kNoSuchCodePage, "Corvantis", wide));
  EXPECT_TRUE(wide.empty());
}

TEST(Win32Keys, KeyMessagesGiveTheSharedCodes) {
  constexpr LPARAM kExtended = LPARAM{1} << 24;
  // Repeat count 1; the previous-state and transition bits of a WM_KEYUP; an auto-repeat's count.
  constexpr LPARAM kOtherBits[] = {1, 1 | (LPARAM{3} << 30), 0x7FFF};
  for (const KeyExpectation& key : kKeyExpectations) {
    for (const LPARAM bits : kOtherBits) {
      const LPARAM lparam = bits | (LPARAM{key.scan} << 16) | (key.extended ? kExtended : 0);
      EXPECT_EQ(Win32KeyCode(key.virtual_key, lparam), key.code)
          << key.name << ", lParam " << std::hex << lparam;
    }
  }
}

// SendInput with a virtual key and no scan code (auto-typers, some remote tools): the key is the
// one Windows gives that virtual key.
TEST(Win32Keys, AnInjectedKeyWithoutAScanCodeIsItsVirtualKeysKey) {
  for (const KeyExpectation& key : kKeyExpectations) {
    if (key.virtual_key == 0) continue;
    EXPECT_EQ(Win32KeyCode(key.virtual_key, 1), key.code) << key.name;
  }
}

// SendInput's Unicode path puts the character where the scan code goes: U+3001's, U+0E01's and an
// emoji's low surrogate (U+1F601) would all read as Escape's scan code, 1.
TEST(Win32Keys, UnicodePacketsAreNoKeys) {
  for (const LPARAM character : {0x3001, 0x0E01, 0xDE01, 0xD83D, 0x001B, 0x0061}) {
    EXPECT_EQ(Win32KeyCode(VK_PACKET, 1 | (character << 16)), 0) << std::hex << character;
  }
}

TEST(Win32Scale, LargestWholeScaleUpToTheDpiThatFitsTheWorkArea) {
  constexpr SIZE kClient = {800, 600};
  constexpr SIZE kFrame = {6, 29};  // a caption and thin borders at 100 %
  struct Case {
    int dpi;
    SIZE work;
    int scale;
  };
  const Case cases[] = {
      {96, {1920, 1040}, 1},   // 100 %
      {120, {1920, 1040}, 1},  // 125 %: no fractional stretch
      {144, {2560, 1400}, 1},  // 150 %
      {168, {3840, 2080}, 1},  // 175 %
      {192, {1920, 1200}, 1},  // 200 %, but 1600 x 1200 and the frame do not fit
      {192, {1606, 1229}, 2},  // exactly fits
      {192, {1605, 1229}, 1},  // one pixel too narrow
      {192, {1606, 1228}, 1},  // one pixel too low
      {288, {3840, 2080}, 3},  // 300 %
      {288, {2405, 1900}, 2},  // 3 one pixel too wide, 2 fits
      {288, {1605, 1400}, 1},  // neither 3 nor 2 fits
      {96, {640, 480}, 1},     // a screen smaller than the window still gets the window
      {0, {1920, 1040}, 1},    // no DPI reported
      {-96, {1920, 1040}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Win32ChooseScale(c.dpi, kClient, kFrame, c.work), c.scale)
        << c.dpi << " dpi on " << c.work.cx << "x" << c.work.cy;
  }
}

TEST(Win32Place, CentredOnTheWorkAreaWithTheCaptionOnIt) {
  struct Case {
    RECT work;
    SIZE window;
    POINT at;
  };
  const Case cases[] = {
      {{0, 0, 1280, 1024}, {806, 629}, {237, 197}},
      {{0, 40, 1920, 1080}, {806, 629}, {557, 245}},    // a taskbar above
      {{-1920, 0, 0, 1040}, {1606, 1229}, {-1763, 0}},  // a monitor left of the primary
      {{0, 0, 1093, 614}, {806, 629}, {143, 0}},        // too low: the caption at the top
      {{100, 50, 740, 530}, {806, 629}, {100, 50}},     // too small both ways
  };
  for (const Case& c : cases) {
    const POINT at = Win32CentredPosition(c.work, c.window);
    EXPECT_EQ(at.x, c.at.x) << c.work.left << "," << c.work.top;
    EXPECT_EQ(at.y, c.at.y) << c.work.left << "," << c.work.top;
  }
}

// With the frame timer a window starts, and with plain Sleep before any window.
TEST(Win32Clock, SleepsUntilTheDeadlineAndNotMuchLonger) {
  // Generous: the bound catches a wrong unit, not a busy machine.
  constexpr int64_t kMaxLateNs = 200 * kNsPerMs;
  for (const bool timer : {false, true}) {
    if (timer) Win32StartPacing();
    for (const int64_t wait : {int64_t{0}, kNsPerMs / 2, 3 * kNsPerMs, kNsPerSecond / 60}) {
      const int64_t deadline = PlatformNowNs() + wait;
      PlatformSleepUntilNs(deadline);
      const int64_t woke = PlatformNowNs();
      EXPECT_GE(woke, deadline) << "wait " << wait << (timer ? " with the timer" : "");
      EXPECT_LT(woke, deadline + kMaxLateNs) << "wait " << wait << (timer ? " with the timer" : "");
    }
    if (timer) Win32StopPacing();
  }
}

}  // namespace
