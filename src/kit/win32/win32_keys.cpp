// Windows key messages in the kit's numbering: the scan code a message carries, the one Windows
// gives the virtual key where an injected key carries none, and nothing for the Unicode packets
// that on-screen keyboards, the emoji panel, handwriting and remote tools send as text.
//
// Needs: user32. Cannot: read text: a Unicode packet's character is no key, so it is dropped.
#include "kit/win32/win32_keys.h"

#include "kit/key_codes.h"
#include "kit/platform.h"

namespace {

// Key messages carry the scan code in bits 16-23 of lParam and the extended-key flag in bit 24.
constexpr int kScanCodeShift = 16;
constexpr LPARAM kScanCodeMask = 0xFF;
constexpr LPARAM kExtendedKeyBit = LPARAM{1} << 24;
// MapVirtualKey's scan codes carry their prefix byte: E0 for extended keys, E1 for Pause.
constexpr UINT kPrefixShift = 8;
constexpr UINT kExtendedPrefix = 0xE0;
constexpr UINT kPausePrefix = 0xE1;
constexpr int kHighestVirtualKey = 0xFE;
constexpr SHORT kKeyIsDown = static_cast<SHORT>(0x8000);

// The virtual keys of extended keys only: MapVirtualKey leaves the E0 prefix off some of them
// (Wine does for the arrows, the block above them and Num Lock).
bool IsExtendedVirtualKey(UINT virtual_key) {
  switch (virtual_key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
    case VK_NUMLOCK:
    case VK_DIVIDE:
    case VK_RCONTROL:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:  // not Print Screen: its scan code may be SysRq's 54, which is not extended
      return true;
    default:
      return false;
  }
}

// The scan code Windows gives a virtual key, in the kit's numbering.
int KitCodeOfVirtualKey(UINT virtual_key) {
  const UINT scan = MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC_EX);
  const UINT prefix = scan >> kPrefixShift;
  if (prefix == kPausePrefix) return kDikPause;
  const bool extended = prefix == kExtendedPrefix || IsExtendedVirtualKey(virtual_key);
  return KitCodeOfScanCode(static_cast<int>(scan & kScanCodeMask), extended);
}

// Shift, Ctrl and Alt are reported again as their left and right keys, which say which one it is.
bool IsEitherSideKey(int virtual_key) {
  return virtual_key == VK_SHIFT || virtual_key == VK_CONTROL || virtual_key == VK_MENU;
}

}  // namespace

int Win32KeyCode(WPARAM virtual_key, LPARAM lparam) {
  if (virtual_key == VK_PACKET) return 0;
  const int scan = static_cast<int>((lparam >> kScanCodeShift) & kScanCodeMask);
  if (scan == 0) return KitCodeOfVirtualKey(static_cast<UINT>(virtual_key));
  return KitCodeOfScanCode(scan, (lparam & kExtendedKeyBit) != 0);
}

void Win32OnKeyMessage(UINT message, WPARAM virtual_key, LPARAM lparam) {
  const int code = Win32KeyCode(virtual_key, lparam);
  const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
  // Windows keeps Print Screen's press for itself and sends only its release: a tap.
  if (!down && code == kDikPrintScreen) KitOnKey(code, true);
  KitOnKey(code, down);
}

void Win32ReportHeldKeys() {
  for (int virtual_key = 1; virtual_key <= kHighestVirtualKey; ++virtual_key) {
    if (IsEitherSideKey(virtual_key) || virtual_key == VK_PACKET) continue;
    if ((GetAsyncKeyState(virtual_key) & kKeyIsDown) == 0) continue;
    KitOnKey(KitCodeOfVirtualKey(static_cast<UINT>(virtual_key)), true);
  }
}
