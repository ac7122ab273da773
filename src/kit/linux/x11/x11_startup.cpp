// Startup notification on X11, as the freedesktop startup-notification protocol has it: a launcher
// that starts the program from a desktop entry with StartupNotify=true hands it DESKTOP_STARTUP_ID
// (read and taken out of the environment by platform_linux.cpp) and shows a busy cursor until the
// program says "remove" with that ID. SDL 2.26 does none of this.
//
// Needs: an X window on the screen whose root the launcher listens on. Cannot: tell the launcher
// anything else (a launch that failed ends with the process, which launchers notice by their
// timeout), nor notify on Wayland, where XDG_ACTIVATION_TOKEN does this job for the Wayland window.
#include "kit/linux/x11/x11_startup.h"

#include <algorithm>
#include <cstring>

#include "kit/linux/x11/x11_library.h"

namespace {

// Each client message carries 20 bytes of the text; the first goes as _NET_STARTUP_INFO_BEGIN.
constexpr size_t kBytesPerMessage = 20;

// The protocol's message "remove: ID=<id>", with the space, quote and backslash in the ID escaped
// by a backslash, and its terminating nul, which the receiver waits for.
std::string RemoveMessage(const std::string& startup_id) {
  std::string text = "remove: ID=";
  for (char c : startup_id) {
    if (c == ' ' || c == '"' || c == '\\') text += '\\';
    text += c;
  }
  text += '\0';
  return text;
}

Window RootOf(Display* display, Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) != 0 ? attributes.root
                                                                 : DefaultRootWindow(display);
}

}  // namespace

void X11SetStartupId(Display* display, Window window, const std::string& startup_id) {
  XChangeProperty(display, window, XInternAtom(display, "_NET_STARTUP_ID", False),
                  XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(startup_id.data()),
                  static_cast<int>(startup_id.size()));
}

void X11SendStartupComplete(Display* display, Window window, const std::string& startup_id) {
  const Window root = RootOf(display, window);
  // The protocol names each message by a window of its sender's own, made for it and destroyed
  // once it is sent.
  const Window sender = XCreateSimpleWindow(display, root, -100, -100, 1, 1, 0, 0, 0);
  const Atom begin = XInternAtom(display, "_NET_STARTUP_INFO_BEGIN", False);
  const Atom more = XInternAtom(display, "_NET_STARTUP_INFO", False);
  const std::string text = RemoveMessage(startup_id);
  for (size_t sent = 0; sent < text.size(); sent += kBytesPerMessage) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = sender;
    event.xclient.message_type = sent == 0 ? begin : more;
    event.xclient.format = 8;
    std::memcpy(event.xclient.data.b, text.data() + sent,
                std::min(kBytesPerMessage, text.size() - sent));
    XSendEvent(display, root, False, PropertyChangeMask, &event);
  }
  XDestroyWindow(display, sender);
  XFlush(display);
}
