// The Windows platform's reading of title text and key messages (against the key table the
// Linux tests share), and its clock.
#include <gtest/gtest.h>

#include "key_table.h"
#include "kit/platform.h"
#include "kit/win32_decode.h"
#include "kit/win32_keys.h"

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
