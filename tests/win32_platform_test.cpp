// The Windows platform's reading of title text and key messages, and its clock.
#include <gtest/gtest.h>

#include "kit/platform.h"
#include "kit/win32_messages.h"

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
  for (const Case& c : cases) EXPECT_EQ(WideFromCp932(c.cp932), c.wide) << c.cp932;
}

TEST(Win32Title, KeepsTheTextAroundABrokenCharacter) {
  const std::wstring wide = WideFromCp932(
      "ab\xFF"
      "cd");
  ASSERT_EQ(wide.size(), 5u);
  EXPECT_EQ(wide.substr(0, 2), L"ab");
  EXPECT_EQ(wide.substr(3), L"cd");
}

TEST(Win32Keys, ScanCodesBecomeDirectInputCodes) {
  constexpr LPARAM kRepeatOne = 1;
  constexpr LPARAM kExtended = LPARAM{1} << 24;
  constexpr LPARAM kReleased = LPARAM{3} << 30;  // previous state and transition bits of WM_KEYUP
  struct Case {
    LPARAM lparam;
    int code;
  };
  const Case cases[] = {
      {kRepeatOne | (0x01 << 16), 0x01},                          // Escape
      {kRepeatOne | (0x01 << 16) | kReleased, 0x01},              // Escape, released
      {kRepeatOne | (0x1C << 16), 0x1C},                          // Enter
      {kRepeatOne | (0x1C << 16) | kExtended, 0x9C},              // keypad Enter
      {kRepeatOne | (0x4D << 16) | kExtended | kReleased, 0xCD},  // right arrow
      {LPARAM{0x7FFF} | (0x1E << 16), 0x1E},                      // A, auto-repeated
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DirectInputCodeFromKeyMessage(c.lparam), c.code) << std::hex << c.lparam;
  }
}

TEST(Win32Clock, SleepsUntilTheDeadlineAndNotMuchLonger) {
  // Generous: the bound catches a wrong unit, not a busy machine.
  constexpr int64_t kMaxLateNs = 200 * kNsPerMs;
  for (const int64_t wait : {int64_t{0}, kNsPerMs / 2, 3 * kNsPerMs, kNsPerSecond / 60}) {
    const int64_t deadline = PlatformNowNs() + wait;
    PlatformSleepUntilNs(deadline);
    const int64_t woke = PlatformNowNs();
    EXPECT_GE(woke, deadline) << "wait " << wait;
    EXPECT_LT(woke, deadline + kMaxLateNs) << "wait " << wait;
  }
}

}  // namespace
