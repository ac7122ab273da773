// The window's size and place on a monitor (win32_dpi.h).
//
// Needs: user32. AdjustWindowRectExForDpi and GetDpiForWindow (Windows 10, version 1607 on) are
// looked up when first needed, so the program still starts on Windows 7 and 8.1, where the frame
// is measured and the window scaled at the system DPI.
// Cannot: scale by a fraction: at 150 % the picture stays one screen pixel per draw-screen pixel,
// since a fractional stretch would blur the lattice's one-pixel lines.
#include "kit/win32/win32_dpi.h"

#include <algorithm>

namespace {

constexpr int kBaseDpi = 96;  // 100 %: one screen pixel per draw-screen pixel

using AdjustForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using DpiForWindowFunction = UINT(WINAPI*)(HWND);

// A user32 function newer than the oldest Windows the program runs on, or null where it is missing.
template <typename Function>
Function User32Function(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  FARPROC found = user32 != nullptr ? GetProcAddress(user32, name) : nullptr;
  // Through void(*)(), which every function pointer type converts to and from without a warning.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

int SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : kBaseDpi;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kBaseDpi;
}

// What the frame adds to the client area at this DPI.
SIZE FrameExtra(DWORD style, int dpi) {
  static const auto adjust_for_dpi =
      User32Function<AdjustForDpiFunction>("AdjustWindowRectExForDpi");
  RECT frame = {0, 0, 0, 0};
  if (adjust_for_dpi == nullptr ||
      !adjust_for_dpi(&frame, style, FALSE, 0, static_cast<UINT>(dpi))) {
    AdjustWindowRectEx(&frame, style, FALSE, 0);
  }
  return Win32SizeOf(frame);
}

}  // namespace

SIZE Win32SizeOf(const RECT& rect) { return {rect.right - rect.left, rect.bottom - rect.top}; }

int Win32ChooseScale(int dpi, SIZE client, SIZE frame_extra, SIZE work) {
  for (int scale = dpi / kBaseDpi; scale > 1; --scale) {
    if (client.cx * scale + frame_extra.cx <= work.cx &&
        client.cy * scale + frame_extra.cy <= work.cy) {
      return scale;
    }
  }
  return 1;
}

POINT Win32CentredPosition(const RECT& work, SIZE window) {
  const SIZE space = Win32SizeOf(work);
  return {work.left + std::max(0L, (space.cx - window.cx) / 2),
          work.top + std::max(0L, (space.cy - window.cy) / 2)};
}

int Win32WindowDpi(HWND window) {
  static const auto dpi_for_window = User32Function<DpiForWindowFunction>("GetDpiForWindow");
  const UINT dpi = dpi_for_window != nullptr ? dpi_for_window(window) : 0;
  return dpi != 0 ? static_cast<int>(dpi) : SystemDpi();
}

HMONITOR Win32MonitorUnderPointer() {
  POINT pointer = {0, 0};
  if (!GetCursorPos(&pointer)) pointer = {0, 0};  // no pointer (a locked desktop): the primary
  return MonitorFromPoint(pointer, MONITOR_DEFAULTTOPRIMARY);
}

RECT Win32WorkArea(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (monitor != nullptr && GetMonitorInfoW(monitor, &info)) return info.rcWork;
  RECT work{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
    work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  return work;
}

Win32WindowLayout Win32CentredLayout(HMONITOR monitor, int dpi, SIZE client, DWORD style) {
  const RECT work = Win32WorkArea(monitor);
  const SIZE extra = FrameExtra(style, dpi);
  const int scale = Win32ChooseScale(dpi, client, extra, Win32SizeOf(work));
  const SIZE size = {client.cx * scale + extra.cx, client.cy * scale + extra.cy};
  const POINT at = Win32CentredPosition(work, size);
  return {scale, {at.x, at.y, at.x + size.cx, at.y + size.cy}};
}
