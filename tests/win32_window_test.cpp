// The Windows platform's window procedure in a real window: it needs a display, so it runs
// under Wine in an Xvfb (tests/wine/window_unit_test.sh), not with the other unit tests.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <initializer_list>
#include <vector>

#include "kit/kit.h"

namespace {

constexpr uint32_t kWhite = 0x00FFFFFF;

class Win32Window : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(StartKit(), 0);
    window_ = FindWindowW(L"CorvantisKitWindow", nullptr);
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

}  // namespace
