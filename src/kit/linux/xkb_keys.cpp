// XKB key names and keysyms to the kit's numbering. A physical keyboard's keymap names its keys by
// their place (xkeyboard-config's evdev keycodes), whatever its layout and options; a virtual
// keyboard that makes up names of its own is read by the symbols it types instead, as the keys of
// a US keyboard (pc104, layout us) that type them.
//
// Needs: nothing but the keysym numbers, which X11 and xkbcommon share. Cannot: read a keymap;
// the X11 and Wayland keyboards hand it the name and symbol of each key.
#include "kit/linux/xkb_keys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstring>

#include "kit/key_codes.h"

namespace {

struct NamedKey {
  const char* name;
  int evdev;
};
// xkeyboard-config's keycodes/evdev: each name of a key the numbering has a code for, with the
// evdev code its keycode stands for (keycode - 8).
constexpr NamedKey kNamedKeys[] = {
    {"ESC", 1},    {"AE01", 2},   {"AE02", 3},   {"AE03", 4},   {"AE04", 5},   {"AE05", 6},
    {"AE06", 7},   {"AE07", 8},   {"AE08", 9},   {"AE09", 10},  {"AE10", 11},  {"AE11", 12},
    {"AE12", 13},  {"BKSP", 14},  {"TAB", 15},   {"AD01", 16},  {"AD02", 17},  {"AD03", 18},
    {"AD04", 19},  {"AD05", 20},  {"AD06", 21},  {"AD07", 22},  {"AD08", 23},  {"AD09", 24},
    {"AD10", 25},  {"AD11", 26},  {"AD12", 27},  {"RTRN", 28},  {"LCTL", 29},  {"AC01", 30},
    {"AC02", 31},  {"AC03", 32},  {"AC04", 33},  {"AC05", 34},  {"AC06", 35},  {"AC07", 36},
    {"AC08", 37},  {"AC09", 38},  {"AC10", 39},  {"AC11", 40},  {"TLDE", 41},  {"LFSH", 42},
    {"BKSL", 43},  {"AB01", 44},  {"AB02", 45},  {"AB03", 46},  {"AB04", 47},  {"AB05", 48},
    {"AB06", 49},  {"AB07", 50},  {"AB08", 51},  {"AB09", 52},  {"AB10", 53},  {"RTSH", 54},
    {"KPMU", 55},  {"LALT", 56},  {"SPCE", 57},  {"CAPS", 58},  {"FK01", 59},  {"FK02", 60},
    {"FK03", 61},  {"FK04", 62},  {"FK05", 63},  {"FK06", 64},  {"FK07", 65},  {"FK08", 66},
    {"FK09", 67},  {"FK10", 68},  {"NMLK", 69},  {"SCLK", 70},  {"KP7", 71},   {"KP8", 72},
    {"KP9", 73},   {"KPSU", 74},  {"KP4", 75},   {"KP5", 76},   {"KP6", 77},   {"KPAD", 78},
    {"KP1", 79},   {"KP2", 80},   {"KP3", 81},   {"KP0", 82},   {"KPDL", 83},  {"LVL3", 84},
    {"LSGT", 86},  {"FK11", 87},  {"FK12", 88},  {"AB11", 89},  {"HENK", 92},  {"HKTG", 93},
    {"MUHE", 94},  {"KPEN", 96},  {"RCTL", 97},  {"KPDV", 98},  {"PRSC", 99},  {"RALT", 100},
    {"HOME", 102}, {"UP", 103},   {"PGUP", 104}, {"LEFT", 105}, {"RGHT", 106}, {"END", 107},
    {"DOWN", 108}, {"PGDN", 109}, {"INS", 110},  {"DELE", 111}, {"KPEQ", 117}, {"PAUS", 119},
    {"I129", 121}, {"AE13", 124}, {"LWIN", 125}, {"RWIN", 126}, {"COMP", 127},
};

struct SymbolKey {
  uint32_t keysym;
  int evdev;
};
// xkeyboard-config's pc104 US keyboard (rules evdev, model pc104, layout us): the symbols of each
// key's first two levels, with the key's evdev code.
constexpr SymbolKey kUsSymbols[] = {
    {XKB_KEY_Escape, 1},
    {XKB_KEY_1, 2},
    {XKB_KEY_exclam, 2},
    {XKB_KEY_2, 3},
    {XKB_KEY_at, 3},
    {XKB_KEY_3, 4},
    {XKB_KEY_numbersign, 4},
    {XKB_KEY_4, 5},
    {XKB_KEY_dollar, 5},
    {XKB_KEY_5, 6},
    {XKB_KEY_percent, 6},
    {XKB_KEY_6, 7},
    {XKB_KEY_asciicircum, 7},
    {XKB_KEY_7, 8},
    {XKB_KEY_ampersand, 8},
    {XKB_KEY_8, 9},
    {XKB_KEY_asterisk, 9},
    {XKB_KEY_9, 10},
    {XKB_KEY_parenleft, 10},
    {XKB_KEY_0, 11},
    {XKB_KEY_parenright, 11},
    {XKB_KEY_minus, 12},
    {XKB_KEY_underscore, 12},
    {XKB_KEY_equal, 13},
    {XKB_KEY_plus, 13},
    {XKB_KEY_BackSpace, 14},
    {XKB_KEY_Tab, 15},
    {XKB_KEY_ISO_Left_Tab, 15},
    {XKB_KEY_q, 16},
    {XKB_KEY_Q, 16},
    {XKB_KEY_w, 17},
    {XKB_KEY_W, 17},
    {XKB_KEY_e, 18},
    {XKB_KEY_E, 18},
    {XKB_KEY_r, 19},
    {XKB_KEY_R, 19},
    {XKB_KEY_t, 20},
    {XKB_KEY_T, 20},
    {XKB_KEY_y, 21},
    {XKB_KEY_Y, 21},
    {XKB_KEY_u, 22},
    {XKB_KEY_U, 22},
    {XKB_KEY_i, 23},
    {XKB_KEY_I, 23},
    {XKB_KEY_o, 24},
    {XKB_KEY_O, 24},
    {XKB_KEY_p, 25},
    {XKB_KEY_P, 25},
    {XKB_KEY_bracketleft, 26},
    {XKB_KEY_braceleft, 26},
    {XKB_KEY_bracketright, 27},
    {XKB_KEY_braceright, 27},
    {XKB_KEY_Return, 28},
    {XKB_KEY_Control_L, 29},
    {XKB_KEY_a, 30},
    {XKB_KEY_A, 30},
    {XKB_KEY_s, 31},
    {XKB_KEY_S, 31},
    {XKB_KEY_d, 32},
    {XKB_KEY_D, 32},
    {XKB_KEY_f, 33},
    {XKB_KEY_F, 33},
    {XKB_KEY_g, 34},
    {XKB_KEY_G, 34},
    {XKB_KEY_h, 35},
    {XKB_KEY_H, 35},
    {XKB_KEY_j, 36},
    {XKB_KEY_J, 36},
    {XKB_KEY_k, 37},
    {XKB_KEY_K, 37},
    {XKB_KEY_l, 38},
    {XKB_KEY_L, 38},
    {XKB_KEY_semicolon, 39},
    {XKB_KEY_colon, 39},
    {XKB_KEY_apostrophe, 40},
    {XKB_KEY_quotedbl, 40},
    {XKB_KEY_grave, 41},
    {XKB_KEY_asciitilde, 41},
    {XKB_KEY_Shift_L, 42},
    {XKB_KEY_backslash, 43},
    {XKB_KEY_bar, 43},
    {XKB_KEY_z, 44},
    {XKB_KEY_Z, 44},
    {XKB_KEY_x, 45},
    {XKB_KEY_X, 45},
    {XKB_KEY_c, 46},
    {XKB_KEY_C, 46},
    {XKB_KEY_v, 47},
    {XKB_KEY_V, 47},
    {XKB_KEY_b, 48},
    {XKB_KEY_B, 48},
    {XKB_KEY_n, 49},
    {XKB_KEY_N, 49},
    {XKB_KEY_m, 50},
    {XKB_KEY_M, 50},
    {XKB_KEY_comma, 51},
    {XKB_KEY_less, 51},
    {XKB_KEY_period, 52},
    {XKB_KEY_greater, 52},
    {XKB_KEY_slash, 53},
    {XKB_KEY_question, 53},
    {XKB_KEY_Shift_R, 54},
    {XKB_KEY_KP_Multiply, 55},
    {XKB_KEY_Alt_L, 56},
    {XKB_KEY_Meta_L, 56},
    {XKB_KEY_space, 57},
    {XKB_KEY_Caps_Lock, 58},
    {XKB_KEY_F1, 59},
    {XKB_KEY_F2, 60},
    {XKB_KEY_F3, 61},
    {XKB_KEY_F4, 62},
    {XKB_KEY_F5, 63},
    {XKB_KEY_F6, 64},
    {XKB_KEY_F7, 65},
    {XKB_KEY_F8, 66},
    {XKB_KEY_F9, 67},
    {XKB_KEY_F10, 68},
    {XKB_KEY_Num_Lock, 69},
    {XKB_KEY_Scroll_Lock, 70},
    {XKB_KEY_KP_Home, 71},
    {XKB_KEY_KP_7, 71},
    {XKB_KEY_KP_Up, 72},
    {XKB_KEY_KP_8, 72},
    {XKB_KEY_KP_Prior, 73},
    {XKB_KEY_KP_9, 73},
    {XKB_KEY_KP_Subtract, 74},
    {XKB_KEY_KP_Left, 75},
    {XKB_KEY_KP_4, 75},
    {XKB_KEY_KP_Begin, 76},
    {XKB_KEY_KP_5, 76},
    {XKB_KEY_KP_Right, 77},
    {XKB_KEY_KP_6, 77},
    {XKB_KEY_KP_Add, 78},
    {XKB_KEY_KP_End, 79},
    {XKB_KEY_KP_1, 79},
    {XKB_KEY_KP_Down, 80},
    {XKB_KEY_KP_2, 80},
    {XKB_KEY_KP_Next, 81},
    {XKB_KEY_KP_3, 81},
    {XKB_KEY_KP_Insert, 82},
    {XKB_KEY_KP_0, 82},
    {XKB_KEY_KP_Delete, 83},
    {XKB_KEY_KP_Decimal, 83},
    {XKB_KEY_F11, 87},
    {XKB_KEY_F12, 88},
    {XKB_KEY_KP_Enter, 96},
    {XKB_KEY_Control_R, 97},
    {XKB_KEY_KP_Divide, 98},
    {XKB_KEY_Print, 99},
    {XKB_KEY_Sys_Req, 99},
    {XKB_KEY_Alt_R, 100},
    {XKB_KEY_Meta_R, 100},
    {XKB_KEY_Home, 102},
    {XKB_KEY_Up, 103},
    {XKB_KEY_Prior, 104},
    {XKB_KEY_Left, 105},
    {XKB_KEY_Right, 106},
    {XKB_KEY_End, 107},
    {XKB_KEY_Down, 108},
    {XKB_KEY_Next, 109},
    {XKB_KEY_Insert, 110},
    {XKB_KEY_Delete, 111},
    {XKB_KEY_Pause, 119},
    {XKB_KEY_Break, 119},
    {XKB_KEY_Super_L, 125},
    {XKB_KEY_Super_R, 126},
    {XKB_KEY_Menu, 127},
};

// The evdev code of a standard key name; 0 for a name of some other keymap's making.
int EvdevOfName(const char* name) {
  for (const NamedKey& key : kNamedKeys) {
    if (std::strcmp(key.name, name) == 0) return key.evdev;
  }
  return 0;
}

}  // namespace

int KitCodeOfXkbKeyName(const char* name) {
  return name == nullptr ? 0 : KitCodeOfEvdev(EvdevOfName(name));
}

int KitCodeOfKeysym(uint32_t keysym) {
  for (const SymbolKey& key : kUsSymbols) {
    if (key.keysym == keysym) return KitCodeOfEvdev(key.evdev);
  }
  return 0;
}

int KitCodeOfXkbKey(const char* name, uint32_t level_one_keysym) {
  const int evdev = name != nullptr ? EvdevOfName(name) : 0;
  return evdev != 0 ? KitCodeOfEvdev(evdev) : KitCodeOfKeysym(level_one_keysym);
}
