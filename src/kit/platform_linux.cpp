// The kit's Linux platform: the window through SDL2 (sdl2_window.cpp), and the monotonic clock
// with its sleep.
//
// No vsync: FlipScreen's pacer sets the frame rate, sleeping on CLOCK_MONOTONIC between frames.
#include <cerrno>
#include <ctime>

#include "kit/platform.h"
#include "kit/sdl2_window.h"

bool PlatformOpenWindow(const KitSettings& settings) { return Sdl2OpenWindow(settings); }

void PlatformCloseWindow() { Sdl2CloseWindow(); }

void PlatformPumpEvents() { Sdl2PumpEvents(); }

void PlatformPresent(const DrawScreen& screen) { Sdl2Present(screen); }

int64_t PlatformNowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * kNsPerSecond + now.tv_nsec;
}

void PlatformSleepUntilNs(int64_t deadline_ns) {
  timespec until{};
  until.tv_sec = static_cast<time_t>(deadline_ns / kNsPerSecond);
  until.tv_nsec = static_cast<long>(deadline_ns % kNsPerSecond);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}
