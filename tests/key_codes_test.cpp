// The Linux platform's key numbering against the table every platform shares: Windows scan codes
// (the conversion is common code) and evdev's codes (Wayland's, and an X server's without XKB
// key names, less 8); and the XKB key
// names and US symbols both Linux window systems read, against the keymaps xkeyboard-config makes.
#include "kit/key_codes.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <map>
#include <set>
#include <string>

#include "key_table.h"
#include "kit/linux/xkb_keys.h"

namespace {

TEST(KeyCodes, EveryConversionGivesTheSharedCodes) {
  for (const KeyExpectation& key : kKeyExpectations) {
    EXPECT_EQ(KitCodeOfScanCode(key.scan, key.extended), key.code) << key.name;
    EXPECT_EQ(KitCodeOfEvdev(key.evdev), key.code) << key.name;
  }
}

TEST(KeyCodes, KeysOutsideTheNumberingGiveNoCode) {
  EXPECT_EQ(KitCodeOfEvdev(0), 0);
  EXPECT_EQ(KitCodeOfEvdev(240), 0);  // KEY_UNKNOWN
}

// A keymap compiled from xkeyboard-config's files, as a compositor or X server compiles it.
struct Keymap {
  explicit Keymap(const char* model, const char* layout = "us") {
    const xkb_rule_names names = {"evdev", model, layout, "", ""};
    keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  }
  ~Keymap() {
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
  }
  Keymap(const Keymap&) = delete;
  Keymap& operator=(const Keymap&) = delete;
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  xkb_keymap* keymap = nullptr;
};

constexpr xkb_keycode_t kEvdevOffset = 8;

// Every key a physical keyboard's keymap names is its evdev code's key, as Wayland has always
// sent them: names missing from the table or wrong in it show here.
TEST(XkbKeys, StandardNamesAreTheirEvdevKeys) {
  const Keymap pc105("pc105");
  ASSERT_NE(pc105.keymap, nullptr) << "xkeyboard-config (xkb-data) is not installed";
  int named = 0;
  for (xkb_keycode_t keycode = kEvdevOffset; keycode <= xkb_keymap_max_keycode(pc105.keymap);
       ++keycode) {
    const char* name = xkb_keymap_key_get_name(pc105.keymap, keycode);
    if (name == nullptr) continue;
    ++named;
    EXPECT_EQ(KitCodeOfXkbKeyName(name), KitCodeOfEvdev(static_cast<int>(keycode - 8))) << name;
  }
  EXPECT_GT(named, 100);
}

// The keys of a US keyboard (pc104): what a virtual keyboard's symbols are read as.
constexpr const char* kUsKeyboard[] = {
    "ESC",  "AE01", "AE02", "AE03", "AE04", "AE05", "AE06", "AE07", "AE08", "AE09", "AE10", "AE11",
    "AE12", "BKSP", "TAB",  "AD01", "AD02", "AD03", "AD04", "AD05", "AD06", "AD07", "AD08", "AD09",
    "AD10", "AD11", "AD12", "RTRN", "LCTL", "AC01", "AC02", "AC03", "AC04", "AC05", "AC06", "AC07",
    "AC08", "AC09", "AC10", "AC11", "TLDE", "LFSH", "BKSL", "AB01", "AB02", "AB03", "AB04", "AB05",
    "AB06", "AB07", "AB08", "AB09", "AB10", "RTSH", "KPMU", "LALT", "SPCE", "CAPS", "FK01", "FK02",
    "FK03", "FK04", "FK05", "FK06", "FK07", "FK08", "FK09", "FK10", "NMLK", "SCLK", "KP7",  "KP8",
    "KP9",  "KPSU", "KP4",  "KP5",  "KP6",  "KPAD", "KP1",  "KP2",  "KP3",  "KP0",  "KPDL", "FK11",
    "FK12", "KPEN", "RCTL", "KPDV", "PRSC", "RALT", "HOME", "UP",   "PGUP", "LEFT", "RGHT", "END",
    "DOWN", "PGDN", "INS",  "DELE", "PAUS", "LWIN", "RWIN", "COMP"};

// The symbol table is exactly what xkeyboard-config's US keyboard types on its first two levels:
// no symbol missing, none on the wrong key, none that keyboard does not type.
TEST(XkbKeys, SymbolsAreTheKeysThatTypeThemOnAUsKeyboard) {
  const Keymap us("pc104");
  ASSERT_NE(us.keymap, nullptr) << "xkeyboard-config (xkb-data) is not installed";
  const std::set<std::string> us_keys(std::begin(kUsKeyboard), std::end(kUsKeyboard));
  std::map<xkb_keysym_t, std::string> typed_by;
  for (xkb_keycode_t keycode = kEvdevOffset; keycode <= xkb_keymap_max_keycode(us.keymap);
       ++keycode) {
    const char* name = xkb_keymap_key_get_name(us.keymap, keycode);
    if (name == nullptr || us_keys.count(name) == 0) continue;
    for (xkb_level_index_t level = 0; level < 2; ++level) {
      const xkb_keysym_t* symbols = nullptr;
      if (xkb_keymap_key_get_syms_by_level(us.keymap, keycode, 0, level, &symbols) < 1) continue;
      typed_by.emplace(symbols[0], name);
    }
  }
  EXPECT_GT(typed_by.size(), 150u);
  for (const auto& [symbol, name] : typed_by) {
    EXPECT_EQ(KitCodeOfKeysym(symbol), KitCodeOfXkbKeyName(name.c_str()))
        << "keysym " << std::hex << symbol << " on " << name;
  }
  constexpr xkb_keysym_t kLastLegacyKeysym = 0xFFFF;
  for (xkb_keysym_t symbol = 0; symbol <= kLastLegacyKeysym; ++symbol) {
    if (KitCodeOfKeysym(symbol) != 0) {
      EXPECT_EQ(typed_by.count(symbol), 1u) << std::hex << symbol;
    }
  }
}

// A standard name is a physical key whatever it types (caps:swapescape); any other name is a
// virtual keyboard's, read by its symbol, which may be on no US key at all.
TEST(XkbKeys, NamesDecideAndSymbolsStandInForMadeUpNames) {
  struct Case {
    const char* name;
    xkb_keysym_t symbol;
    int code;
  };
  constexpr int kEscape = 0x01, kCapsLock = 0x3A, kReturn = 0x1C, kA = 0x1E, kSpace = 0x39;
  const Case cases[] = {
      {"ESC", XKB_KEY_Caps_Lock, kEscape},
      {"CAPS", XKB_KEY_Escape, kCapsLock},
      {"AD01", XKB_KEY_a, 0x10},  // a French keyboard's A is where a US keyboard has Q
      {"K1", XKB_KEY_Return, kReturn},
      {"K2", XKB_KEY_a, kA},
      {"K3", XKB_KEY_space, kSpace},
      {"K4", XKB_KEY_Escape, kEscape},
      {"K5", XKB_KEY_Z, 0x2C},
      {"K6", 0x1003001, 0},  // U+3001, on no key of a US keyboard
      {"K7", XKB_KEY_eacute, 0},
      {"K8", XKB_KEY_NoSymbol, 0},
      {nullptr, XKB_KEY_Return, kReturn},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KitCodeOfXkbKey(c.name, c.symbol), c.code)
        << (c.name != nullptr ? c.name : "no name") << ", keysym " << std::hex << c.symbol;
  }
}

}  // namespace
