// The kit's Linux platform: the window system chosen at start-up, and the monotonic clock with its
// sleep.
//
// X11 whenever there is an X server (Xwayland included), through SDL2 (sdl2_window.cpp); the kit's
// own Wayland window (wl_window.cpp) where the session offers only Wayland, since SDL2 on Wayland
// loads OpenGL and shows nothing. SDL_VIDEODRIVER=wayland asks for the kit's Wayland window; any
// other value goes to SDL as it is.
//
// No vsync: FlipScreen's pacer sets the frame rate, sleeping on CLOCK_MONOTONIC between frames.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "kit/platform.h"
#include "kit/sdl2_window.h"
#include "kit/wl_window.h"

namespace {

enum class WindowSystem { kSdl2, kWayland };

WindowSystem g_system = WindowSystem::kSdl2;

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0';
}

WindowSystem ChooseWindowSystem() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver != nullptr && driver[0] != '\0') {
    return std::strcmp(driver, "wayland") == 0 ? WindowSystem::kWayland : WindowSystem::kSdl2;
  }
  const bool wayland = IsSet("WAYLAND_DISPLAY") || IsSet("WAYLAND_SOCKET");
  return wayland && !IsSet("DISPLAY") ? WindowSystem::kWayland : WindowSystem::kSdl2;
}

}  // namespace

bool PlatformOpenWindow(const KitSettings& settings) {
  g_system = ChooseWindowSystem();
  if (g_system == WindowSystem::kWayland) return WlOpenWindow(settings);
  return Sdl2OpenWindow(settings);
}

void PlatformCloseWindow() {
  if (g_system == WindowSystem::kWayland) {
    WlCloseWindow();
  } else {
    Sdl2CloseWindow();
  }
}

void PlatformPumpEvents() {
  if (g_system == WindowSystem::kWayland) {
    WlPumpEvents();
  } else {
    Sdl2PumpEvents();
  }
}

void PlatformPresent(const DrawScreen& screen) {
  if (g_system == WindowSystem::kWayland) {
    WlPresent(screen);
  } else {
    Sdl2Present(screen);
  }
}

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
