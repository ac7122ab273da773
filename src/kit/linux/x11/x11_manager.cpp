// What the X11 window tells the window manager before it is mapped, as the ICCCM and EWMH ask of
// an application's window: its class (the desktop entry's StartupWMClass, so that docks group the
// window with its launcher), the process and host it runs on, its type, its fixed size and place,
// and the protocols it takes part in; then the window manager's messages: a close request
// reported, a ping returned at once, so the window is never shown as not responding.
//
// Needs: Xlib. Cannot: take focus by itself (WM_TAKE_FOCUS is not offered: the window manager
// gives the focus), nor be resized by the user: its size is the picture's at its scale.
#include "kit/linux/x11/x11_manager.h"

#include <unistd.h>

#include <array>

#include "kit/linux/x11/x11_library.h"

namespace {

// WM_CLASS: the instance name and the class, the latter what corvantis.desktop's StartupWMClass
// says.
constexpr char kInstanceName[] = "corvantis";
constexpr char kClassName[] = "Corvantis";

Atom AtomNamed(Display* display, const char* name) { return XInternAtom(display, name, False); }

void SetAtoms(Display* display, Window window, const char* property, const Atom* atoms, int count) {
  XChangeProperty(display, window, AtomNamed(display, property), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(atoms), count);
}

void SetCardinal(Display* display, Window window, const char* property, long value) {
  XChangeProperty(display, window, AtomNamed(display, property), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&value), 1);
}

// The ping goes back to the root window, its window field the root, for the window manager to see
// that the program's events are being handled. The window is on the default screen.
void AnswerPing(const XClientMessageEvent& ping) {
  const Window root = DefaultRootWindow(ping.display);
  XEvent answer{};
  answer.xclient = ping;
  answer.xclient.window = root;
  XSendEvent(ping.display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &answer);
  XFlush(ping.display);
}

}  // namespace

void X11FixPlacement(Display* display, Window window, const X11Placement& placement) {
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) return;
  hints->flags = USPosition | PMinSize | PMaxSize;
  hints->x = placement.x;
  hints->y = placement.y;
  hints->min_width = hints->max_width = placement.size.width;
  hints->min_height = hints->max_height = placement.size.height;
  XSetWMNormalHints(display, window, hints);
  XFree(hints);
}

void X11DescribeToManager(Display* display, Window window, const X11Placement& placement,
                          bool fullscreen) {
  XClassHint class_hint{};
  class_hint.res_name = const_cast<char*>(kInstanceName);  // Xlib only reads them
  class_hint.res_class = const_cast<char*>(kClassName);
  XWMHints wm_hints{};
  wm_hints.flags = InputHint | StateHint;
  wm_hints.input = True;
  wm_hints.initial_state = NormalState;
  // With no name given, this sets WM_CLIENT_MACHINE to the host's name, besides the hints.
  XSetWMProperties(display, window, nullptr, nullptr, nullptr, 0, nullptr, &wm_hints, &class_hint);
  if (!fullscreen) X11FixPlacement(display, window, placement);
  SetCardinal(display, window, "_NET_WM_PID", static_cast<long>(getpid()));
  std::array<Atom, 2> protocols = {AtomNamed(display, "WM_DELETE_WINDOW"),
                                   AtomNamed(display, "_NET_WM_PING")};
  XSetWMProtocols(display, window, protocols.data(), static_cast<int>(protocols.size()));
  const Atom normal = AtomNamed(display, "_NET_WM_WINDOW_TYPE_NORMAL");
  SetAtoms(display, window, "_NET_WM_WINDOW_TYPE", &normal, 1);
  if (fullscreen) {
    // Only a fullscreen window asks the compositor to stand aside: KWin stops compositing the
    // whole desktop for a window that asks it.
    const Atom state = AtomNamed(display, "_NET_WM_STATE_FULLSCREEN");
    SetAtoms(display, window, "_NET_WM_STATE", &state, 1);
    SetCardinal(display, window, "_NET_WM_BYPASS_COMPOSITOR", 1);
  }
}

bool X11HandleManagerMessage(const XClientMessageEvent& message) {
  Display* display = message.display;
  if (message.message_type != AtomNamed(display, "WM_PROTOCOLS") || message.format != 32) {
    return false;
  }
  const auto protocol = static_cast<Atom>(message.data.l[0]);
  if (protocol == AtomNamed(display, "_NET_WM_PING")) AnswerPing(message);
  return protocol == AtomNamed(display, "WM_DELETE_WINDOW");
}
