// Scan-code and evdev conversions to the kit's DirectInput key numbering.
#include "kit/key_codes.h"

namespace {

constexpr int kExtendedKeyFlag = 0x80;
constexpr int kScanCodeNumLockOrPause = 0x45;
constexpr int kScanCodeSysRq = 0x54;

// evdev numbers the main block (Escape to F12) by its set-1 make codes.
constexpr int kEvdevLastSetOneKey = 88;  // KEY_F12

struct EvdevKey {
  int evdev;
  int dik;
};
// The keys past the main block: set-1 extended keys and the Japanese keyboard's own.
constexpr EvdevKey kEvdevKeys[] = {
    {89, 0x73},             // KEY_RO
    {92, 0x79},             // KEY_HENKAN
    {93, 0x70},             // KEY_KATAKANAHIRAGANA
    {94, 0x7B},             // KEY_MUHENKAN
    {96, 0x9C},             // KEY_KPENTER
    {97, 0x9D},             // KEY_RIGHTCTRL
    {98, 0xB5},             // KEY_KPSLASH
    {99, kDikPrintScreen},  // KEY_SYSRQ
    {100, 0xB8},            // KEY_RIGHTALT
    {102, 0xC7},            // KEY_HOME
    {103, 0xC8},            // KEY_UP
    {104, 0xC9},            // KEY_PAGEUP
    {105, 0xCB},            // KEY_LEFT
    {106, 0xCD},            // KEY_RIGHT
    {107, 0xCF},            // KEY_END
    {108, 0xD0},            // KEY_DOWN
    {109, 0xD1},            // KEY_PAGEDOWN
    {110, 0xD2},            // KEY_INSERT
    {111, 0xD3},            // KEY_DELETE
    {117, 0x8D},            // KEY_KPEQUAL
    {119, kDikPause},       // KEY_PAUSE
    {121, 0xB3},            // KEY_KPCOMMA
    {124, 0x7D},            // KEY_YEN
    {125, 0xDB},            // KEY_LEFTMETA
    {126, 0xDC},            // KEY_RIGHTMETA
    {127, 0xDD},            // KEY_COMPOSE
};

}  // namespace

int KitCodeOfScanCode(int scan_code, bool extended) {
  if (scan_code == kScanCodeNumLockOrPause) return extended ? kDikNumLock : kDikPause;
  if (scan_code == kScanCodeSysRq && !extended) return kDikPrintScreen;
  return extended ? (scan_code | kExtendedKeyFlag) : scan_code;
}

int KitCodeOfEvdev(int evdev_code) {
  if (evdev_code > 0 && evdev_code <= kEvdevLastSetOneKey) return evdev_code;
  for (const EvdevKey& key : kEvdevKeys) {
    if (key.evdev == evdev_code) return key.dik;
  }
  return 0;
}
