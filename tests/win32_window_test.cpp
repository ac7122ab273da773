// The Windows platform's window procedure in a real window: it needs a display, so it runs
// under Wine in an Xvfb of 1920 x 1440 (tests/wine/window_unit_test.sh), not with the other unit
// tests. Messages Wine never sends itself (DPI changes, a session's end) are sent here.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, whose types it uses.
#include <imm.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "kit/kit.h"
#include "win32_window_class.h"

namespace {

constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr SIZE kScreen = {800, 600};

class Win32Window : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(StartKit(), 0);
    window_ = FindWindowW(kKitWindowClass, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override { EndKit(); }
  HWND window_ = nullptr;
};

// Keys released while another window has the keyboard never reach the kit's window.
TEST_F(Win32Window, LosingTheKeyboardReleasesHeldKeys) {
  HWND window = window_;
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  constexpr int kA = 0x1E;
  const auto press_a = [window] {
    PostMessageW(window, WM_KEYDOWN, 'A', 1 | (LPARAM{kA} << 16));
    PumpMessages();
  };
  struct Loss {
    const char* name;
    std::function<void()> lose;
  };
  const Loss losses[] = {
      {"focus to another window",
       [window, other] {
         SetFocus(window);
         SetFocus(other);
       }},
      {"WM_KILLFOCUS",
       [window, other] { SendMessageW(window, WM_KILLFOCUS, reinterpret_cast<WPARAM>(other), 0); }},
      {"WM_ACTIVATEAPP", [window] { SendMessageW(window, WM_ACTIVATEAPP, FALSE, 0); }},
  };
  for (const Loss& loss : losses) {
    press_a();
    EXPECT_EQ(CheckKeyDown(kA), 1) << loss.name;  // held, and seen
    loss.lose();
    PumpMessages();
    EXPECT_EQ(CheckKeyDown(kA), 0) << loss.name;
    press_a();  // pressed, not yet tested: the press still counts once
    loss.lose();
    PumpMessages();
    EXPECT_EQ(CheckKeyDown(kA), 1) << loss.name;
    EXPECT_EQ(CheckKeyDown(kA), 0) << loss.name;
  }
  DestroyWindow(other);
}

// Keys through SendInput, as Windows delivers them to the window with the keyboard.
void SendKeys(std::initializer_list<INPUT> inputs) {
  std::vector<INPUT> all(inputs);
  SendInput(static_cast<UINT>(all.size()), all.data(), sizeof(INPUT));
}

INPUT UnicodeInput(WORD character, DWORD flags) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wScan = character;
  input.ki.dwFlags = KEYEVENTF_UNICODE | flags;
  return input;
}

INPUT VirtualKeyInput(WORD virtual_key, DWORD flags) {  // no scan code, as auto-typers send
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtual_key;
  input.ki.dwFlags = flags;
  return input;
}

void TypeCharacter(WORD character) {
  SendKeys({UnicodeInput(character, 0), UnicodeInput(character, KEYEVENTF_KEYUP)});
}

int KeysDown() {
  int down = 0;
  for (int code = 1; code < 256; ++code) down += CheckKeyDown(code);
  return down;
}

// Text from the touch keyboard, the emoji panel or a remote tool arrives as VK_PACKET key messages
// carrying characters, not keys: U+3001, U+0E01 and the low surrogate of U+1F601 all have 01, the
// Escape key's scan code, in their low byte.
TEST_F(Win32Window, UnicodePacketsPressNoKeyAndEscapeStillDoes) {
  SetForegroundWindow(window_);
  SetFocus(window_);
  PumpMessages();
  KeysDown();  // whatever the focus change brought
  for (const WORD character : {WORD{0x3001}, WORD{0x0E01}, WORD{0xD83D}, WORD{0xDE01}}) {
    TypeCharacter(character);
  }
  PumpMessages();
  EXPECT_EQ(KeysDown(), 0);
  SendKeys({VirtualKeyInput(VK_ESCAPE, 0), VirtualKeyInput(VK_ESCAPE, KEYEVENTF_KEYUP)});
  PumpMessages();
  EXPECT_EQ(CheckKeyDown(KEY_ESCAPE), 1);
}

// Escape pressed while another window had the keyboard, still held when this one gets it.
TEST_F(Win32Window, KeysHeldWhenTheWindowGetsTheKeyboardAreDown) {
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100,
                               100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  SetForegroundWindow(other);
  SetFocus(other);
  SendKeys({VirtualKeyInput(VK_ESCAPE, 0)});
  PumpMessages();
  EXPECT_EQ(CheckKeyDown(KEY_ESCAPE), 0);  // the other window's
  SetForegroundWindow(window_);
  SetFocus(window_);
  PumpMessages();
  EXPECT_EQ(CheckKeyDown(KEY_ESCAPE), 1);
  EXPECT_EQ(CheckKeyDown(KEY_ESCAPE), 1);  // held, not a tap
  SendKeys({VirtualKeyInput(VK_ESCAPE, KEYEVENTF_KEYUP)});
  PumpMessages();
  EXPECT_EQ(CheckKeyDown(KEY_ESCAPE), 0);
  DestroyWindow(other);
}

// Windows asks for paint from inside modal loops too (the window menu, a move), where the frame
// loop does not run: the window procedure itself must put the last flipped frame back.
TEST_F(Win32Window, PaintShowsTheLastFlippedFrameWithoutThePump) {
  ClearScreen();
  DrawLine(0, 10, 100, 10, static_cast<int32_t>(kWhite), 1);
  FlipScreen();
  ClearScreen();  // a frame in the making is never what is painted
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  HDC dc = GetDC(window_);
  EXPECT_EQ(GetPixel(dc, 50, 10), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 50, 11), RGB(0, 0, 0));
  ReleaseDC(window_, dc);
}

// The messages a menu loop starts with, seen through a subclass of the kit's window procedure.
WNDPROC g_kit_window_proc = nullptr;
int g_menu_loops_entered = 0;

LRESULT CALLBACK CountingMenuLoops(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_ENTERMENULOOP || message == WM_INITMENU) ++g_menu_loops_entered;
  return CallWindowProcW(g_kit_window_proc, hwnd, message, wparam, lparam);
}

// A lone Alt or F10 tap asks for keyboard menu mode; the window has no menu bar, and the mode would
// take the next key (Escape, say) for itself.
TEST_F(Win32Window, ALoneMenuKeyLeavesTheNextKeyToTheProgram) {
  g_kit_window_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingMenuLoops)));
  PostMessageW(window_, WM_KEYDOWN, VK_ESCAPE, 1 | (LPARAM{KEY_ESCAPE} << 16));
  SendMessageW(window_, WM_SYSCOMMAND, SC_KEYMENU, 0);
  PumpMessages();
  EXPECT_EQ(g_menu_loops_entered, 0);
  EXPECT_EQ(CheckKeyDown(KEY_ESCAPE), 1);
}

TEST_F(Win32Window, AltF4StillAsksToClose) {
  constexpr LPARAM kAltDown = LPARAM{1} << 29;
  SendMessageW(window_, WM_SYSKEYDOWN, VK_F4, 1 | (LPARAM{0x3E} << 16) | kAltDown);
  EXPECT_NE(PumpMessages(), 0);
}

// The window's size, frame included, for a client of the draw screen times `scale`, as Windows
// measures the frame at that DPI.
SIZE ExpectedWindowSize(int scale, UINT dpi) {
  RECT rect = {0, 0, kScreen.cx * scale, kScreen.cy * scale};
  AdjustWindowRectExForDpi(&rect, kKitWindowStyle, FALSE, 0, dpi);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

SIZE WindowSizeOf(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

// On a monitor of another DPI the window takes the largest whole scale up to DPI / 96 that fits the
// work area (here a 1920 x 1440 screen), and shows each pixel as a block of that size: the answer
// to WM_GETDPISCALEDSIZE, the size after WM_DPICHANGED and the picture agree.
TEST_F(Win32Window, ADpiChangeTakesTheLargestWholeScaleThatFits) {
  struct Case {
    UINT dpi;
    int scale;
  };
  const Case cases[] = {{192, 2}, {144, 1}, {288, 2}, {96, 1}};  // 3 x 600 does not fit 1440
  for (const Case& c : cases) {
    const SIZE expected = ExpectedWindowSize(c.scale, c.dpi);
    SIZE asked = {0, 0};
    EXPECT_TRUE(
        SendMessageW(window_, WM_GETDPISCALEDSIZE, c.dpi, reinterpret_cast<LPARAM>(&asked)));
    EXPECT_EQ(asked.cx, expected.cx) << c.dpi << " dpi";
    EXPECT_EQ(asked.cy, expected.cy) << c.dpi << " dpi";

    RECT suggested = {20, 30, 20 + expected.cx, 30 + expected.cy};
    SendMessageW(window_, WM_DPICHANGED, MAKEWPARAM(c.dpi, c.dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    RECT window;
    GetWindowRect(window_, &window);
    EXPECT_EQ(window.left, suggested.left) << c.dpi << " dpi";
    EXPECT_EQ(window.top, suggested.top) << c.dpi << " dpi";
    EXPECT_EQ(WindowSizeOf(window_).cx, expected.cx) << c.dpi << " dpi";
    EXPECT_EQ(WindowSizeOf(window_).cy, expected.cy) << c.dpi << " dpi";

    ClearScreen();
    DrawLine(0, 10, 100, 10, static_cast<int32_t>(kWhite), 1);
    FlipScreen();
    PumpMessages();
    HDC dc = GetDC(window_);
    const int k = c.scale;
    // The line's row is k screen rows of white; the rows either side are black.
    for (int row = 10 * k; row < 11 * k; ++row) {
      EXPECT_EQ(GetPixel(dc, 50 * k, row), RGB(255, 255, 255)) << c.dpi << " dpi, row " << row;
    }
    EXPECT_EQ(GetPixel(dc, 50 * k, 10 * k - 1), RGB(0, 0, 0)) << c.dpi << " dpi";
    EXPECT_EQ(GetPixel(dc, 50 * k, 11 * k), RGB(0, 0, 0)) << c.dpi << " dpi";
    ReleaseDC(window_, dc);
  }
}

// Centred on the work area of the monitor under the pointer.
TEST_F(Win32Window, OpensCentredOnTheWorkArea) {
  POINT pointer;
  ASSERT_TRUE(GetCursorPos(&pointer));
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(pointer, MONITOR_DEFAULTTOPRIMARY), &monitor));
  const RECT& work = monitor.rcWork;
  RECT window;
  GetWindowRect(window_, &window);
  EXPECT_NEAR(window.left - work.left, work.right - window.right, 1);
  EXPECT_NEAR(window.top - work.top, work.bottom - window.bottom, 1);
}

// An input method's composition window would sit over the picture and take the keys.
TEST_F(Win32Window, HasNoInputMethod) { EXPECT_EQ(ImmGetContext(window_), nullptr); }

// Asked whether the session may end, it may; an end that another program cancelled ends nothing.
TEST_F(Win32Window, ACancelledSessionEndLeavesItRunning) {
  EXPECT_EQ(SendMessageW(window_, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
  SendMessageW(window_, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
  EXPECT_EQ(PumpMessages(), 0);
}

// Minimised, the frame loop waits for a message instead of waking 60 times a second, and runs again
// as soon as the window is restored.
TEST_F(Win32Window, MinimisedTheLoopWaitsForMessages) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kMinimisedFor = std::chrono::milliseconds(600);
  constexpr int kMaxMinimisedFrames = 6;  // 36 at 60 a second
  // Generous for an emulated machine; a loop that missed the restore would not wake at all.
  constexpr auto kMaxRestoreDelay = std::chrono::seconds(1);
  ShowWindow(window_, SW_MINIMIZE);
  PumpMessages();
  ASSERT_TRUE(IsIconic(window_));
  FlipScreen();  // the pacer runs: from here a flip would wait for the next frame's time
  std::atomic<Clock::rep> restored_at{0};
  HWND window = window_;
  std::thread restorer([window, &restored_at, kMinimisedFor] {
    std::this_thread::sleep_for(kMinimisedFor);
    restored_at = Clock::now().time_since_epoch().count();
    ShowWindowAsync(window, SW_RESTORE);
  });
  int frames = 0;
  while (IsIconic(window_)) {
    FlipScreen();
    PumpMessages();
    ++frames;
  }
  const Clock::time_point running_again = Clock::now();
  restorer.join();
  EXPECT_LE(frames, kMaxMinimisedFrames);
  EXPECT_LT(running_again - Clock::time_point(Clock::duration(restored_at.load())),
            kMaxRestoreDelay);
}

// The text of a message box's static controls: its line (the icon's control has none).
BOOL CALLBACK AppendStaticText(HWND child, LPARAM text) {
  wchar_t class_name[16] = {};
  wchar_t line[256] = {};
  GetClassNameW(child, class_name, 16);
  if (lstrcmpiW(class_name, L"Static") == 0 && GetWindowTextW(child, line, 256) > 0) {
    *reinterpret_cast<std::wstring*>(text) += line;
  }
  return TRUE;
}

// Closes the first message box of this process that appears while StartKit runs, keeping its
// line.
std::wstring StartKitClosingAnyMessageBox() {
  std::atomic<bool> started{false};
  std::wstring box_text;
  std::thread watcher([&started, &box_text] {
    while (!started) {
      HWND box = FindWindowW(L"#32770", nullptr);
      DWORD process = 0;
      // Visible once its controls are made and hold their text.
      if (box != nullptr && IsWindowVisible(box) && GetWindowThreadProcessId(box, &process) != 0 &&
          process == GetCurrentProcessId()) {
        EnumChildWindows(box, AppendStaticText, reinterpret_cast<LPARAM>(&box_text));
        PostMessageW(box, WM_CLOSE, 0, 0);
        return;
      }
      Sleep(20);
    }
  });
  EXPECT_EQ(StartKit(), -1);
  started = true;
  watcher.join();
  return box_text;
}

// A start-up failure (here: the kit's window class taken) shows its one line in a message box when
// the program has no standard error, as when started from Explorer; with one it only prints it,
// and nothing waits for a user.
TEST(Win32StartFailure, ShowsTheLineInAMessageBoxWithoutStandardError) {
  WNDCLASSEXW taken{};
  taken.cbSize = sizeof(taken);
  taken.lpfnWndProc = DefWindowProcW;
  taken.hInstance = GetModuleHandleW(nullptr);
  taken.lpszClassName = kKitWindowClass;
  ASSERT_NE(RegisterClassExW(&taken), 0);
  const std::wstring line = L"cannot register the window class: Windows error " +
                            std::to_wstring(ERROR_CLASS_ALREADY_EXISTS);
  HANDLE standard_error = GetStdHandle(STD_ERROR_HANDLE);
  ASSERT_NE(GetFileType(standard_error), static_cast<DWORD>(FILE_TYPE_UNKNOWN));
  EXPECT_EQ(StartKitClosingAnyMessageBox(), L"");

  SetStdHandle(STD_ERROR_HANDLE, nullptr);
  EXPECT_EQ(StartKitClosingAnyMessageBox(), line);
  SetStdHandle(STD_ERROR_HANDLE, standard_error);
  UnregisterClassW(kKitWindowClass, GetModuleHandleW(nullptr));
}

}  // namespace
