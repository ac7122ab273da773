// The kit's key numbering (DirectInput's: PC set-1 scan codes, extended keys | 0x80) and the
// conversions from what each window system reports, so every platform gives the same code.
#pragma once

// The keys whose code is not what their set-1 make code suggests. Pause sends the make code of
// Num Lock behind an E1 prefix, and Windows reports Num Lock as the extended one of the two; Print
// Screen sends the old SysRq code 0x54 while Alt is held.
constexpr int kDikNumLock = 0x45;
constexpr int kDikPause = 0xC5;
constexpr int kDikPrintScreen = 0xB7;

// A Windows key message's scan code (lParam bits 16-23) and extended flag (bit 24).
int KitCodeOfScanCode(int scan_code, bool extended);
// A Linux evdev key code (linux/input-event-codes.h), as Wayland's wl_keyboard sends it.
// 0 for keys the numbering has no code for.
int KitCodeOfEvdev(int evdev_code);
