// The Linux platform's key numbering against the table every platform shares: Windows scan codes
// (the conversion is common code), Wayland's evdev codes and SDL's scan codes.
#include "kit/key_codes.h"

#include <gtest/gtest.h>

#include "key_table.h"
#include "kit/sdl2_keys.h"

namespace {

TEST(KeyCodes, EveryConversionGivesTheSharedCodes) {
  for (const KeyExpectation& key : kKeyExpectations) {
    EXPECT_EQ(DirectInputFromScanCode(key.scan, key.extended), key.code) << key.name;
    EXPECT_EQ(DirectInputFromEvdev(key.evdev), key.code) << key.name;
    EXPECT_EQ(DirectInputFromSdlScancode(key.sdl_scancode), key.code) << key.name;
  }
}

TEST(KeyCodes, KeysOutsideTheNumberingGiveNoCode) {
  EXPECT_EQ(DirectInputFromEvdev(0), 0);
  EXPECT_EQ(DirectInputFromEvdev(240), 0);  // KEY_UNKNOWN
  EXPECT_EQ(DirectInputFromSdlScancode(0), 0);
}

}  // namespace
