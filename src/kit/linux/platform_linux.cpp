// The kit's Linux platform: the one place that reads the session's environment and chooses the
// window system, the process's quit signals for both, and the monotonic clock with its sleep.
//
// In a Wayland session (WAYLAND_DISPLAY or WAYLAND_SOCKET set) the kit's own Wayland window
// (wl_window.cpp), else its X11 window (x11_window.cpp); when the first cannot be opened the
// other is tried. SDL_VIDEODRIVER, read as SDL reads it, overrides the order: a comma-separated
// list in which "wayland" is the kit's Wayland window and "x11" its X11 window, and the names the
// kit has no window for are passed over. SDL_VIDEO_X11_WINDOW_VISUALID, read as SDL reads it too,
// names the visual the X11 window is made on.
//
// DESKTOP_STARTUP_ID, the launcher's startup notification, is read and taken out of the
// environment here, so that no program this one starts inherits it, and handed to the X11 window.
//
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "kit/linux/wayland/wl_library.h"
#include "kit/linux/wayland/wl_window.h"
#include "kit/linux/x11/x11_library.h"
#include "kit/linux/x11/x11_window.h"
#include "kit/platform.h"

namespace {

enum class WindowSystem { kNone, kX11, kWayland };

WindowSystem g_system = WindowSystem::kNone;

// An environment variable's value; null when it is unset or empty.
const char* Setting(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// --- the window system --------------------------------------------------------------------------

WindowSystem SystemNamed(std::string_view name) {
  auto is = [name](const char* word) {
    return name.size() == std::strlen(word) && strncasecmp(name.data(), word, name.size()) == 0;
  };
  if (is("wayland")) return WindowSystem::kWayland;
  if (is("x11")) return WindowSystem::kX11;
  return WindowSystem::kNone;
}

void AddOnce(std::vector<WindowSystem>& order, WindowSystem system) {
  if (system == WindowSystem::kNone) return;
  for (WindowSystem listed : order) {
    if (listed == system) return;
  }
  order.push_back(system);
}

// The window systems SDL_VIDEODRIVER's comma-separated list names, in its order.
std::vector<WindowSystem> SystemsListed(std::string_view list) {
  std::vector<WindowSystem> order;
  for (size_t start = 0; start <= list.size();) {
    const size_t comma = std::min(list.find(',', start), list.size());
    AddOnce(order, SystemNamed(list.substr(start, comma - start)));
    start = comma + 1;
  }
  return order;
}

// The window systems the session offers, Wayland first; never empty.
std::vector<WindowSystem> SystemsOffered() {
  std::vector<WindowSystem> order;
  if (Setting("WAYLAND_DISPLAY") != nullptr || Setting("WAYLAND_SOCKET") != nullptr) {
    AddOnce(order, WindowSystem::kWayland);
  }
  // With neither, X11's line says that DISPLAY is not set.
  if (Setting("DISPLAY") != nullptr || order.empty()) AddOnce(order, WindowSystem::kX11);
  return order;
}

// Two failures as one line, the shared "what:" said once.
StartError BothFailures(const StartError& first, const StartError& second) {
  const size_t colon = first.find(": ");
  if (colon != std::string::npos && second.compare(0, colon + 2, first, 0, colon + 2) == 0) {
    return first + "; " + second.substr(colon + 2);
  }
  return first + "; " + second;
}

// A variable's value, taken out of the environment: what a launcher hands to this process only,
// not to the programs it may start.
std::string TakeSetting(const char* variable) {
  const char* value = Setting(variable);
  std::string taken = value != nullptr ? value : "";
  unsetenv(variable);
  return taken;
}

WlDesktopSettings DesktopSettings() {
  constexpr int kDefaultCursorSize = 24;
  constexpr int kLargestCursorSize = 256;
  WlDesktopSettings desktop;
  desktop.activation_token = TakeSetting("XDG_ACTIVATION_TOKEN");
  if (const char* theme = Setting("XCURSOR_THEME")) desktop.cursor.theme = theme;
  const char* size = Setting("XCURSOR_SIZE");
  const int asked = size != nullptr ? std::atoi(size) : 0;
  desktop.cursor.size = asked > 0 && asked <= kLargestCursorSize ? asked : kDefaultCursorSize;
  return desktop;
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
  if (StartError unloaded = WlLoadLibraries(); !unloaded.empty()) return unloaded;
  return WlOpenWindow(settings, display_name, DesktopSettings());
}

// --- quit signals -------------------------------------------------------------------------------

// SIGTERM and SIGINT become a quit request at the next pump, so the program ends as when its
// window is closed; until the window is open they keep their default action. A pump that waits
// while the window is hidden also watches the read end of a pipe the handler writes to, so a signal
// that comes just before the wait still ends it.
volatile sig_atomic_t g_quit_signal = 0;
int g_quit_pipe[2] = {-1, -1};
struct sigaction g_old_term {};
struct sigaction g_old_int {};

void OnQuitSignal(int /*signal*/) {
  g_quit_signal = 1;
  const int saved_errno = errno;
  if (g_system == WindowSystem::kX11) X11CutConnectionForQuit();
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(g_quit_pipe[1], &byte, 1);  // full: one is there
  errno = saved_errno;
}

void CatchQuitSignals() {
  if (pipe2(g_quit_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_quit_pipe[0] = g_quit_pipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, &g_old_term);
  sigaction(SIGINT, &action, &g_old_int);
}

void RestoreQuitSignals() {
  sigaction(SIGTERM, &g_old_term, nullptr);
  sigaction(SIGINT, &g_old_int, nullptr);
  for (int& end : g_quit_pipe) {
    if (end >= 0) close(end);
    end = -1;
  }
  g_quit_signal = 0;
}

StartError OpenWindowOn(WindowSystem system, const KitSettings& settings,
                        const std::string& startup_id) {
  if (system == WindowSystem::kWayland) return OpenWaylandWindow(settings);
  X11Request request;
  request.display_name = Setting("DISPLAY");
  // Xlib is loaded only for a display to open: without one, X11's line says DISPLAY is not set.
  if (request.display_name != nullptr) {
    if (StartError unloaded = X11LoadLibrary(); !unloaded.empty()) return unloaded;
  }
  request.startup_id = startup_id;
  if (const char* visual = Setting("SDL_VIDEO_X11_WINDOW_VISUALID")) {
    request.visual_id = std::strtoul(visual, nullptr, 0);
  }
  return X11OpenWindow(settings, request);
}

}  // namespace

StartError PlatformOpenWindow(const KitSettings& settings) {
  const char* drivers = Setting("SDL_VIDEODRIVER");
  const std::vector<WindowSystem> order =
      drivers != nullptr ? SystemsListed(drivers) : SystemsOffered();
  if (order.empty()) {
    return StartFailure(kCannotOpen, std::string("SDL_VIDEODRIVER=") + drivers +
                                         " names no window system the kit has (wayland, x11)");
  }
  // The launcher's startup notification ID; empty when there is none.
  const std::string startup_id = TakeSetting("DESKTOP_STARTUP_ID");
  StartError why;
  for (WindowSystem system : order) {
    const StartError failed = OpenWindowOn(system, settings, startup_id);
    if (failed.empty()) {
      g_system = system;
      CatchQuitSignals();
      return {};
    }
    why = why.empty() ? failed : BothFailures(why, failed);
  }
  return why;
}

void PlatformCloseWindow() {
  if (g_system == WindowSystem::kWayland) WlCloseWindow();
  if (g_system == WindowSystem::kX11) X11CloseWindow();
  g_system = WindowSystem::kNone;
  RestoreQuitSignals();
}

// The signal flag is read after the window system's pump, which may have waited for events and
// been woken by the signal itself.
void PlatformPumpEvents() {
  if (g_system == WindowSystem::kWayland) WlPumpEvents(g_quit_pipe[0]);
  if (g_system == WindowSystem::kX11) X11PumpEvents(g_quit_pipe[0]);
  if (g_quit_signal != 0) KitOnQuitRequest();
}

void PlatformPresent(const DrawScreen& screen) {
  if (g_system == WindowSystem::kWayland) WlPresent(screen);
  if (g_system == WindowSystem::kX11) X11Present(screen);
}

// The X11 window always shows a copy.
LentScreen PlatformLendScreen(const uint32_t* shown) {
  return g_system == WindowSystem::kWayland ? WlLendScreen(shown) : LentScreen{};
}

void PlatformPresentLent() {
  if (g_system == WindowSystem::kWayland) WlPresentLent();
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
