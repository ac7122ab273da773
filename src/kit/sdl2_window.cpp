// The SDL2 side of the Linux platform: one fixed-size window, its events and keys turned into
// DirectInput scan codes, and its picture put in place by XPutImage on X11 (x11_present.cpp).
//
// Needs: SDL2 with a real video driver (X11 or Wayland).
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
#include "kit/x11_present.h"

namespace {

SDL_Window* g_window = nullptr;

X11Presenter g_x11;

// SDL scan codes (USB HID usages) to DirectInput scan codes (PC set 1, extended keys | 0x80).
struct KeyPair {
  SDL_Scancode sdl;
  int dik;
};
constexpr KeyPair kKeyMap[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD},
};

int ToDirectInputCode(SDL_Scancode code) {
  for (const KeyPair& pair : kKeyMap) {
    if (pair.sdl == code) return pair.dik;
  }
  return 0;
}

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

// libwayland finds a compositor through WAYLAND_SOCKET, an absolute WAYLAND_DISPLAY or a socket in
// XDG_RUNTIME_DIR. With none of them it prints an error of its own to stderr before failing.
bool WaylandCanConnect() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  return IsSet("WAYLAND_SOCKET") || IsSet("XDG_RUNTIME_DIR") ||
         (display != nullptr && display[0] == '/');
}

// The drivers SDL would try on its own, in its order, less those that cannot show a window here.
std::string VisibleDriverList() {
  std::string list;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* driver = SDL_GetVideoDriver(i);
    if (IsInvisibleDriver(driver)) continue;
    if (std::strcmp(driver, "wayland") == 0 && !WaylandCanConnect()) continue;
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
        KitOnKey(ToDirectInputCode(event.key.keysym.scancode), event.type == SDL_KEYDOWN);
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
