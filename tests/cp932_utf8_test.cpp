// Code page 932 text (the window title) as the UTF-8 that SDL and Wayland take (cp932_utf8.cpp).
#include "kit/linux/cp932_utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Title, ConvertsCodePage932ToUtf8) {
  struct Case {
    const char* cp932;
    const char* utf8;
  };
  const Case cases[] = {
      {"Corvantis\x81\x40ver0.01", "Corvantis\xE3\x80\x80ver0.01"},  // U+3000
      {"", ""},
      {"\x82\xA0", "\xE3\x81\x82"},  // HIRAGANA A
      {"A\xFF"
       "B",
       "A\xEF\xBF\xBD"
       "B"},                         // not a CP932 byte: U+FFFD, ASCII kept
      {"ok\x81", "ok\xEF\xBF\xBD"},  // a lead byte with no trail byte
      // A lead byte whose pair does not decode: U+FFFD, then the next byte on its own.
      {"\x81"
       "1",
       "\xEF\xBF\xBD"
       "1"},
      {"\x81\x7F"
       "z",
       "\xEF\xBF\xBD\x7F"
       "z"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8) << c.cp932;
}

}  // namespace
