// The key codes every platform must give, shared by the Linux and Windows test programs: for each
// key, its kit code and what each window system reports for it.
#pragma once

struct KeyExpectation {
  const char* name;
  int code;         // the kit's (DirectInput) code
  int scan;         // Windows key messages: the scan code (lParam bits 16-23)
  bool extended;    // and the extended flag (bit 24)
  int evdev;        // Linux input-event-codes.h, as Wayland sends it
  int virtual_key;  // Windows' virtual key of its own; 0 where it shares one (keypad Enter)
};

// Print Screen with Alt held sends SysRq's scan code, which Windows reports as it comes.
inline constexpr KeyExpectation kKeyExpectations[] = {
    {"Escape", 0x01, 0x01, false, 1, 0x1B},
    {"A", 0x1E, 0x1E, false, 30, 0x41},
    {"Return", 0x1C, 0x1C, false, 28, 0x0D},
    {"Space", 0x39, 0x39, false, 57, 0x20},
    {"Left Ctrl", 0x1D, 0x1D, false, 29, 0xA2},
    {"Left Shift", 0x2A, 0x2A, false, 42, 0xA0},
    {"Left Alt", 0x38, 0x38, false, 56, 0xA4},
    {"F12", 0x58, 0x58, false, 88, 0x7B},
    {"keypad *", 0x37, 0x37, false, 55, 0x6A},
    {"keypad 7", 0x47, 0x47, false, 71, 0x67},
    {"Num Lock", 0x45, 0x45, true, 69, 0x90},
    {"Pause", 0xC5, 0x45, false, 119, 0x13},
    {"Print Screen", 0xB7, 0x37, true, 99, 0x2C},
    {"Print Screen with Alt", 0xB7, 0x54, false, 99, 0x2C},
    {"Right Ctrl", 0x9D, 0x1D, true, 97, 0xA3},
    {"Right Alt", 0xB8, 0x38, true, 100, 0xA5},
    {"keypad Enter", 0x9C, 0x1C, true, 96, 0},
    {"keypad /", 0xB5, 0x35, true, 98, 0x6F},
    {"Up", 0xC8, 0x48, true, 103, 0x26},
    {"Down", 0xD0, 0x50, true, 108, 0x28},
    {"Left", 0xCB, 0x4B, true, 105, 0x25},
    {"Right", 0xCD, 0x4D, true, 106, 0x27},
    {"Home", 0xC7, 0x47, true, 102, 0x24},
    {"End", 0xCF, 0x4F, true, 107, 0x23},
    {"Page Up", 0xC9, 0x49, true, 104, 0x21},
    {"Page Down", 0xD1, 0x51, true, 109, 0x22},
    {"Insert", 0xD2, 0x52, true, 110, 0x2D},
    {"Delete", 0xD3, 0x53, true, 111, 0x2E},
    {"Left Windows", 0xDB, 0x5B, true, 125, 0x5B},
    {"Right Windows", 0xDC, 0x5C, true, 126, 0x5C},
    {"Application", 0xDD, 0x5D, true, 127, 0x5D},
};
