// The kit's Windows platform: the seam's entry points, which hand the window to win32_window.cpp,
// and the clock, Windows' performance counter, with the sleep until a time on it.
//
// Needs: win32_window.cpp for the window and its messages, win32_pacing.cpp for the sleeps
// between frames.
// Cannot: follow the display's refresh (no vsync: FlipScreen's pacer sets the frame rate).
#include <windows.h>

#include <cstdint>

#include "kit/platform.h"
#include "kit/win32/win32_pacing.h"
#include "kit/win32/win32_window.h"

StartError PlatformOpenWindow(const KitSettings& settings) { return Win32OpenWindow(settings); }

void PlatformCloseWindow() { Win32CloseWindow(); }

void PlatformPumpEvents() { Win32PumpEvents(); }

void PlatformPresent(const DrawScreen& screen) { Win32Present(screen); }

// The window's bitmap is always a copy of the draw screen.
LentScreen PlatformLendScreen(const uint32_t* /*shown*/) { return {}; }
void PlatformPresentLent() {}

// Windows' performance counter, which changes of the system time do not move.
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

// Minimised, nothing shows: the loop waits for the next message (a restore, a close) instead of
// waking for every frame, and runs again as soon as one comes.
void PlatformSleepUntilNs(int64_t deadline_ns) {
  // A flip that is already late (the first, or one after a slow frame) asks for no sleep: the
  // minimised wait is for a frame that would otherwise wait for its time.
  if (deadline_ns <= PlatformNowNs()) return;
  if (Win32WindowMinimised()) {
    Win32WaitForMessage();
    return;
  }
  Win32SleepUntilNs(deadline_ns);
}
