// The Windows platform's sleeps (win32_pacing.h); the clock they wait on is platform_win32.cpp's.
//
// Needs: kernel32's high-resolution waitable timer (Windows 10, version 1803 on); where Windows
// refuses it, winmm's timeBeginPeriod, which before Windows 10 2004 changes the timer resolution
// of the whole system, so it is held only while the window is shown.
// Cannot: follow the display's refresh; the core's pacer sets the frame times.
#include "kit/win32/win32_pacing.h"

#include <windows.h>

#include "kit/platform.h"

namespace {

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

constexpr UINT kTimerResolutionMs = 1;
constexpr int64_t kNsPer100Ns = 100;  // the waitable timer's unit

struct Pacing {
  HANDLE timer = nullptr;      // the high-resolution timer, or null for the fallback
  bool fallback = false;       // the system timer resolution is asked for while shown
  bool period_raised = false;  // timeBeginPeriod is in force
};

Pacing g_pacing;

void RaisePeriod(bool raise) {
  if (raise == g_pacing.period_raised) return;
  if (raise) {
    g_pacing.period_raised = timeBeginPeriod(kTimerResolutionMs) == TIMERR_NOERROR;
  } else {
    timeEndPeriod(kTimerResolutionMs);
    g_pacing.period_raised = false;
  }
}

// One wait of at most `left` ns; the caller loops until the deadline.
void SleepAtMost(int64_t left_ns) {
  if (g_pacing.timer != nullptr) {
    LARGE_INTEGER due;
    due.QuadPart = -((left_ns + kNsPer100Ns - 1) / kNsPer100Ns);  // negative: relative to now
    if (SetWaitableTimer(g_pacing.timer, &due, 0, nullptr, nullptr, FALSE) &&
        WaitForSingleObject(g_pacing.timer, INFINITE) == WAIT_OBJECT_0) {
      return;
    }
  }
  // Rounding up keeps the loop from spinning; with a 1 ms resolution Sleep wakes within a
  // millisecond of its time.
  Sleep(static_cast<DWORD>((left_ns + kNsPerMs - 1) / kNsPerMs));
}

}  // namespace

void Win32StartPacing() {
  g_pacing = Pacing{};
  g_pacing.timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                          TIMER_ALL_ACCESS);
  g_pacing.fallback = g_pacing.timer == nullptr;
  RaisePeriod(g_pacing.fallback);
}

void Win32StopPacing() {
  if (g_pacing.timer != nullptr) CloseHandle(g_pacing.timer);
  RaisePeriod(false);
  g_pacing = Pacing{};
}

void Win32NotePacedWindowShown(bool shown) { RaisePeriod(g_pacing.fallback && shown); }

void Win32SleepUntilNs(int64_t deadline_ns) {
  for (;;) {
    const int64_t left = deadline_ns - PlatformNowNs();
    if (left <= 0) return;
    SleepAtMost(left);
  }
}

void Win32WaitForMessage() {
  MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}
