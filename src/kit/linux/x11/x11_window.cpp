// The X11 side of the Linux platform: one window made with Xlib on the X server, on the visual its
// picture is put in with (x11_present.cpp), as it is or converted to that visual, at the desktop's
// whole-number scale (x11_scale.cpp) and resized when Xft.dpi changes; what it tells the window
// manager (x11_manager.cpp), its icon (x11_icon.cpp), its title (x11_title.cpp), its startup
// notification (x11_startup.cpp), and the screen saver kept off while it is shown (x11_saver.cpp).
//
// Start-up waits for the window to be shown, within the same bound as the server's first answer:
// a window manager that is just starting can lose the first map request, so it is asked again,
// and one that never maps the window ends start-up with a line saying so. Before the first frame
// the kit asks the server only what that frame needs (the atoms, the window and the presenter's
// checks, the map); the key names, detectable auto-repeat, the screen saver and the focus are
// asked just after it, and a key event that comes first reads the key names itself. A steady frame
// reads the connection once without blocking; while the window is hidden (unmapped, minimised, on
// another desktop) the pump blocks until the X server or a quit signal has something for it, so
// no frame runs. Closing waits on the server only briefly: one that does not answer (stopped, say)
// has its connection dropped instead, and frees the window itself once it runs again.
//
// Needs: Xlib and an X server of any depth, asked first within a bound (x11_server.cpp).
// Cannot: run without an X server, nor on a screen other than the display's default one. The
// window is shown only once its picture can be put in it, so a kit that cannot show its picture
// fails at start-up instead of running unseen.
#include "kit/linux/x11/x11_window.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <string>

#include "kit/linux/cp932_utf8.h"
#include "kit/linux/x11/x11_icon.h"
#include "kit/linux/x11/x11_keys.h"
#include "kit/linux/x11/x11_library.h"
#include "kit/linux/x11/x11_manager.h"
#include "kit/linux/x11/x11_present.h"
#include "kit/linux/x11/x11_saver.h"
#include "kit/linux/x11/x11_scale.h"
#include "kit/linux/x11/x11_server.h"
#include "kit/linux/x11/x11_startup.h"
#include "kit/linux/x11/x11_title.h"

namespace {

// What the window hears of: its keys and focus, its exposures, size and mapping, and its
// properties (the window manager's _NET_WM_STATE, and the answer closing waits for).
constexpr long kWindowEvents = KeyPressMask | KeyReleaseMask | FocusChangeMask | ExposureMask |
                               StructureNotifyMask | PropertyChangeMask;
// A window manager that has not mapped the window this long after it was asked is asked again.
constexpr int64_t kMapAgainNs = kNsPerSecond;
// How long closing waits for the server to answer before dropping the connection: within the
// 100 ms a session gives a program it asks to end.
constexpr int64_t kCloseAnswerNs = 50 * kNsPerMs;
// The core protocol's SetInputFocus request (X_SetInputFocus), as X errors name it.
constexpr unsigned char kSetInputFocusRequest = 42;

Display* g_display = nullptr;
Window g_window = 0;
Colormap g_colormap = None;  // the window's own, where it has one
X11Presenter g_x11;
std::string g_display_name;  // for the line that says the server was lost
PixelSize g_picture;         // the draw screen's size
int g_scale = 1;             // the window's size is the picture's times this
PixelSize g_window_size;     // as the last ConfigureNotify gave it
bool g_mapped = false;
bool g_state_hidden = false;       // _NET_WM_STATE_HIDDEN: minimised by the window manager
bool g_shown = false;              // mapped and not hidden, as last reported
bool g_saver_suspendable = false;  // known once the first frame is in the window
bool g_first_frame_put = false;    // and what the first frame does not wait for asked
bool g_close_requested = false;    // by the window manager, while opening or since
bool g_events_may_hide = true;  // Xlib may have read events where a look at the socket misses them
// A connection dropped because the server did not answer at closing: kept, so its memory stays
// reachable, and never touched again.
Display* g_abandoned = nullptr;

// Shared with a quit signal's handler: the connection's socket while the kit is in calls that may
// wait on the server, else -1; whether a quit came, and whether the handler cut the connection.
volatile sig_atomic_t g_busy_fd = -1;
volatile sig_atomic_t g_quit_came = 0;
volatile sig_atomic_t g_cut_for_quit = 0;

// The first X error of the start-up's requests, caught instead of ending the program.
int g_start_error = Success;

int CatchStartError(Display* /*display*/, XErrorEvent* event) {
  if (g_start_error == Success) g_start_error = event->error_code;
  return 0;
}

// Once the window is open, a lost server or an X error ends the process with one line, as Xlib's
// own handlers would, but the same line and status as on Wayland.
int OnConnectionLost(Display* /*display*/) {
  if (g_cut_for_quit != 0) KitOnQuitCut();
  KitOnDisplayLost("lost the connection to the X server at DISPLAY=" + g_display_name);
}

int OnXError(Display* display, XErrorEvent* event) {
  // The focus asked for just after the first frame finds the window hidden again (unmapped by a
  // user or a test in between): it is not a fault, and the window takes the focus no more.
  if (event->request_code == kSetInputFocusRequest && event->error_code == BadMatch) return 0;
  char text[128] = "";
  XGetErrorText(display, event->error_code, text, sizeof text);
  KitOnDisplayLost("the X server at DISPLAY=" + g_display_name + " reported an error: " + text +
                   " (request " + std::to_string(event->request_code) + ")");
}

// The visual `wanted` names on the default screen, else the screen's default visual: the one the
// screen shows right with or without a window manager.
XVisualInfo ChooseVisual(Display* display, VisualID wanted) {
  const int screen = DefaultScreen(display);
  XVisualInfo pattern{};
  pattern.screen = screen;
  pattern.visualid = wanted != 0 ? wanted : XVisualIDFromVisual(DefaultVisual(display, screen));
  int count = 0;
  XVisualInfo* found = XGetVisualInfo(display, VisualIDMask | VisualScreenMask, &pattern, &count);
  if (found == nullptr && wanted != 0) {
    KitLog("visual", "the screen has no visual of SDL_VIDEO_X11_WINDOW_VISUALID: its default");
    return ChooseVisual(display, 0);
  }
  XVisualInfo chosen{};
  if (found != nullptr) chosen = found[0];
  XFree(found);
  return chosen;
}

// The window's own colormap, or None for the screen's default one. A DirectColor visual's cells
// are all the window's to write (the presenter stores straight ramps in them); another visual than
// the default needs a colormap of its own to be a window at all.
Colormap MakeColormap(Display* display, const XVisualInfo& visual) {
  const int screen = DefaultScreen(display);
  if (visual.visual == DefaultVisual(display, screen) && visual.c_class != DirectColor) {
    return None;
  }
  return XCreateColormap(display, RootWindow(display, screen), visual.visual,
                         visual.c_class == DirectColor ? AllocAll : AllocNone);
}

// The window's place: centred on the screen at the picture's size at the scale, or the whole
// screen for a fullscreen window.
X11Placement PlacementAt(int scale, bool fullscreen) {
  const int screen = DefaultScreen(g_display);
  const PixelSize room = {DisplayWidth(g_display, screen), DisplayHeight(g_display, screen)};
  if (fullscreen) return {0, 0, room};
  const PixelSize size = {g_picture.width * scale, g_picture.height * scale};
  return {(room.width - size.width) / 2, (room.height - size.height) / 2, size};
}

StartError CreateWindow(const XVisualInfo& visual, const X11Placement& placement) {
  g_colormap = MakeColormap(g_display, visual);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = 0;  // until the presenter sets the visual's black
  attributes.border_pixel = 0;
  attributes.event_mask = kWindowEvents;
  attributes.colormap = g_colormap;
  const unsigned long mask =
      CWBackPixel | CWBorderPixel | CWEventMask | (g_colormap != None ? CWColormap : 0);
  g_window = XCreateWindow(g_display, DefaultRootWindow(g_display), placement.x, placement.y,
                           static_cast<unsigned>(placement.size.width),
                           static_cast<unsigned>(placement.size.height), 0, visual.depth,
                           InputOutput, visual.visual, mask, &attributes);
  XSync(g_display, False);
  if (g_start_error == Success) return {};
  char text[128] = "";
  XGetErrorText(g_display, g_start_error, text, sizeof text);
  return StartFailure(kCannotOpen, "the X server refused the window on visual " +
                                       std::to_string(visual.visualid) + ": " + text);
}

// The window as CreateWindow made it, for the presenter, which would otherwise ask the server.
XWindowAttributes MadeAttributes(const XVisualInfo& visual, PixelSize size) {
  XWindowAttributes made{};
  made.visual = visual.visual;
  made.depth = visual.depth;
  made.screen = ScreenOfDisplay(g_display, DefaultScreen(g_display));
  made.colormap = g_colormap != None ? g_colormap : DefaultColormapOfScreen(made.screen);
  made.width = size.width;
  made.height = size.height;
  made.root = DefaultRootWindow(g_display);
  return made;
}

// Every atom the window's pieces name, asked for in one round trip: Xlib keeps them, so that each
// piece's XInternAtom is answered without asking the server again.
void FetchAtoms() {
  const char* names[] = {"WM_PROTOCOLS",
                         "WM_DELETE_WINDOW",
                         "WM_LOCALE_NAME",
                         "COMPOUND_TEXT",
                         "UTF8_STRING",
                         "_NET_WM_NAME",
                         "_NET_WM_ICON",
                         "_NET_WM_PID",
                         "_NET_WM_PING",
                         "_NET_WM_WINDOW_TYPE",
                         "_NET_WM_WINDOW_TYPE_NORMAL",
                         "_NET_WM_STATE",
                         "_NET_WM_STATE_HIDDEN",
                         "_NET_WM_STATE_FULLSCREEN",
                         "_NET_WM_BYPASS_COMPOSITOR",
                         "_NET_STARTUP_ID",
                         "_NET_WORKAREA",
                         "_NET_CURRENT_DESKTOP",
                         "WM_S0"};
  Atom atoms[std::size(names)];
  XInternAtoms(g_display, const_cast<char**>(names), static_cast<int>(std::size(names)), False,
               atoms);
}

// What the window manager reads before the window is mapped.
void DescribeWindow(const KitSettings& settings, const X11Placement& placement,
                    const std::string& startup_id) {
  X11DescribeToManager(g_display, g_window, placement, !settings.windowed);
  X11SetTitle(g_display, g_window, Cp932ToUtf8(settings.title_cp932), settings.title_cp932);
  X11SetWindowIcon(g_display, g_window);
  if (!startup_id.empty()) X11SetStartupId(g_display, g_window, startup_id);
}

StartError OpenAll(const KitSettings& settings, const X11Request& request) {
  X11Screen screen;
  if (StartError why = X11AskServer(request.display_name, kAnswerTimeoutNs, screen); !why.empty()) {
    return why;
  }
  g_display = screen.display;
  g_display_name = request.display_name;
  XSetIOErrorHandler(OnConnectionLost);
  g_start_error = Success;
  XSetErrorHandler(CatchStartError);
  g_picture = {settings.width, settings.height};
  X11ForgetKeyNames();
  FetchAtoms();
  g_scale = X11ScaleOnScreen(g_display, screen.dpi, g_picture);
  const X11Placement placement = PlacementAt(g_scale, !settings.windowed);
  const XVisualInfo visual = ChooseVisual(g_display, request.visual_id);
  if (StartError why = CreateWindow(visual, placement); !why.empty()) return why;
  g_window_size = placement.size;
  if (StartError why = X11OpenPresenter(g_x11, g_display, g_window,
                                        MadeAttributes(visual, placement.size), g_picture);
      !why.empty()) {
    return why;
  }
  X11WatchResources(g_display);
  DescribeWindow(settings, placement, request.startup_id);
  return {};
}

// Frees what the server holds for the window, and the connection; a connection to a server that
// is gone, or that `answers` says does not answer, is dropped without a word to it.
void CloseAll(bool answers) {
  X11ClosePresenter(g_x11);
  if (g_display != nullptr && answers) {
    if (g_window != 0) XDestroyWindow(g_display, g_window);
    if (g_colormap != None) XFreeColormap(g_display, g_colormap);
    XCloseDisplay(g_display);
  } else if (g_display != nullptr) {
    close(ConnectionNumber(g_display));
    g_abandoned = g_display;
  }
  g_display = nullptr;
  g_window = 0;
  g_colormap = None;
  g_scale = 1;
  g_mapped = g_state_hidden = g_shown = g_close_requested = false;
  g_saver_suspendable = g_first_frame_put = false;
  g_events_may_hide = true;
  g_quit_came = 0;
  g_cut_for_quit = 0;
}

// Xft.dpi changed: the window takes its new scale's size, centred again on the screen as it
// opened, and shows the picture at it.
void FollowDpi() {
  const int scale = X11ScaleOnScreen(g_display, X11ReadDpi(g_display), g_picture);
  if (scale == g_scale) return;
  g_scale = scale;
  KitLog("scaled by", ("the new Xft.dpi's whole scale, " + std::to_string(scale)).c_str());
  const X11Placement placement = PlacementAt(scale, false);
  X11FixPlacement(g_display, g_window, placement);
  XMoveResizeWindow(g_display, g_window, placement.x, placement.y,
                    static_cast<unsigned>(placement.size.width),
                    static_cast<unsigned>(placement.size.height));
  KitOnRepaintNeeded();
}

// Whether the window manager's _NET_WM_STATE holds _NET_WM_STATE_HIDDEN (minimised).
bool StateSaysHidden() {
  const Atom hidden = XInternAtom(g_display, "_NET_WM_STATE_HIDDEN", False);
  constexpr long kMostStates = 64;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(g_display, g_window, XInternAtom(g_display, "_NET_WM_STATE", False), 0,
                         kMostStates, False, XA_ATOM, &type, &format, &count, &left,
                         &data) == Success &&
      type == XA_ATOM && format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    found = std::find(atoms, atoms + count, hidden) != atoms + count;
  }
  if (data != nullptr) XFree(data);
  return found;
}

// The window shown or hidden: the screen saver is kept off only while it is shown.
void NoteShown() {
  const bool shown = g_mapped && !g_state_hidden;
  if (shown == g_shown) return;
  g_shown = shown;
  if (g_saver_suspendable) X11SuspendSaver(g_display, shown);
  if (shown) KitOnRepaintNeeded();
}

void NoteSize(PixelSize size) {
  if (size == g_window_size) return;
  g_window_size = size;
  X11PlacePicture(g_x11, size);  // a new scale, or a window manager's maximising
  KitOnRepaintNeeded();
}

void HandleEvent(const XEvent& event) {
  switch (event.type) {
    case ClientMessage:
      if (X11HandleManagerMessage(event.xclient)) {
        g_close_requested = true;
        KitOnQuitRequest();
      }
      break;
    case Expose:
      if (event.xexpose.count == 0) KitOnRepaintNeeded();
      break;
    case ConfigureNotify:
      if (event.xconfigure.window == g_window) {
        NoteSize({event.xconfigure.width, event.xconfigure.height});
      }
      break;
    case MapNotify:
    case UnmapNotify:
      if (event.xany.window != g_window) break;
      g_mapped = event.type == MapNotify;
      NoteShown();
      break;
    case PropertyNotify:
      if (X11ResourcesChanged(event)) {
        FollowDpi();
      } else if (event.xproperty.window == g_window &&
                 event.xproperty.atom == XInternAtom(g_display, "_NET_WM_STATE", False)) {
        g_state_hidden = StateSaysHidden();
        NoteShown();
      }
      break;
    default:
      X11HandleKeyEvent(event);
      break;
  }
}

// Everything the X server has sent, read without blocking and handled in order. When Xlib holds
// nothing, the kernel is asked once whether the socket does: a steady frame's one system call
// (Xlib's own look reads the socket twice). Writing a frame or waiting for a reply may have read
// events off the socket into xcb's buffers, where neither look sees them: after either, Xlib's
// look comes first.
void HandlePendingEvents() {
  pollfd server = {ConnectionNumber(g_display), POLLIN, 0};
  if (!g_events_may_hide && XEventsQueued(g_display, QueuedAlready) == 0 &&
      poll(&server, 1, 0) == 0) {
    return;
  }
  g_events_may_hide = false;
  for (int queued = XEventsQueued(g_display, QueuedAfterReading); queued > 0;
       queued = XEventsQueued(g_display, QueuedAlready)) {
    XEvent event;
    XNextEvent(g_display, &event);
    HandleEvent(event);
    g_events_may_hide = true;  // its handling may have waited for a reply
  }
}

// Marks the calls that may wait on the server, for a quit signal to cut them short. False when a
// quit came already: the calls are not made, and the quit is reported after the pump.
bool EnterServerCalls() {
  g_busy_fd = ConnectionNumber(g_display);
  if (g_quit_came == 0) return true;
  g_busy_fd = -1;
  return false;
}

void LeaveServerCalls() { g_busy_fd = -1; }

// HandlePendingEvents, cut short by a quit signal. False when a quit came.
bool HandleEventsUnlessQuit() {
  if (!EnterServerCalls()) return false;
  HandlePendingEvents();
  LeaveServerCalls();
  return true;
}

// Blocks until the X connection has something to read or `wake_fd` is readable, at most
// `timeout_ms` (-1: no bound). False when woken by the latter or by a signal: a quit signal for
// the platform to report. Flushes first, and takes in what Xlib already read.
bool WaitForServer(int wake_fd, int timeout_ms) {
  if (!EnterServerCalls()) return false;
  const int queued = XEventsQueued(g_display, QueuedAfterFlush);
  LeaveServerCalls();
  if (queued > 0) return true;
  pollfd watched[] = {{ConnectionNumber(g_display), POLLIN, 0}, {wake_fd, POLLIN, 0}};
  if (poll(watched, 2, timeout_ms) < 0) return false;
  return watched[1].revents == 0;
}

int MsUntil(int64_t deadline_ns) {
  const int64_t left = std::max<int64_t>(deadline_ns - PlatformNowNs(), 0);
  return static_cast<int>((left + kNsPerMs - 1) / kNsPerMs);
}

// Whether a window manager manages the screen: it owns the WM_S<screen> selection (ICCCM 2.0).
bool ScreenManaged() {
  const std::string selection = "WM_S" + std::to_string(DefaultScreen(g_display));
  return XGetSelectionOwner(g_display, XInternAtom(g_display, selection.c_str(), False)) != None;
}

// Maps the window and waits until it is shown, asking again each kMapAgainNs: a window manager
// that was just starting may have lost the request. A close request meanwhile ends the wait too;
// the kit then ends at its first pump. Quit signals keep their default action until the window
// is open.
StartError ShowWindow() {
  const int64_t started = PlatformNowNs();
  const int64_t deadline = started + kAnswerTimeoutNs;
  int64_t next_ask = started;
  while (!g_mapped && !g_close_requested) {
    const int64_t now = PlatformNowNs();
    if (now >= deadline) {
      return StartFailure(kCannotOpen, "the window manager did not show the window within " +
                                           std::to_string(kAnswerTimeoutNs / kNsPerSecond) + " s");
    }
    if (now >= next_ask) {
      XMapWindow(g_display, g_window);
      next_ask = now + kMapAgainNs;
    }
    WaitForServer(-1, MsUntil(std::min(deadline, next_ask)));
    HandlePendingEvents();
  }
  return {};
}

// Without a window manager nobody gives the window the keyboard, and nothing tells it of the keys
// already held: it takes the focus itself, and its FocusIn reads them.
void TakeFocusUnmanaged() {
  if (g_mapped && !ScreenManaged()) {
    XSetInputFocus(g_display, g_window, RevertToPointerRoot, CurrentTime);
  }
}

// What the first frame does not wait for, asked just after it is in the window: the key names
// (unless a key event read them already), the presses alone of a held key, the screen saver kept
// off, and the keyboard taken where no window manager gives it.
void FinishStart() {
  g_first_frame_put = true;
  X11ReadKeyNamesOnce(g_display);
  X11DetectAutoRepeat(g_display);
  g_saver_suspendable = X11CanSuspendSaver(g_display);
  if (g_saver_suspendable && g_shown) X11SuspendSaver(g_display, true);
  TakeFocusUnmanaged();
  XFlush(g_display);  // the pump reads without flushing, and a still picture is not put again
}

// Whether the server answers within kCloseAnswerNs: a property appended with nothing changes
// nothing, and the server tells the window's PropertyChangeMask of it.
bool ServerAnswers() {
  if (g_display == nullptr || g_window == 0) return g_display != nullptr;
  const Atom probe = XInternAtom(g_display, "_NET_WM_PID", False);
  XChangeProperty(g_display, g_window, probe, XA_CARDINAL, 32, PropModeAppend, nullptr, 0);
  XFlush(g_display);
  const int64_t deadline = PlatformNowNs() + kCloseAnswerNs;
  while (true) {
    for (int queued = XEventsQueued(g_display, QueuedAfterReading); queued > 0;
         queued = XEventsQueued(g_display, QueuedAlready)) {
      XEvent event;
      XNextEvent(g_display, &event);
      if (event.type == PropertyNotify && event.xproperty.window == g_window &&
          event.xproperty.atom == probe) {
        return true;
      }
    }
    const int left_ms = MsUntil(deadline);
    if (left_ms == 0) return false;
    pollfd server = {ConnectionNumber(g_display), POLLIN, 0};
    if (poll(&server, 1, left_ms) < 0 && errno != EINTR) return false;
  }
}

}  // namespace

StartError X11OpenWindow(const KitSettings& settings, const X11Request& request) {
  StartError why = OpenAll(settings, request);
  if (why.empty()) {
    XSetErrorHandler(OnXError);
    why = ShowWindow();
  }
  if (!why.empty()) {
    // The handlers were set once the server answered; before, its connecting thread may still
    // hold the lock they take.
    if (g_display != nullptr) {
      XSetErrorHandler(nullptr);
      XSetIOErrorHandler(nullptr);
    }
    CloseAll(true);
    return why;
  }
  if (!request.startup_id.empty()) {
    X11SendStartupComplete(g_display, g_window, request.startup_id);
  }
  KitLog("presenting with",
         g_x11.converted ? "XPutImage of a converted image" : "XPutImage of the draw screen");
  KitLog("scaled by", ("Xft.dpi's whole scale, " + std::to_string(g_scale)).c_str());
  return {};
}

void X11CloseWindow() {
  const bool answers = ServerAnswers();
  XSetIOErrorHandler(nullptr);
  XSetErrorHandler(nullptr);
  CloseAll(answers);
}

void X11PumpEvents(int wake_fd) {
  if (!HandleEventsUnlessQuit()) return;
  // Hidden, the window needs no frame: the wait returns for the events that show it again, a
  // close request (from a task bar, say) or a quit signal. The pacer, finding its deadline past,
  // starts its schedule again from the next frame.
  while (!g_shown && !g_close_requested && WaitForServer(wake_fd, -1)) {
    if (!HandleEventsUnlessQuit()) return;
  }
}

void X11Present(const DrawScreen& screen) {
  if (!EnterServerCalls()) return;
  X11PutScreen(g_x11, screen);
  if (!g_first_frame_put) FinishStart();
  g_events_may_hide = true;
  LeaveServerCalls();
}

void X11CutConnectionForQuit() {
  g_quit_came = 1;
  const int fd = g_busy_fd;
  if (fd < 0) return;
  g_cut_for_quit = 1;
  // Xlib's next write to the cut socket must fail, not raise SIGPIPE and end the process by it.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
  shutdown(fd, SHUT_RDWR);
}
