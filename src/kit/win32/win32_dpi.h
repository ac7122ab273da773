// The window's size and place on a monitor: the draw screen shown at a whole-number scale for the
// monitor's DPI, the window centred on the monitor's work area.
#pragma once

#include <windows.h>

struct Win32WindowLayout {
  int scale;    // each draw-screen pixel is a scale x scale block of screen pixels
  RECT window;  // the whole window, frame included, in screen coordinates
};

// The largest whole number k <= dpi / 96 at which a client area of client * k plus the frame's
// extra fits the work area; at least 1.
int Win32ChooseScale(int dpi, SIZE client, SIZE frame_extra, SIZE work);
// The top-left corner that centres a window of this size on the work area. A window larger than
// the work area keeps its top-left corner, and so its caption, on it.
POINT Win32CentredPosition(const RECT& work, SIZE window);

// The window's DPI: its monitor's where Windows has per-monitor DPI, else the system's.
int Win32WindowDpi(HWND window);
// The monitor under the mouse pointer; the primary monitor when there is no pointer or it is on
// none.
HMONITOR Win32MonitorUnderPointer();
// The monitor's work area, the screen less the taskbar and docked bars; the primary monitor's when
// Windows cannot say which monitor that is.
RECT Win32WorkArea(HMONITOR monitor);
// Win32ChooseScale for the monitor's work area and the frame of this style at this DPI, and the
// window of that scale's size, frame included, centred on the work area.
Win32WindowLayout Win32CentredLayout(HMONITOR monitor, int dpi, SIZE client, DWORD style);
// A rectangle's width and height.
SIZE Win32SizeOf(const RECT& rect);
