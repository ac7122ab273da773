// The web platform's pieces that need no browser: KeyboardEvent.code to the kit's numbering, the
// canvas's CSS box at each devicePixelRatio, and the draw screen as ImageData bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "kit/key_codes.h"
#include "kit/web/web_fit.h"
#include "kit/web/web_keys.h"
#include "kit/web/web_pixels.h"

namespace {

// Each browser code beside the evdev code Chromium's Linux build makes it from, so the page gives
// the same kit code as the Wayland window for the same physical key.
struct DomAndEvdev {
  const char* code;
  int evdev;
};
constexpr DomAndEvdev kSameKeys[] = {
    {"Escape", 1},         {"Digit1", 2},         {"Digit0", 11},       {"Backspace", 14},
    {"Tab", 15},           {"KeyQ", 16},          {"KeyP", 25},         {"Enter", 28},
    {"ControlLeft", 29},   {"KeyA", 30},          {"Semicolon", 39},    {"Quote", 40},
    {"Backquote", 41},     {"ShiftLeft", 42},     {"Backslash", 43},    {"KeyZ", 44},
    {"KeyM", 50},          {"Slash", 53},         {"ShiftRight", 54},   {"NumpadMultiply", 55},
    {"AltLeft", 56},       {"Space", 57},         {"CapsLock", 58},     {"F1", 59},
    {"F10", 68},           {"NumLock", 69},       {"ScrollLock", 70},   {"Numpad7", 71},
    {"NumpadDecimal", 83}, {"IntlBackslash", 86}, {"F11", 87},          {"F12", 88},
    {"IntlRo", 89},        {"Convert", 92},       {"KanaMode", 93},     {"NonConvert", 94},
    {"NumpadEnter", 96},   {"ControlRight", 97},  {"NumpadDivide", 98}, {"PrintScreen", 99},
    {"AltRight", 100},     {"Home", 102},         {"ArrowUp", 103},     {"PageUp", 104},
    {"ArrowLeft", 105},    {"ArrowRight", 106},   {"End", 107},         {"ArrowDown", 108},
    {"PageDown", 109},     {"Insert", 110},       {"Delete", 111},      {"NumpadEqual", 117},
    {"Pause", 119},        {"NumpadComma", 121},  {"IntlYen", 124},     {"MetaLeft", 125},
    {"MetaRight", 126},    {"ContextMenu", 127},
};

TEST(WebKeys, APhysicalKeyHasTheCodeTheWaylandWindowGivesIt) {
  for (const DomAndEvdev& key : kSameKeys) {
    EXPECT_EQ(KitCodeOfDomCode(key.code), KitCodeOfEvdev(key.evdev)) << key.code;
    EXPECT_NE(KitCodeOfDomCode(key.code), 0) << key.code;
  }
  EXPECT_EQ(KitCodeOfDomCode("Escape"), 1);
}

TEST(WebKeys, KeysTheNumberingLacksAndNamesNotExactlyACodeAreNoKey) {
  for (const char* code : {"", "Fn", "AudioVolumeMute", "escape", "Escape ", "KeyAA", "Key"}) {
    EXPECT_EQ(KitCodeOfDomCode(code), 0) << '"' << code << '"';
  }
}

TEST(WebKeys, NoTwoKeysShareACode) {
  std::set<int> codes;
  std::set<std::string> names;
  for (const DomKey& key : DomKeys()) {
    EXPECT_TRUE(codes.insert(key.kit_code).second) << key.code;
    EXPECT_TRUE(names.insert(key.code).second) << key.code;
    EXPECT_EQ(KitCodeOfDomCode(key.code), key.kit_code) << key.code;
  }
}

struct FitCase {
  double ratio;
  int view_width, view_height;
  int scale;
  double left, top;  // CSS pixels
};

// The picture's corner and each side in device pixels must be whole, and the box the picture at
// its scale.
TEST(WebFit, TheLargestWholeScaleThatFitsOnWholePixels) {
  const FitCase cases[] = {
      {1, 1024, 768, 1, 112, 84},      {1.25, 1024, 768, 1, 192, 144},
      {1.5, 1024, 768, 1, 244, 184},  // centred is device x 368, CSS 245.33: 1 CSS pixel left
      {2, 1024, 768, 2, 112, 84},      {3, 1024, 768, 3, 112, 84},
      {2, 900, 560, 1, 250, 130},       // 2 does not fit: 1
      {3, 900, 590, 2, 183, 95},        // 3 does not fit, 2 does
      {1.75, 2000, 1500, 1, 768, 576},  // a whole CSS pixel every 4
      {1, 640, 480, 1, 0, 0},           // even 1 does not fit: from the corner, cropped
      {0.9, 1024, 768, 1, 60, 50},      // zoomed out: never below 1
  };
  for (const FitCase& c : cases) {
    const CanvasBox box = FitCanvas(c.ratio, c.view_width, c.view_height, 800, 600);
    SCOPED_TRACE(testing::Message()
                 << "ratio " << c.ratio << ", " << c.view_width << " x " << c.view_height);
    EXPECT_EQ(box.scale, c.scale);
    EXPECT_DOUBLE_EQ(box.width * c.ratio, 800.0 * c.scale);
    EXPECT_DOUBLE_EQ(box.height * c.ratio, 600.0 * c.scale);
    for (const double corner : {box.left, box.top}) {
      EXPECT_NEAR(corner * c.ratio, std::round(corner * c.ratio), 1e-9) << corner;
    }
    EXPECT_DOUBLE_EQ(box.left, c.left);
    EXPECT_DOUBLE_EQ(box.top, c.top);
  }
}

TEST(WebPixels, EachPixelBecomesOpaqueRedGreenBlueBytes) {
  DrawScreen screen;
  ResizeDrawScreen(screen, 2, 2);
  screen.pixels = {0x00FFFFFF, 0x00000000, 0x00123456, 0xFF0000FF};
  std::vector<uint8_t> bytes(3, 7);  // resized to fit
  ToCanvasBytes(screen, bytes);
  const std::vector<uint8_t> want = {255,  255,  255,  255, 0,    0,    0,    255,
                                     0x12, 0x34, 0x56, 255, 0x00, 0x00, 0xFF, 255};
  EXPECT_EQ(bytes, want);
}

}  // namespace
