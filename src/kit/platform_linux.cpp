// The kit's Linux platform: the one place that reads the session's environment and chooses the
// window system, the process's quit signals for both, and the monotonic clock with its sleep.
//
// X11 whenever there is an X server (Xwayland included), through SDL2 (x11_window.cpp); the kit's
// own Wayland window (wl_window.cpp) where the session offers only Wayland, since SDL2 on Wayland
// loads OpenGL and shows nothing. SDL_VIDEODRIVER=wayland asks for the kit's Wayland window and
// SDL_VIDEODRIVER=x11 for X11; the kit has no other window system.
//
// No vsync: FlipScreen's pacer sets the frame rate, sleeping on CLOCK_MONOTONIC between frames.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "kit/platform.h"
#include "kit/wl_window.h"
#include "kit/x11_window.h"

namespace {

constexpr const char* kCannotOpen = "cannot open a window";

enum class WindowSystem { kNone, kX11, kWayland };

WindowSystem g_system = WindowSystem::kNone;

// An environment variable's value; null when it is unset or empty.
const char* Setting(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// --- the window system --------------------------------------------------------------------------

// The system SDL_VIDEODRIVER names, else the one the session offers: X11 where there is an X
// server, Wayland where there is only a compositor.
WindowSystem ChooseWindowSystem(StartError& why) {
  if (const char* driver = Setting("SDL_VIDEODRIVER")) {
    if (std::strcmp(driver, "wayland") == 0) return WindowSystem::kWayland;
    if (std::strcmp(driver, "x11") == 0) return WindowSystem::kX11;
    why = StartFailure(kCannotOpen, std::string("SDL_VIDEODRIVER=") + driver +
                                        " names no window system the kit has (x11, wayland)");
    return WindowSystem::kNone;
  }
  const bool wayland =
      Setting("WAYLAND_DISPLAY") != nullptr || Setting("WAYLAND_SOCKET") != nullptr;
  return wayland && Setting("DISPLAY") == nullptr ? WindowSystem::kWayland : WindowSystem::kX11;
}

// libwayland finds its socket in XDG_RUNTIME_DIR unless WAYLAND_SOCKET hands one over or
// WAYLAND_DISPLAY is a path; without it libwayland would print a line of its own and fail.
StartError OpenWaylandWindow(const KitSettings& settings) {
  const char* name = Setting("WAYLAND_DISPLAY");
  const std::string display_name = name != nullptr ? name : "wayland-0";
  if (Setting("WAYLAND_SOCKET") == nullptr && !display_name.starts_with('/') &&
      std::getenv("XDG_RUNTIME_DIR") == nullptr) {
    return StartFailure(kCannotOpen, "XDG_RUNTIME_DIR is not set, so the Wayland socket " +
                                         display_name + " cannot be found");
  }
  return WlOpenWindow(settings, display_name);
}

// --- quit signals -------------------------------------------------------------------------------

// SIGTERM and SIGINT become a quit request at the next pump, so the program ends as when its
// window is closed.
volatile sig_atomic_t g_quit_signal = 0;
struct sigaction g_old_term {};
struct sigaction g_old_int {};

void OnQuitSignal(int /*signal*/) { g_quit_signal = 1; }

void CatchQuitSignals() {
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, &g_old_term);
  sigaction(SIGINT, &action, &g_old_int);
}

void RestoreQuitSignals() {
  sigaction(SIGTERM, &g_old_term, nullptr);
  sigaction(SIGINT, &g_old_int, nullptr);
  g_quit_signal = 0;
}

}  // namespace

StartError PlatformOpenWindow(const KitSettings& settings) {
  StartError why;
  g_system = ChooseWindowSystem(why);
  if (g_system == WindowSystem::kWayland) why = OpenWaylandWindow(settings);
  if (g_system == WindowSystem::kX11) why = X11OpenWindow(settings, Setting("DISPLAY"));
  if (!why.empty()) {
    g_system = WindowSystem::kNone;
    return why;
  }
  CatchQuitSignals();
  return {};
}

void PlatformCloseWindow() {
  if (g_system == WindowSystem::kWayland) WlCloseWindow();
  if (g_system == WindowSystem::kX11) X11CloseWindow();
  g_system = WindowSystem::kNone;
  RestoreQuitSignals();
}

void PlatformPumpEvents() {
  if (g_quit_signal != 0) KitOnQuitRequest();
  if (g_system == WindowSystem::kWayland) WlPumpEvents();
  if (g_system == WindowSystem::kX11) X11PumpEvents();
}

void PlatformPresent(const DrawScreen& screen) {
  if (g_system == WindowSystem::kWayland) WlPresent(screen);
  if (g_system == WindowSystem::kX11) X11Present(screen);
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
