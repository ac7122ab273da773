// The SDL2 side of the Linux platform: one fixed-size window, its events and keys turned into
// DirectInput scan codes, and its picture put in place by XPutImage on X11 (x11_present.cpp).
//
// Needs: SDL2 with a real video driver (X11; Wayland is the kit's own, wl_window.cpp).
// Cannot: run without a display. Unless SDL_VIDEODRIVER names a driver, the kit offers SDL only the
// drivers that can show a window here, so with no display it fails at once with one line saying
// why, instead of running forever in SDL's invisible "offscreen" driver.
//
// On X11 the draw screen goes to the window with XPutImage, as it is or converted to the window's
// visual. The kit presents only frames that changed and exposures, so SDL's window surface, a
// second copy of the screen kept for the life of the window, would buy nothing there. Other drivers
// present through that surface. Either way the window is shown only once its picture can be put
// in it: a kit that cannot show its picture fails at start-up instead of running unseen.
#include "kit/sdl2_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>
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

constexpr const char* kNoPicture = "cannot show the window's picture";

// SDL's window surface, made now, and a pixel converted into it: the presentation path of the
// drivers other than X11. SDL gives none where it would need OpenGL, since the kit turns that off.
bool PrepareSdlSurface(SDL_Window* window) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  const uint32_t black = 0;
  if (surface != nullptr &&
      SDL_ConvertPixels(1, 1, SDL_PIXELFORMAT_RGB888, &black, sizeof black, surface->format->format,
                        surface->pixels, surface->pitch) == 0) {
    return true;
  }
  const std::string why = std::string("SDL's '") + SDL_GetCurrentVideoDriver() +
                          "' video driver gives no window surface the kit can draw in";
  KitReportStartFailure(kNoPicture, why.c_str());
  return false;
}

SDL_Window* CreateHiddenWindow(const KitSettings& settings) {
  const std::string title = Cp932ToUtf8(settings.title_cp932);
  const Uint32 flags = SDL_WINDOW_HIDDEN | (settings.windowed ? 0 : SDL_WINDOW_FULLSCREEN);
  return SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                          settings.width, settings.height, flags);
}

// SDL puts its windows on a visual of its own choosing (DirectColor first). On an 8-bit screen
// only the default visual shows right without a window manager, so the window is made again on
// it, unless SDL_VIDEO_X11_WINDOW_VISUALID names one.
SDL_Window* OnAVisualTheScreenShows(SDL_Window* window, const KitSettings& settings) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return window;
  }
  const VisualID visual = VisualToReopenOn(info.info.x11.display, info.info.x11.window);
  if (visual == 0 ||
      SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(visual).c_str()) != SDL_TRUE) {
    return window;
  }
  SDL_DestroyWindow(window);
  return CreateHiddenWindow(settings);
}

// On X11, the presenter on the window's own display connection; elsewhere SDL's window surface.
bool PreparePresenting(SDL_Window* window, const KitSettings& settings) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return PrepareSdlSurface(window);
  }
  std::string why;
  if (OpenX11Presenter(g_x11, info.info.x11.display, info.info.x11.window, settings.width,
                       settings.height, why)) {
    return true;
  }
  KitReportStartFailure(kNoPicture, why.c_str());
  return false;
}

void PresentWithSdlSurface(SDL_Window* window, const DrawScreen& screen) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return;  // made at start-up; SDL remakes it only on a resize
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
  g_window = CreateHiddenWindow(settings);
  if (g_window != nullptr) g_window = OnAVisualTheScreenShows(g_window, settings);
  if (g_window == nullptr) {
    KitReportStartFailure("cannot open a window", SDL_GetError());
    SDL_Quit();
    return false;
  }
  if (!PreparePresenting(g_window, settings)) {
    SDL_DestroyWindow(g_window);
    g_window = nullptr;
    SDL_Quit();
    return false;
  }
  SDL_ShowWindow(g_window);
  KitLog("video driver", driver);
  const char* path = g_x11.display == nullptr ? "SDL's window surface"
                     : g_x11.image == nullptr ? "XPutImage of the draw screen"
                                              : "XPutImage of a converted image";
  KitLog("presenting with", path);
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
