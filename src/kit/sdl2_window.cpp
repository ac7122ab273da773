// The SDL2 side of the Linux platform: one fixed-size window, its events and keys turned into
// DirectInput scan codes, and its picture put in place by XPutImage on X11 (x11_present.cpp).
//
// Needs: SDL2 with a real video driver (X11; Wayland is the kit's own, wl_window.cpp).
// Cannot: run without a display. Unless SDL_VIDEODRIVER names a driver, the kit offers SDL only the
// drivers that can show a window here, so with no display it fails at once with one line saying
// why, instead of running forever in SDL's invisible "offscreen" driver.
//
// On X11 the draw screen goes straight to the window with XPutImage. The kit presents only frames
// that changed and exposures, so SDL's window surface, a second 1.8 MiB copy of the screen kept
// for the life of the window, would buy nothing. Other drivers present through that surface.
#include "kit/sdl2_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/cp932_utf8.h"
#include "kit/platform.h"
#include "kit/sdl2_keys.h"
#include "kit/x11_present.h"

namespace {

SDL_Window* g_window = nullptr;

X11Presenter g_x11;

constexpr const char* kVideoDriverVariable = "SDL_VIDEODRIVER";

// SDL's stand-ins for a display: windows on them are never seen.
bool IsInvisibleDriver(const char* driver) {
  return driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
         std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "evdev") == 0;
}

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0';
}

// The drivers SDL would try on its own, in its order, less those that cannot show a window here.
// SDL's Wayland driver draws through OpenGL and shows nothing: the kit's own Wayland window
// (wl_window.cpp) takes that case before SDL is started.
std::string VisibleDriverList() {
  std::string list;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* driver = SDL_GetVideoDriver(i);
    if (IsInvisibleDriver(driver) || std::strcmp(driver, "wayland") == 0) continue;
    if (!list.empty()) list += ',';
    list += driver;
  }
  return list;
}

// Why no driver of the list could start, in the user's terms rather than SDL's driver names.
std::string NoDisplayReason() {
  const char* display = std::getenv("DISPLAY");
  if (!IsSet("DISPLAY")) return "no display (DISPLAY is not set)";
  return std::string("no display answered at DISPLAY=") + display;
}

// Starts SDL's video on the driver SDL_VIDEODRIVER names, or else on the first of the visible
// drivers that works. Reports why not and returns false.
bool StartVideo() {
  const bool driver_named = IsSet(kVideoDriverVariable);
  if (!driver_named) {
    const std::string drivers = VisibleDriverList();
    if (drivers.empty()) {
      KitReportStartFailure("cannot open a window", "this SDL has no driver for a visible window");
      return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
  const std::string why = driver_named
                              ? std::string(kVideoDriverVariable) + "=" +
                                    std::getenv(kVideoDriverVariable) + ": " + SDL_GetError()
                              : NoDisplayReason();
  KitReportStartFailure("cannot open a window", why.c_str());
  SDL_Quit();  // frees the hint set above
  return false;
}

void HandleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      KitOnQuitRequest();
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:  // SDL releases keys itself too; the kit does not count on it
      KitOnFocusLost();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
      KitOnExposed();
      break;
    default:
      break;
  }
}

// On X11, the window's own display connection and id; elsewhere the presenter stays closed and
// SDL's window surface is used.
void OpenX11PresenterFor(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  OpenX11Presenter(g_x11, info.info.x11.display, info.info.x11.window);
}

void PresentWithSdlSurface(SDL_Window* window, const DrawScreen& screen) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) {
    KitLog("no window surface", SDL_GetError());
    return;
  }
  const int width = screen.width < surface->w ? screen.width : surface->w;
  const int height = screen.height < surface->h ? screen.height : surface->h;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGB888, screen.pixels.data(),
                    screen.width * static_cast<int>(sizeof(uint32_t)), surface->format->format,
                    surface->pixels, surface->pitch);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_UpdateWindowSurface(window);
}

}  // namespace

bool Sdl2OpenWindow(const KitSettings& settings) {
  // The window surface keeps SDL away from OpenGL: no Mesa, a tenth of the memory, and no shader
  // cache written under the user's home.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!StartVideo()) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (IsInvisibleDriver(driver)) {
    // Only an explicit SDL_VIDEODRIVER gets here: the kit never offers these drivers itself.
    const std::string why = std::string("SDL's '") + (driver != nullptr ? driver : "?") +
                            "' video driver shows no window";
    KitReportStartFailure("cannot open a window", why.c_str());
    SDL_Quit();
    return false;
  }
  SDL_StopTextInput();  // key codes are all the kit reads; no input method needed
  const std::string title = Cp932ToUtf8(settings.title_cp932);
  const Uint32 flags = SDL_WINDOW_SHOWN | (settings.windowed ? 0 : SDL_WINDOW_FULLSCREEN);
  g_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              settings.width, settings.height, flags);
  if (g_window == nullptr) {
    KitReportStartFailure("cannot open a window", SDL_GetError());
    SDL_Quit();
    return false;
  }
  OpenX11PresenterFor(g_window);
  KitLog("video driver", driver);
  KitLog("presenting with", g_x11.display != nullptr ? "XPutImage" : "SDL's window surface");
  return true;
}

void Sdl2CloseWindow() {
  CloseX11Presenter(g_x11);
  SDL_DestroyWindow(g_window);
  g_window = nullptr;
  SDL_Quit();
}

void Sdl2PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_QUIT:  // also what SDL makes of SIGINT and SIGTERM
        KitOnQuitRequest();
        break;
      case SDL_WINDOWEVENT:
        HandleWindowEvent(event.window);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        KitOnKey(DirectInputFromSdlScancode(event.key.keysym.scancode), event.type == SDL_KEYDOWN);
        break;
      default:
        break;
    }
  }
}

void Sdl2Present(const DrawScreen& screen) {
  if (g_x11.display != nullptr) {
    PresentX11(g_x11, screen);
  } else {
    PresentWithSdlSurface(g_window, screen);
  }
}
