// Code page 932 text (the window title) as the UTF-8 that SDL and Wayland take (cp932_utf8.cpp).
#include "kit/linux/cp932_utf8.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

#include "kit/linux/x11/x11_title.h"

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

// iconv's own UTF-8 of one character, or nothing where it decodes none.
std::optional<std::string> IconvCharacter(iconv_t cd, std::string bytes) {
  char utf8[8];
  char* in = bytes.data();
  char* out = utf8;
  size_t in_left = bytes.size();
  size_t out_left = sizeof utf8;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &in, &in_left, &out, &out_left) == static_cast<size_t>(-1) || in_left != 0) {
    return std::nullopt;
  }
  return std::string(utf8, out);
}

// The kit's table of common characters decodes each byte, and each pair of its lead bytes with
// any trail byte, as iconv does; where iconv decodes no pair, the lead byte is U+FFFD.
TEST(Title, CommonCharactersDecodeAsIconvDoes) {
  const iconv_t cd = iconv_open("UTF-8", "CP932");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int byte = 1; byte <= 0xFF; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    const std::optional<std::string> alone = IconvCharacter(cd, one);
    EXPECT_EQ(Cp932ToUtf8(one), alone.value_or("\xEF\xBF\xBD")) << byte;
  }
  for (int lead = 0x81; lead <= 0x84; ++lead) {
    for (int trail = 1; trail <= 0xFF; ++trail) {
      const std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
      if (const std::optional<std::string> both = IconvCharacter(cd, pair)) {
        EXPECT_EQ(Cp932ToUtf8(pair), *both) << lead << " " << trail;
      } else {
        const std::string after = Cp932ToUtf8(std::string(1, static_cast<char>(trail)));
        EXPECT_EQ(Cp932ToUtf8(pair), "\xEF\xBF\xBD" + after) << lead << " " << trail;
      }
    }
  }
  iconv_close(cd);
}

// WM_NAME's COMPOUND_TEXT, made from the code page 932 bytes where they are ASCII and JIS X 0208
// (each run of JIS X 0208 designated and ASCII designated back); none for anything else, which
// Xlib's converter then takes.
TEST(Title, CompoundTextOfAsciiAndJisX0208) {
  struct Case {
    std::string_view cp932;
    std::optional<std::string_view> compound;
  };
  const Case cases[] = {
      {"Corvantis\x81\x40ver0.01", "Corvantis\x1b$(B!!\x1b(Bver0.01"},  // U+3000 is JIS 0x2121
      {"", ""},
      {"ver0.01", "ver0.01"},
      {"\x82\xA0\x88\x9F", "\x1b$(B$\x22\x30\x21\x1b(B"},  // HIRAGANA A, the first kanji
      {"\xEA\xA4", "\x1b$(Bt&\x1b(B"},                     // JIS X 0208's last kanji, 0x7426
      {"\x81\x7E\x81\x80", "\x1b$(B!_!`\x1b(B"},           // trail bytes on each side of 0x7F
      {"\xB1", std::nullopt},                              // half-width katakana
      {"\x87\x40", std::nullopt},                          // NEC's circled 1, row 13
      {"\xED\x40", std::nullopt},                          // IBM's kanji, past row 84
      {"\x81\xAD", std::nullopt},                          // a cell JIS X 0208 leaves empty
      {"ok\x81", std::nullopt},                            // a lead byte with no trail byte
      {"tab\there", std::nullopt},                         // not printable
  };
  for (const Case& c : cases) {
    EXPECT_EQ(X11CompoundTextOfCp932(c.cp932), c.compound) << c.cp932;
  }
}

}  // namespace
