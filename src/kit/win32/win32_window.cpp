// The Windows platform's window over plain Win32: one fixed-size window of a class of its own,
// centred on the work area of the monitor under the pointer, the draw screen shown as a top-down
// 32-bit DIB at a whole-number scale for the monitor's DPI, key messages (win32_keys.cpp) with no
// input method in the way, and the end of the Windows session taken as a quit.
//
// Needs: user32 and gdi32 for the window and the picture, imm32 to keep input methods off the
// window, win32_dpi.cpp for its size and place, win32_pacing.cpp told when it is minimised,
// win32_decode.cpp for the title's code page 932 text (a title it cannot decode stops the start),
// and win32_report.cpp to tell the user why it cannot start.
// Cannot: go full screen (a full-screen request still opens a window of the same size), or let the
// program run on at the end of the session: Windows may end the process once WM_ENDSESSION
// returns, so the kit shuts down and exits with status 0 inside it, as the program's own quit
// would.
#include <windows.h>
// After windows.h, whose types it uses.
#include <imm.h>

#include <cstdlib>
#include <string>

#include "kit/platform.h"
#include "kit/win32/win32_decode.h"
#include "kit/win32/win32_dpi.h"
#include "kit/win32/win32_icon.h"
#include "kit/win32/win32_keys.h"
#include "kit/win32/win32_pacing.h"
#include "kit/win32/win32_report.h"
#include "kit/win32/win32_window.h"

namespace {

constexpr wchar_t kWindowClass[] = L"CorvantisKitWindow";
// A fixed frame: a caption, a close button and a minimise button, no sizing border or maximise.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr const char* kCannotCreate = "cannot create the window";

struct Win32Window {
  HWND hwnd = nullptr;
  HINSTANCE instance = nullptr;
  bool class_registered = false;
  bool pacing_started = false;
  SIZE screen = {0, 0};  // the draw screen's size
  int scale = 1;         // each draw-screen pixel is a scale x scale block of the client area
};

Win32Window g_window;

// Copies the draw screen to the client area, each pixel a scale x scale block: a whole-number
// nearest-neighbour stretch keeps the lattice's lines sharp.
bool BlitScreen(HDC dc, const DrawScreen& screen, int scale) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = screen.width;
  info.bmiHeader.biHeight = -screen.height;  // negative: rows run top to bottom, as in memory
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;  // 0x00RRGGBB, the draw screen's own layout
  if (scale == 1) {
    return SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(screen.width),
                             static_cast<DWORD>(screen.height), 0, 0, 0,
                             static_cast<UINT>(screen.height), screen.pixels.data(), &info,
                             DIB_RGB_COLORS) != 0;
  }
  SetStretchBltMode(dc, COLORONCOLOR);  // drops rows and columns, never blends them
  return StretchDIBits(dc, 0, 0, screen.width * scale, screen.height * scale, 0, 0, screen.width,
                       screen.height, screen.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY) != 0;
}

// Paints the exposed part from the last flipped frame, here and now: Windows asks from inside modal
// loops too (the window menu, a move), where the frame loop waits. Before the first flip the
// class's black background is the picture.
void PaintWindow(HWND hwnd) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd, &paint);  // clips to the exposed part and validates it
  const DrawScreen* shown = KitShownScreen();
  if (dc != nullptr && shown != nullptr) BlitScreen(dc, *shown, g_window.scale);
  EndPaint(hwnd, &paint);
}

// A lone Alt or F10 tap asks for keyboard menu mode (SC_KEYMENU with no mnemonic): the window has
// no menu bar, and the mode would stop the frame loop and swallow the next key.
bool IsLoneMenuKey(WPARAM command, LPARAM lparam) {
  return (command & 0xFFF0) == SC_KEYMENU && lparam == 0;
}

// The window moved to a monitor of another DPI: the largest whole scale that fits there, at the
// place Windows suggests, and the whole picture painted again at it.
void OnDpiChanged(HWND hwnd, int dpi, const RECT& suggested) {
  HMONITOR monitor = MonitorFromRect(&suggested, MONITOR_DEFAULTTONEAREST);
  const Win32WindowLayout layout = Win32CentredLayout(monitor, dpi, g_window.screen, kWindowStyle);
  g_window.scale = layout.scale;
  const SIZE size = Win32SizeOf(layout.window);
  SetWindowPos(hwnd, nullptr, suggested.left, suggested.top, size.cx, size.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(hwnd, nullptr, TRUE);  // WM_PAINT shows the last frame at the new scale
}

// Windows asks, before a move to a monitor of another DPI, what size the window will want there.
void AnswerDpiScaledSize(HWND hwnd, int dpi, SIZE& size) {
  HMONITOR monitor = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
  size = Win32SizeOf(Win32CentredLayout(monitor, dpi, g_window.screen, kWindowStyle).window);
}

// Log-off, shut-down or an installer's restart: Windows may end the process as soon as this
// message returns, so the kit shuts down here and the process ends with a quit's status. The window
// is left to go with the process: destroying it can wait on the window system (2 s under Wine with
// no window manager) while Windows times each program's end.
[[noreturn]] void EndWithSession() {
  g_window.hwnd = nullptr;
  KitOnQuitRequest();
  KitOnSessionEnd();
  std::exit(EXIT_SUCCESS);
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
    case WM_SIZE:  // minimised, the loop waits for messages and asks for no timer resolution
      Win32NotePacedWindowShown(wparam != SIZE_MINIMIZED);
      break;
    case WM_DPICHANGED:
      OnDpiChanged(hwnd, HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      return 0;
    case WM_GETDPISCALEDSIZE:
      AnswerDpiScaledSize(hwnd, static_cast<int>(wparam), *reinterpret_cast<SIZE*>(lparam));
      return TRUE;
    case WM_QUERYENDSESSION:  // nothing to save: the session may end
      return TRUE;
    case WM_ENDSESSION:
      if (wparam != FALSE) EndWithSession();
      return 0;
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

// The program's own icon from its resources at the given system size, or Windows' default icon
// for a program that has none.
HICON LoadWindowIcon(HINSTANCE instance, int width_metric, int height_metric) {
  auto* icon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(KIT_WINDOW_ICON_ID),
                                             IMAGE_ICON, GetSystemMetrics(width_metric),
                                             GetSystemMetrics(height_metric), LR_SHARED));
  return icon != nullptr ? icon : LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
}

// A start-up step's failure with the code Windows gives for it, read before anything else can
// change it.
StartError FailureWithLastError(const char* what) {
  const DWORD error = GetLastError();
  return StartFailure(what, "Windows error " + std::to_string(error));
}

// A title that cannot be decoded is a start-up failure: never a window without its title.
StartError DecodeTitle(const std::string& cp932, std::wstring& title) {
  if (Win32WideFromCp932(cp932, title)) return {};
  return FailureWithLastError("cannot decode the window title from code page 932");
}

StartError RegisterWindowClass(HINSTANCE instance) {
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
  if (RegisterClassExW(&window_class) == 0) {
    return FailureWithLastError("cannot register the window class");
  }
  return {};
}

void ReleaseWindow() {
  if (g_window.hwnd != nullptr) DestroyWindow(g_window.hwnd);
  if (g_window.class_registered) UnregisterClassW(kWindowClass, g_window.instance);
  if (g_window.pacing_started) Win32StopPacing();
  g_window = Win32Window{};
}

// Creates the window hidden on the monitor under the pointer, where Windows gives it that
// monitor's DPI, then sizes it for that DPI and centres it on the monitor's work area.
StartError CreateCentredWindow(const std::wstring& title) {
  HMONITOR monitor = Win32MonitorUnderPointer();
  const RECT work = Win32WorkArea(monitor);
  g_window.hwnd = CreateWindowExW(0, kWindowClass, title.c_str(), kWindowStyle, work.left, work.top,
                                  g_window.screen.cx, g_window.screen.cy, nullptr, nullptr,
                                  g_window.instance, nullptr);
  if (g_window.hwnd == nullptr) return FailureWithLastError(kCannotCreate);
  const Win32WindowLayout layout =
      Win32CentredLayout(monitor, Win32WindowDpi(g_window.hwnd), g_window.screen, kWindowStyle);
  g_window.scale = layout.scale;
  const RECT& at = layout.window;
  const SIZE size = Win32SizeOf(at);
  if (!SetWindowPos(g_window.hwnd, nullptr, at.left, at.top, size.cx, size.cy,
                    SWP_NOZORDER | SWP_NOACTIVATE)) {
    return FailureWithLastError(kCannotCreate);
  }
  return {};
}

// Everything up to the window made and placed, still hidden; why not, with what it made left for
// ReleaseWindow.
StartError OpenAll(const std::wstring& title) {
  if (StartError why = RegisterWindowClass(g_window.instance); !why.empty()) return why;
  g_window.class_registered = true;
  if (StartError why = CreateCentredWindow(title); !why.empty()) return why;
  // Keys go to the kit, not to an input method's composition window over the picture.
  ImmAssociateContextEx(g_window.hwnd, nullptr, 0);
  Win32StartPacing();
  g_window.pacing_started = true;
  return {};
}

}  // namespace

StartError Win32OpenWindow(const KitSettings& settings) {
  g_window = Win32Window{};
  g_window.instance = GetModuleHandleW(nullptr);
  g_window.screen = {settings.width, settings.height};
  std::wstring title;  // stays empty when it cannot be decoded: the box then has no caption
  StartError why = DecodeTitle(settings.title_cp932, title);
  if (why.empty()) why = OpenAll(title);
  if (!why.empty()) {
    ReleaseWindow();
    return Win32ShownToUser(why, title);  // a message box too where nobody would see it printed
  }
  ShowWindow(g_window.hwnd, SW_SHOWNORMAL);
  UpdateWindow(g_window.hwnd);
  return {};
}

void Win32CloseWindow() { ReleaseWindow(); }

void Win32PumpEvents() {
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

void Win32Present(const DrawScreen& screen) {
  if (IsIconic(g_window.hwnd)) return;  // nothing shows; restoring repaints from the shown frame
  HDC dc = GetDC(g_window.hwnd);
  if (dc == nullptr) {
    KitLog("cannot present", "GetDC failed");
    return;
  }
  if (!BlitScreen(dc, screen, g_window.scale)) KitLog("cannot present", "the blit failed");
  ReleaseDC(g_window.hwnd, dc);
}

bool Win32WindowMinimised() { return g_window.hwnd != nullptr && IsIconic(g_window.hwnd); }
