// The kit's Windows platform over plain Win32: one fixed-size window of a class of its own, the
// draw screen shown as a top-down 32-bit DIB, its key messages (win32_keys.cpp), and a precise
// clock.
//
// Needs: user32 and gdi32 for the window and the picture, winmm for a 1 ms timer resolution, and
// code page 932 in the system's tables for the title (every Windows has it, whatever its language).
// Cannot: go full screen (a full-screen request still opens a window of the same size) or follow
// the display's refresh: no vsync, FlipScreen's pacer sets the frame rate.
#include <windows.h>

#include <string>

#include "kit/platform.h"
#include "kit/win32_decode.h"
#include "kit/win32_icon.h"
#include "kit/win32_keys.h"

namespace {

constexpr wchar_t kWindowClass[] = L"CorvantisKitWindow";
// A fixed frame: a caption, a close button and a minimise button, no sizing border or maximise.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr UINT kCodePage932 = 932;
constexpr UINT kTimerResolutionMs = 1;

struct Win32Window {
  HWND hwnd = nullptr;
  HINSTANCE instance = nullptr;
  bool class_registered = false;
  bool timer_period_set = false;
};

Win32Window g_window;

void BlitScreen(HDC dc, const DrawScreen& screen) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = screen.width;
  info.bmiHeader.biHeight = -screen.height;  // negative: rows run top to bottom, as in memory
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;  // 0x00RRGGBB, the draw screen's own layout
  SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(screen.width), static_cast<DWORD>(screen.height),
                    0, 0, 0, static_cast<UINT>(screen.height), screen.pixels.data(), &info,
                    DIB_RGB_COLORS);
}

// Paints the exposed part from the last flipped frame, here and now: Windows asks from inside modal
// loops too (the window menu, a move), where the frame loop waits. Before the first flip the
// class's black background is the picture.
void PaintWindow(HWND hwnd) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd, &paint);  // clips to the exposed part and validates it
  const DrawScreen* shown = KitShownScreen();
  if (dc != nullptr && shown != nullptr) BlitScreen(dc, *shown);
  EndPaint(hwnd, &paint);
}

// A lone Alt or F10 tap asks for keyboard menu mode (SC_KEYMENU with no mnemonic): the window has
// no menu bar, and the mode would stop the frame loop and swallow the next key.
bool IsLoneMenuKey(WPARAM command, LPARAM lparam) {
  return (command & 0xFFF0) == SC_KEYMENU && lparam == 0;
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:  // the window stays until EndKit; the program decides when to stop
      KitOnQuitRequest();
      return 0;
    case WM_PAINT:
      PaintWindow(hwnd);
      return 0;
    case WM_ERASEBKGND:  // the paint covers the whole window once a frame has been flipped
      if (KitShownScreen() != nullptr) return 1;
      break;
    case WM_SYSCOMMAND:
      if (IsLoneMenuKey(wparam, lparam)) return 0;
      break;
    case WM_KILLFOCUS:  // keys released in another window never reach this one
      KitOnFocusLost();
      break;
    case WM_ACTIVATEAPP:
      if (wparam == FALSE) KitOnFocusLost();
      break;
    case WM_SETFOCUS:  // keys pressed before the window got the keyboard are held now
      Win32ReportHeldKeys();
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
      Win32OnKeyMessage(message, wparam, lparam);
      // Alt+F4 and the system menu keys still reach the default handler.
      if (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP) break;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

StartError LastErrorFailure(const char* what) {
  return StartFailure(what, "Windows error " + std::to_string(GetLastError()));
}

// The program's own icon from its resources at the given system size, or Windows' default icon
// for a program that has none.
HICON LoadWindowIcon(HINSTANCE instance, int width_metric, int height_metric) {
  auto* icon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(KIT_WINDOW_ICON_ID),
                                             IMAGE_ICON, GetSystemMetrics(width_metric),
                                             GetSystemMetrics(height_metric), LR_SHARED));
  return icon != nullptr ? icon : LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
}

bool RegisterWindowClass(HINSTANCE instance) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hIcon = LoadWindowIcon(instance, SM_CXICON, SM_CYICON);
  window_class.hIconSm = LoadWindowIcon(instance, SM_CXSMICON, SM_CYSMICON);
  window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  window_class.lpszClassName = kWindowClass;
  return RegisterClassExW(&window_class) != 0;
}

void ReleaseWindow() {
  if (g_window.hwnd != nullptr) DestroyWindow(g_window.hwnd);
  if (g_window.class_registered) UnregisterClassW(kWindowClass, g_window.instance);
  if (g_window.timer_period_set) timeEndPeriod(kTimerResolutionMs);
  g_window = Win32Window{};
}

}  // namespace

std::wstring WideFromCp932(const std::string& cp932) {
  if (cp932.empty()) return {};
  const int length = static_cast<int>(cp932.size());
  const int wide_length = MultiByteToWideChar(kCodePage932, 0, cp932.data(), length, nullptr, 0);
  if (wide_length <= 0) return {};
  std::wstring wide(static_cast<size_t>(wide_length), L'\0');
  MultiByteToWideChar(kCodePage932, 0, cp932.data(), length, wide.data(), wide_length);
  return wide;
}

StartError PlatformOpenWindow(const KitSettings& settings) {
  g_window = Win32Window{};
  g_window.instance = GetModuleHandleW(nullptr);
  if (!RegisterWindowClass(g_window.instance)) {
    return LastErrorFailure("cannot register the window class");
  }
  g_window.class_registered = true;
  // The window is sized so that its client area, not its frame, has the requested size.
  RECT frame = {0, 0, settings.width, settings.height};
  AdjustWindowRect(&frame, kWindowStyle, FALSE);
  const std::wstring title = WideFromCp932(settings.title_cp932);
  g_window.hwnd = CreateWindowExW(0, kWindowClass, title.c_str(), kWindowStyle, CW_USEDEFAULT,
                                  CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                                  nullptr, nullptr, g_window.instance, nullptr);
  if (g_window.hwnd == nullptr) {
    const StartError why = LastErrorFailure("cannot create the window");
    ReleaseWindow();
    return why;
  }
  g_window.timer_period_set = timeBeginPeriod(kTimerResolutionMs) == TIMERR_NOERROR;
  ShowWindow(g_window.hwnd, SW_SHOWNORMAL);
  UpdateWindow(g_window.hwnd);
  return {};
}

void PlatformCloseWindow() { ReleaseWindow(); }

void PlatformPumpEvents() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      KitOnQuitRequest();
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void PlatformPresent(const DrawScreen& screen) {
  HDC dc = GetDC(g_window.hwnd);
  if (dc == nullptr) {
    KitLog("cannot present", "GetDC failed");
    return;
  }
  BlitScreen(dc, screen);
  ReleaseDC(g_window.hwnd, dc);
}

int64_t PlatformNowNs() {
  LARGE_INTEGER frequency;
  LARGE_INTEGER counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  // Whole seconds and the remainder apart, so the product cannot overflow.
  const int64_t ticks = counter.QuadPart;
  const int64_t rate = frequency.QuadPart;
  return ticks / rate * kNsPerSecond + ticks % rate * kNsPerSecond / rate;
}

void PlatformSleepUntilNs(int64_t deadline_ns) {
  // With timeBeginPeriod(1) Sleep wakes within a millisecond of its time; the loop covers early
  // wake-ups, and rounding up keeps it from spinning.
  for (;;) {
    const int64_t left = deadline_ns - PlatformNowNs();
    if (left <= 0) return;
    Sleep(static_cast<DWORD>((left + kNsPerMs - 1) / kNsPerMs));
  }
}
