// What the Wine window tests ask of the running corvantis.exe's window from another Windows
// process, where X cannot see it:
// - "place WIDTHxHEIGHT fits|taller" checks that the work area is WIDTH x HEIGHT and that the
//   window, frame included, fits it or is taller than it, as the case says; then that a window that
//   fits is centred on it, and that a taller one has its top-left corner and so its caption on it;
// - "dpi N" checks that the DPI Wine gives programs (LogPixels) is N;
// - "front" waits up to 10 s for the window to be in front with the keyboard;
// - "menu open|closed|off" waits up to 10 s for the window's thread to be in the window menu with
//   its popup shown, in menu mode with the popup gone, or out of menu mode;
// - "end-session" sends what Windows sends at log-off (WM_QUERYENDSESSION, then WM_ENDSESSION),
//   with ENDSESSION_CLOSEAPP as an installer's restart asks, and checks that the program ends with
//   status 0 within 2 s;
// - "text" types characters through SendInput the way the touch keyboard, the emoji panel and
//   remote tools do (Unicode packets), and checks that the window is still there after them;
// - "escape" presses Escape by its virtual key alone, as auto-typers do.
// Exit status 0 when the check passes, 1 when it fails, 2 when there is no window or the command
// is not known.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "win32_window_class.h"

namespace {

constexpr UINT kSendTimeoutMs = 5000;
constexpr DWORD kSessionEndMs = 2000;  // well inside the 5 s Windows gives before it asks the user
constexpr LONG kRoundingSlack = 1;     // an odd difference cannot be halved exactly
// U+3001, U+0E01 and U+1F601 (two UTF-16 units): each has 01, Escape's scan code, in its low byte.
constexpr wchar_t kText[] = L"\u3001\u0E01\U0001F601";
constexpr UINT kTypingAnswerMs = 10000;  // activation and answers, slow under emulation
constexpr DWORD kPollMs = 50;
constexpr DWORD kFrameMs = 100;        // several frames' time at 60 a second
constexpr DWORD kStateWaitMs = 10000;  // a window or menu change, slow under emulation

// Polls CHECK until it holds or MS have passed; whether it held.
template <typename Check>
bool WaitFor(Check check, DWORD ms) {
  for (DWORD waited = 0;; waited += kPollMs) {
    if (check()) return true;
    if (waited >= ms) return false;
    Sleep(kPollMs);
  }
}

bool Centred(LONG before, LONG after) {
  const LONG gap = before - after;
  return gap >= -kRoundingSlack && gap <= kRoundingSlack;
}

// The case's premise first: the work area it means and which way the window meets it, so that a
// wrong screen cannot pass through the other branch.
int CheckPlace(HWND window, const char* work_size, const char* fit) {
  LONG want_width = 0, want_height = 0;
  const bool want_fit = std::strcmp(fit, "fits") == 0;
  if (std::sscanf(work_size, "%ldx%ld", &want_width, &want_height) != 2 ||
      (!want_fit && std::strcmp(fit, "taller") != 0)) {
    std::fprintf(stderr, "usage: win32_probe place WIDTHxHEIGHT fits|taller\n");
    return 2;
  }
  RECT rect;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  if (!GetWindowRect(window, &rect) ||
      !GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
    std::fprintf(stderr, "win32_probe: cannot read the window's place\n");
    return 1;
  }
  const RECT& work = monitor.rcWork;
  std::printf("win32_probe: window (%ld,%ld)-(%ld,%ld) on the work area (%ld,%ld)-(%ld,%ld)\n",
              rect.left, rect.top, rect.right, rect.bottom, work.left, work.top, work.right,
              work.bottom);
  if (work.right - work.left != want_width || work.bottom - work.top != want_height) {
    std::fprintf(stderr, "win32_probe: the work area is not %s\n", work_size);
    return 1;
  }
  const bool fits_across = rect.right - rect.left <= work.right - work.left;
  const bool fits_down = rect.bottom - rect.top <= work.bottom - work.top;
  if (!fits_across || fits_down != want_fit) {
    std::fprintf(stderr, "win32_probe: the window does not %s the work area\n",
                 want_fit ? "fit" : "fit across and stand taller than");
    return 1;
  }
  const bool across = Centred(rect.left - work.left, work.right - rect.right);
  const bool down =
      fits_down ? Centred(rect.top - work.top, work.bottom - rect.bottom) : rect.top == work.top;
  if (!across || !down) {
    std::fprintf(stderr, "win32_probe: not centred, or its caption is off the work area\n");
    return 1;
  }
  return 0;
}

// The system DPI, as a DPI-aware program reads it: GetDpiForWindow on another process's window
// answers 96 under Wine 8 whatever LogPixels says, and Windows tells DPI-unaware callers 96.
int CheckDpi(const char* expected) {
  SetProcessDPIAware();
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  std::printf("win32_probe: programs get %d dpi\n", dpi);
  if (std::to_string(dpi) != expected) {
    std::fprintf(stderr, "win32_probe: not %s dpi\n", expected);
    return 1;
  }
  return 0;
}

// Keys typed through X reach the thread of the foreground window, and there its focus window.
bool InFront(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  return GetForegroundWindow() == window &&
         GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) &&
         info.hwndFocus == window;
}

int WaitInFront(HWND window) {
  if (WaitFor([&] { return InFront(window); }, kStateWaitMs)) return 0;
  std::fprintf(stderr, "win32_probe: the window is not in front with the keyboard\n");
  return 1;
}

BOOL CALLBACK NoteShownMenu(HWND window, LPARAM shown) {
  wchar_t name[8] = {};
  GetClassNameW(window, name, 8);
  if (std::wcscmp(name, L"#32768") == 0 && IsWindowVisible(window)) {
    *reinterpret_cast<bool*>(shown) = true;
  }
  return TRUE;
}

// Wine sets GUI_INMENUMODE alone, not Windows' GUI_SYSTEMMENUMODE: the popup is seen as a shown
// window of the menu class (#32768) on the window's thread.
int WaitMenu(HWND window, const char* state) {
  const bool want_mode = std::strcmp(state, "off") != 0;
  const bool want_popup = std::strcmp(state, "open") == 0;
  if (want_mode && !want_popup && std::strcmp(state, "closed") != 0) {
    std::fprintf(stderr, "usage: win32_probe menu open|closed|off\n");
    return 2;
  }
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  GUITHREADINFO info{};
  bool popup = false;
  const bool reached = WaitFor(
      [&] {
        info = GUITHREADINFO{};
        info.cbSize = sizeof(info);
        popup = false;
        if (!GetGUIThreadInfo(thread, &info)) return false;
        EnumThreadWindows(thread, NoteShownMenu, reinterpret_cast<LPARAM>(&popup));
        const bool mode = (info.flags & GUI_INMENUMODE) != 0 && info.hwndMenuOwner == window;
        return mode == want_mode && popup == want_popup;
      },
      kStateWaitMs);
  std::printf("win32_probe: menu flags 0x%lx, popup %s\n", info.flags, popup ? "shown" : "none");
  if (!reached) {
    std::fprintf(stderr, "win32_probe: the window menu is not %s within 10 s\n", state);
    return 1;
  }
  return 0;
}

int EndSession(HWND window) {
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (process == nullptr) {
    std::fprintf(stderr, "win32_probe: cannot open the window's process\n");
    return 1;
  }
  DWORD_PTR may_end = FALSE;
  if (!SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP, SMTO_NORMAL,
                           kSendTimeoutMs, &may_end) ||
      may_end == FALSE) {
    std::fprintf(stderr, "win32_probe: WM_QUERYENDSESSION was not answered TRUE\n");
    return 1;
  }
  // Without waiting for an answer: the process may end before it gives one, as it should.
  SendNotifyMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP);
  DWORD status = STILL_ACTIVE;
  const bool ended = WaitForSingleObject(process, kSessionEndMs) == WAIT_OBJECT_0 &&
                     GetExitCodeProcess(process, &status);
  CloseHandle(process);
  if (!ended || status != 0) {
    std::fprintf(stderr, "win32_probe: %s\n",
                 ended ? "the program ended with a status other than 0"
                       : "the program was still running 2 s after WM_ENDSESSION");
    return 1;
  }
  std::printf("win32_probe: WM_ENDSESSION ended the program with status 0 within 2 s\n");
  return 0;
}

INPUT KeyInput(WORD virtual_key, WORD scan, DWORD flags) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtual_key;
  input.ki.wScan = scan;
  input.ki.dwFlags = flags;
  return input;
}

void Send(std::vector<INPUT> inputs) {
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// SendInput types into the foreground window, which another process's window becomes only once
// its own thread has taken the activation.
bool BringToFront(HWND window) {
  SetForegroundWindow(window);
  if (WaitFor([&] { return GetForegroundWindow() == window; }, kTypingAnswerMs)) return true;
  std::fprintf(stderr, "win32_probe: the corvantis window never came to the front\n");
  return false;
}

int TypeText(HWND window) {
  if (!BringToFront(window)) return 2;
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, process_id);
  if (process == nullptr) {
    std::fprintf(stderr, "win32_probe: cannot open the window's process\n");
    return 1;
  }
  for (const wchar_t* unit = kText; *unit != L'\0'; ++unit) {
    Send({KeyInput(0, *unit, KEYEVENTF_UNICODE),
          KeyInput(0, *unit, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP)});
  }
  // Windows hands out WM_PAINT only once no input is queued: a repaint asked for after the text,
  // once done, shows that the pump has read the text (and its frame tests the keys next).
  InvalidateRect(window, nullptr, FALSE);
  const bool read =
      WaitFor([&] { return !GetUpdateRect(window, nullptr, FALSE); }, kTypingAnswerMs);
  // A window that took the text for Escape ends within a frame or two of reading it; past that, a
  // later frame's pump answers.
  const bool ended = WaitForSingleObject(process, kFrameMs) == WAIT_OBJECT_0;
  CloseHandle(process);
  DWORD_PTR answer = 0;
  if (!read || ended ||
      SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kTypingAnswerMs, &answer) == 0) {
    std::fprintf(stderr, "win32_probe: %s\n",
                 !read   ? "the window did not read the text within 10 s"
                 : ended ? "the program ended after the text"
                         : "the window did not answer after the text");
    return 1;
  }
  return 0;
}

int PressEscape(HWND window) {
  if (!BringToFront(window)) return 2;
  Send({KeyInput(VK_ESCAPE, 0, 0), KeyInput(VK_ESCAPE, 0, KEYEVENTF_KEYUP)});
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  HWND window = FindWindowW(kKitWindowClass, nullptr);
  if (window == nullptr) {
    std::fprintf(stderr, "win32_probe: no corvantis window\n");
    return 2;
  }
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "place" && argc == 4) return CheckPlace(window, argv[2], argv[3]);
  if (command == "dpi" && argc == 3) return CheckDpi(argv[2]);
  if (command == "front" && argc == 2) return WaitInFront(window);
  if (command == "menu" && argc == 3) return WaitMenu(window, argv[2]);
  if (command == "end-session" && argc == 2) return EndSession(window);
  if (command == "text" && argc == 2) return TypeText(window);
  if (command == "escape" && argc == 2) return PressEscape(window);
  std::fprintf(stderr,
               "usage: win32_probe place WIDTHxHEIGHT fits|taller | dpi N | front | "
               "menu open|closed|off | end-session | text | escape\n");
  return 2;
}
