// What the Wine window tests ask of the running corvantis.exe's window from another Windows
// process, where X cannot see it:
// - "place" checks that the window, frame included, is centred on its monitor's work area, or
//   where it is larger, that its top-left corner and so its caption are on it;
// - "end-session" sends what Windows sends at log-off (WM_QUERYENDSESSION, then WM_ENDSESSION),
//   with ENDSESSION_CLOSEAPP as an installer's restart asks, and checks that the program ends with
//   status 0 within 2 s;
// - "text" types characters through SendInput the way the touch keyboard, the emoji panel and
//   remote tools do (Unicode packets), and checks that the window is still there after them;
// - "escape" presses Escape by its virtual key alone, as auto-typers do.
// Usage: win32_probe.exe place|end-session|text|escape. Exit status 0 when the check passes, 1
// when it fails, 2 when there is no window or the command is unknown.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr wchar_t kKitWindowClass[] = L"CorvantisKitWindow";
constexpr UINT kSendTimeoutMs = 5000;
constexpr DWORD kSessionEndMs = 2000;  // well inside the 5 s Windows gives before it asks the user
constexpr LONG kRoundingSlack = 1;     // an odd difference cannot be halved exactly
// U+3001, U+0E01 and U+1F601 (two UTF-16 units): each has 01, Escape's scan code, in its low byte.
constexpr wchar_t kText[] = L"\u3001\u0E01\U0001F601";
constexpr UINT kTypingAnswerMs = 10000;  // activation and answers, slow under emulation
constexpr DWORD kPollMs = 50;
constexpr DWORD kFrameMs = 100;  // several frames' time at 60 a second

bool Centred(LONG before, LONG after) {
  const LONG gap = before - after;
  return gap >= -kRoundingSlack && gap <= kRoundingSlack;
}

int CheckPlace(HWND window) {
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
  const bool fits_across = rect.right - rect.left <= work.right - work.left;
  const bool fits_down = rect.bottom - rect.top <= work.bottom - work.top;
  const bool across = fits_across ? Centred(rect.left - work.left, work.right - rect.right)
                                  : rect.left == work.left;
  const bool down =
      fits_down ? Centred(rect.top - work.top, work.bottom - rect.bottom) : rect.top == work.top;
  if (!across || !down) {
    std::fprintf(stderr, "win32_probe: not centred, or its caption is off the work area\n");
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
  for (DWORD waited = 0; waited < kTypingAnswerMs; waited += kPollMs) {
    if (GetForegroundWindow() == window) return true;
    Sleep(kPollMs);
  }
  std::fprintf(stderr, "win32_probe: the corvantis window never came to the front\n");
  return false;
}

int TypeText(HWND window) {
  if (!BringToFront(window)) return 2;
  for (const wchar_t* unit = kText; *unit != L'\0'; ++unit) {
    Send({KeyInput(0, *unit, KEYEVENTF_UNICODE),
          KeyInput(0, *unit, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP)});
  }
  // The first answer comes from the pump that reads the text, the second from a later frame's,
  // after a key test has seen what the text pressed: a window that took it for Escape is gone.
  for (int pump = 0; pump < 2; ++pump) {
    Sleep(kFrameMs);
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kTypingAnswerMs, &answer) ==
        0) {
      std::fprintf(stderr, "win32_probe: the window did not answer after the text\n");
      return 1;
    }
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
  if (argc != 2 || window == nullptr) {
    std::fprintf(stderr, window == nullptr ? "win32_probe: no corvantis window\n"
                                           : "usage: win32_probe place|end-session|text|escape\n");
    return 2;
  }
  if (std::strcmp(argv[1], "place") == 0) return CheckPlace(window);
  if (std::strcmp(argv[1], "end-session") == 0) return EndSession(window);
  if (std::strcmp(argv[1], "text") == 0) return TypeText(window);
  if (std::strcmp(argv[1], "escape") == 0) return PressEscape(window);
  std::fprintf(stderr, "win32_probe: unknown command %s\n", argv[1]);
  return 2;
}
