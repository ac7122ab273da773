// The X11 side of the Linux platform: one fixed-size window that SDL2 makes on the X server, its
// events and keys turned into the kit's numbering, its picture put in place by XPutImage
// (x11_present.cpp), as it is or converted to the window's visual; its icon (x11_icon.cpp), its
// ICCCM name (x11_title.cpp) and its startup notification (x11_startup.cpp). The window is the
// picture at the desktop's whole-number scale (x11_scale.cpp), resized when Xft.dpi changes.
//
// A steady frame asks the kernel once whether the X server sent anything; only then does SDL read
// its connection (four reads to find it empty) and its queue is drained in batches, where
// SDL_PollEvent would read the connection again for every event. While the window is hidden
// (unmapped, minimised, on another desktop) the pump blocks until the X server or a quit signal
// has something for it, so no frame runs.
//
// Needs: SDL2's X11 video driver and an X server of any depth, asked first within a bound
// (x11_server.cpp). Cannot: run without an X server,
// nor present through SDL's own window surface: the kit presents only frames that changed and
// exposures, so that second copy of the screen would buy nothing. The window is shown only once
// its picture can be put in it, so a kit that cannot show its picture fails at start-up instead
// of running unseen.
#include "kit/linux/x11/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include <string>

#include "kit/linux/cp932_utf8.h"
#include "kit/linux/x11/sdl2_keys.h"
#include "kit/linux/x11/x11_icon.h"
#include "kit/linux/x11/x11_keys.h"
#include "kit/linux/x11/x11_present.h"
#include "kit/linux/x11/x11_scale.h"
#include "kit/linux/x11/x11_server.h"
#include "kit/linux/x11/x11_startup.h"
#include "kit/linux/x11/x11_title.h"

namespace {

// SDL's events are taken from its queue this many at a time.
constexpr int kEventBatch = 16;
// SDL's pump also does timed work of its own (the screensaver kept off every 30 s): it runs at
// least this often, events or not.
constexpr Uint64 kSdlPumpPeriodMs = 1000;

SDL_Window* g_window = nullptr;
X11Presenter g_x11;
std::string g_display_name;  // for the line that says the server was lost
// Keys come from the raw X events (x11_keys.cpp) where the server names its keys, else from SDL.
bool g_raw_keys = false;
PixelSize g_picture;  // the draw screen's size
int g_scale = 1;      // the window's size is the picture's times this
// When SDL's pump last ran, and whether it must run at the next frame whatever the socket says:
// while a large image was being written, Xlib may have read events off the socket into its own
// buffers, where a look at the socket does not see them.
Uint64 g_sdl_pumped_ms = 0;
bool g_sdl_pump_due = true;

// Once the window is open, a lost server or an X error ends the process with one line, as Xlib's
// own handlers would, but the same line and status as on Wayland.
int OnConnectionLost(Display* /*display*/) {
  KitOnDisplayLost("lost the connection to the X server at DISPLAY=" + g_display_name);
}

int OnXError(Display* display, XErrorEvent* event) {
  char text[128] = "";
  XGetErrorText(display, event->error_code, text, sizeof text);
  KitOnDisplayLost("the X server at DISPLAY=" + g_display_name + " reported an error: " + text +
                   " (request " + std::to_string(event->request_code) + ")");
}

StartError StartVideo(const char* display_name) {
  // The kit chose X11 (platform_linux.cpp): SDL is given that driver whatever the environment
  // says, and no OpenGL, so no Mesa is loaded and no shader cache written under the user's home.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The process's quit signals are the platform's (platform_linux.cpp), on X11 as on Wayland.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) == 0) return {};
  SDL_Quit();  // frees the hints set above
  return X11NoDisplayAnswered(display_name);
}

// SDL puts its windows on a visual of its own choosing (DirectColor first). On an 8-bit screen
// only the default visual shows right without a window manager, so the window is made on it
// there, unless the user's SDL_VIDEO_X11_WINDOW_VISUALID names one (SDL reads that itself, and it
// outranks this hint).
void AskForAVisualTheScreenShows(const X11Screen& screen) {
  constexpr int kIndexedDepth = 8;
  if (screen.depth > kIndexedDepth) return;
  SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(screen.visual).c_str());
}

SDL_Window* CreateHiddenWindow(const std::string& title, const KitSettings& settings) {
  // SDL asks the compositor to stand aside for its windows (_NET_WM_BYPASS_COMPOSITOR), and KWin
  // then stops compositing the whole desktop while the window is open: only a fullscreen window
  // asks that.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, settings.windowed ? "0" : "1");
  const Uint32 flags = SDL_WINDOW_HIDDEN | (settings.windowed ? 0 : SDL_WINDOW_FULLSCREEN);
  return SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                          g_picture.width * g_scale, g_picture.height * g_scale, flags);
}

// Xft.dpi changed: the window takes its new scale's size, centred again on the screen as it
// opened, and shows the picture at it.
void FollowDpi() {
  const int scale =
      X11WindowScale(X11ReadDpi(g_x11.display), g_picture, X11WorkArea(g_x11.display));
  if (scale == g_scale) return;
  g_scale = scale;
  KitLog("scaled by", ("the new Xft.dpi's whole scale, " + std::to_string(scale)).c_str());
  SDL_SetWindowSize(g_window, g_picture.width * scale, g_picture.height * scale);
  SDL_SetWindowPosition(g_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  KitOnRepaintNeeded();
}

// What the window manager reads before the window is mapped: its icon, its ICCCM name, and the
// launch it belongs to.
void DescribeWindow(const std::string& title, const std::string& startup_id) {
  X11SetWindowIcon(g_x11.display, g_x11.window);
  X11SetWmName(g_x11.display, g_x11.window, title);
  if (!startup_id.empty()) X11SetStartupId(g_x11.display, g_x11.window, startup_id);
}

// The presenter on the window's own display connection.
StartError PreparePresenting(SDL_Window* window, const KitSettings& settings) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return StartFailure(kNoPicture, "SDL gives no X11 handles for its window");
  }
  return X11OpenPresenter(g_x11, info.info.x11.display, info.info.x11.window,
                          {settings.width, settings.height});
}

StartError OpenAll(const KitSettings& settings, const char* display_name,
                   const std::string& startup_id) {
  X11Screen screen;
  if (StartError why = X11AskServer(display_name, kAnswerTimeoutNs, screen); !why.empty()) {
    return why;
  }
  if (StartError why = StartVideo(display_name); !why.empty()) return why;
  SDL_StopTextInput();  // key codes are all the kit reads; no input method needed
  AskForAVisualTheScreenShows(screen);
  g_picture = {settings.width, settings.height};
  g_scale = X11WindowScale(screen.dpi, g_picture, screen.room);
  const std::string title = Cp932ToUtf8(settings.title_cp932);
  g_window = CreateHiddenWindow(title, settings);
  if (g_window == nullptr) return StartFailure(kCannotOpen, SDL_GetError());
  if (StartError why = PreparePresenting(g_window, settings); !why.empty()) return why;
  g_raw_keys = X11ReadKeyNames(g_x11.display);
  // The raw X events: the keys, where the server names them, and the root's resources.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  X11WatchResources(g_x11.display);
  if (!g_raw_keys) KitLog("keys", "the X server names no keys: SDL's scan codes");
  DescribeWindow(title, startup_id);
  return {};
}

// Touches no Xlib global: a connection left waiting on an unanswering server holds their lock.
void CloseAll() {
  g_sdl_pump_due = true;
  X11ClosePresenter(g_x11);
  if (g_window != nullptr) SDL_DestroyWindow(g_window);
  g_window = nullptr;
  g_raw_keys = false;
  g_scale = 1;
  SDL_Quit();
}

// True for a close request.
bool HandleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      KitOnQuitRequest();
      return true;
    case SDL_WINDOWEVENT_FOCUS_LOST:  // SDL releases keys itself too; the kit does not count on it
      KitOnFocusLost();
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:  // a new scale, or a window manager's maximising
      X11PlacePicture(g_x11, {event.data1, event.data2});
      KitOnRepaintNeeded();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
      KitOnRepaintNeeded();
      break;
    default:
      break;
  }
  return false;
}

// True for a close request.
bool HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      KitOnQuitRequest();
      return true;
    case SDL_WINDOWEVENT:
      return HandleWindowEvent(event.window);
    case SDL_SYSWMEVENT:  // valid until the next SDL_PeepEvents: the batch is handled first
      if (X11ResourcesChanged(event.syswm.msg->msg.x11.event)) {
        FollowDpi();
      } else if (g_raw_keys) {
        X11HandleKeyEvent(event.syswm.msg->msg.x11.event);
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (g_raw_keys) break;
      KitOnKey(KitCodeOfSdlScancode(event.key.keysym.scancode), event.type == SDL_KEYDOWN);
      break;
    default:
      break;
  }
  return false;
}

// Everything the X server has sent, read once and handled in order. True when it held a close
// request.
bool HandlePendingEvents() {
  SDL_PumpEvents();
  g_sdl_pumped_ms = SDL_GetTicks64();
  g_sdl_pump_due = false;
  bool close_requested = false;
  SDL_Event events[kEventBatch];
  int count = 0;
  while ((count = SDL_PeepEvents(events, kEventBatch, SDL_GETEVENT, SDL_FIRSTEVENT,
                                 SDL_LASTEVENT)) > 0) {
    for (int i = 0; i < count; ++i) close_requested = HandleEvent(events[i]) || close_requested;
  }
  return close_requested;
}

// Whether SDL's pump has anything to do: events Xlib already holds, bytes on the socket (the one
// system call of a steady frame), or a pump due.
bool SdlPumpNeeded() {
  if (XEventsQueued(g_x11.display, QueuedAlready) > 0 || g_sdl_pump_due ||
      SDL_GetTicks64() - g_sdl_pumped_ms >= kSdlPumpPeriodMs) {
    return true;
  }
  pollfd server = {ConnectionNumber(g_x11.display), POLLIN, 0};
  return poll(&server, 1, 0) != 0;
}

// SDL's own record of the window's state, kept from the X events it has handled: unmapped or
// _NET_WM_STATE_HIDDEN is hidden, and minimised too.
bool WindowHidden() {
  return (SDL_GetWindowFlags(g_window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
}

// Blocks until the X connection has something to read or `wake_fd` is readable. False when
// woken by the latter or by a signal: a quit signal for the platform to report. XPending first
// flushes and takes in what Xlib read while SDL waited for a reply, which the socket no longer
// shows.
bool WaitForServer(int wake_fd) {
  if (XPending(g_x11.display) > 0) return true;
  pollfd watched[] = {{ConnectionNumber(g_x11.display), POLLIN, 0}, {wake_fd, POLLIN, 0}};
  if (poll(watched, 2, -1) < 0) return false;
  return watched[1].revents == 0;
}

}  // namespace

StartError X11OpenWindow(const KitSettings& settings, const char* display_name,
                         const std::string& startup_id) {
  if (StartError why = OpenAll(settings, display_name, startup_id); !why.empty()) {
    CloseAll();
    return why;
  }
  g_display_name = display_name;
  XSetIOErrorHandler(OnConnectionLost);
  XSetErrorHandler(OnXError);
  SDL_ShowWindow(g_window);  // returns once the window is mapped
  if (!startup_id.empty()) X11SendStartupComplete(g_x11.display, g_x11.window, startup_id);
  KitLog("presenting with",
         g_x11.converted ? "XPutImage of a converted image" : "XPutImage of the draw screen");
  KitLog("scaled by", ("Xft.dpi's whole scale, " + std::to_string(g_scale)).c_str());
  return {};
}

void X11CloseWindow() {
  XSetIOErrorHandler(nullptr);
  XSetErrorHandler(nullptr);
  CloseAll();
}

void X11PumpEvents(int wake_fd) {
  bool close_requested = SdlPumpNeeded() && HandlePendingEvents();
  // Hidden, the window needs no frame: the wait returns for the events that show it again, a
  // close request (from a task bar, say) or a quit signal. The pacer, finding its deadline past,
  // starts its schedule again from the next frame.
  while (WindowHidden() && !close_requested && WaitForServer(wake_fd)) {
    close_requested = HandlePendingEvents();
  }
}

void X11Present(const DrawScreen& screen) {
  X11PutScreen(g_x11, screen);
  g_sdl_pump_due = true;
}
