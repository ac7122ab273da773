// The Windows platform's window procedure in a real window: it needs a display, so it runs
// under Wine in an Xvfb (tests/wine/window_unit_test.sh), not with the other unit tests.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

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
