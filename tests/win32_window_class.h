// The kit's Windows window as the Windows tests know it, a copy of win32_window.cpp's so that a
// change there shows: the probe finds the program's window by its class, and the window tests
// take the class and measure frames of its style.
#pragma once

#include <windows.h>

inline constexpr wchar_t kKitWindowClass[] = L"CorvantisKitWindow";
// A fixed frame: a caption, a close button and a minimise button, no sizing border or maximise.
inline constexpr DWORD kKitWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
