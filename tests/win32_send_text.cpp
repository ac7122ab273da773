// Types into the running corvantis window through SendInput: `text` types characters the way the
// touch keyboard, the emoji panel and remote tools do (Unicode packets), `escape` presses Escape
// by its virtual key alone, as auto-typers do. Run by tests/wine/keys_test.sh. Exit status 1 when
// the window is gone after the text, 2 when there is no window.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// U+3001, U+0E01 and U+1F601 (two UTF-16 units): each has 01, Escape's scan code, in its low byte.
constexpr wchar_t kText[] = L"\u3001\u0E01\U0001F601";
constexpr UINT kAnswerMs = 10000;
constexpr DWORD kPollMs = 50;
constexpr DWORD kFrameMs = 100;  // several frames' time at 60 a second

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
  for (DWORD waited = 0; waited < kAnswerMs; waited += kPollMs) {
    if (GetForegroundWindow() == window) return true;
    Sleep(kPollMs);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  HWND window = FindWindowW(L"CorvantisKitWindow", nullptr);
  if (window == nullptr || argc != 2) {
    std::fprintf(stderr, "usage: win32_send_text text|escape, with corvantis running\n");
    return 2;
  }
  if (!BringToFront(window)) {
    std::fprintf(stderr, "the corvantis window never came to the front\n");
    return 2;
  }
  if (std::strcmp(argv[1], "escape") == 0) {
    Send({KeyInput(VK_ESCAPE, 0, 0), KeyInput(VK_ESCAPE, 0, KEYEVENTF_KEYUP)});
    return 0;
  }
  for (const wchar_t* unit = kText; *unit != L'\0'; ++unit) {
    Send({KeyInput(0, *unit, KEYEVENTF_UNICODE),
          KeyInput(0, *unit, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP)});
  }
  // The first answer comes from the pump that reads the text, the second from a later frame's,
  // after a key test has seen what the text pressed: a window that took it for Escape is gone.
  for (int pump = 0; pump < 2; ++pump) {
    Sleep(kFrameMs);
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &answer) == 0) {
      std::fprintf(stderr, "the window did not answer after the text\n");
      return 1;
    }
  }
  return 0;
}
