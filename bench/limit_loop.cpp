// The limit loop: the least a program can do to be paced at 60 Hz and still hear its display
// server. Each frame it sleeps to an absolute deadline and reads its display connection once
// without waiting; it opens no window and draws nothing. bench/run.sh measures corvantis's pump
// against it: its system calls a frame (two) and its CPU are what a 60 Hz loop cannot go below.
//
// Usage: limit_loop x11|wayland. Connects to DISPLAY or WAYLAND_DISPLAY; runs until a signal ends
// it.
#include <X11/Xlib.h>
#include <sys/socket.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pacing.h"

namespace {

[[noreturn]] void RunFrames(int connection) {
  char bytes[4096];
  int64_t deadline = NowNs();
  for (;;) {
    // Whatever came is dropped: with no window and no request, a server sends nothing.
    if (recv(connection, bytes, sizeof bytes, MSG_DONTWAIT) == 0) {
      std::fprintf(stderr, "limit_loop: the display server hung up\n");
      std::_Exit(1);
    }
    deadline += kFrameNs;
    SleepUntilNs(deadline);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool wayland = argc == 2 && std::strcmp(argv[1], "wayland") == 0;
  if (argc != 2 || (!wayland && std::strcmp(argv[1], "x11") != 0)) {
    std::fprintf(stderr, "usage: limit_loop x11|wayland\n");
    return 2;
  }
  if (wayland) {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
      std::fprintf(stderr, "limit_loop: no Wayland display\n");
      return 1;
    }
    RunFrames(wl_display_get_fd(display));
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "limit_loop: no X display\n");
    return 1;
  }
  RunFrames(ConnectionNumber(display));
}
