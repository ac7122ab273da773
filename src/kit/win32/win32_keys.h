// The Windows platform's keys (win32_keys.cpp): what its window procedure calls, and tests read.
#pragma once

#include <windows.h>

// The kit's code of a WM_KEYDOWN / WM_KEYUP message from its virtual key and lParam: the scan code
// (bits 16-23) and extended flag (bit 24), or the virtual key's own scan code where an injected
// key has none; 0 for a Unicode packet (VK_PACKET), which has no key behind it.
int Win32KeyCode(WPARAM virtual_key, LPARAM lparam);
// Reports a key message (WM_KEYDOWN, WM_SYSKEYDOWN, WM_KEYUP, WM_SYSKEYUP) through KitOnKey.
void Win32OnKeyMessage(UINT message, WPARAM virtual_key, LPARAM lparam);
// Reports the keys already down as held: for the window that has just got the keyboard.
void Win32ReportHeldKeys();
