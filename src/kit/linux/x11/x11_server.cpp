// The connection to the X server, made within a bound, and what its default screen is (with the
// desktop's Xft.dpi, for the window's scale): XOpenDisplay waits for ever on a
// server that takes the connection and never answers (a stopped one, say).
//
// Needs: Xlib and one thread for the connection, left behind if the server never answers (the
// failed start-up ends the process). Cannot: bound the requests made on the connection later; a
// server that answered at connection is taken to answer those too.
#include "kit/linux/x11/x11_server.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "kit/linux/x11/x11_library.h"
#include "kit/linux/x11/x11_scale.h"

namespace {

// Shared with the connecting thread, which may outlive the wait.
struct Answer {
  std::mutex mutex;
  std::condition_variable arrived;
  bool done = false;
  Display* display = nullptr;
};

}  // namespace

StartError X11AskServer(const char* display_name, int64_t timeout_ns, X11Screen& screen) {
  if (display_name == nullptr) return StartFailure(kCannotOpen, "no display (DISPLAY is not set)");
  const std::string name = display_name;
  auto answer = std::make_shared<Answer>();
  std::thread([answer, name] {
    Display* display = XOpenDisplay(name.c_str());
    const std::lock_guard<std::mutex> lock(answer->mutex);
    answer->display = display;
    answer->done = true;
    answer->arrived.notify_one();
  }).detach();
  std::unique_lock<std::mutex> lock(answer->mutex);
  if (!answer->arrived.wait_for(lock, std::chrono::nanoseconds(timeout_ns),
                                [&answer] { return answer->done; })) {
    return StartFailure(kCannotOpen, "the X server at DISPLAY=" + name + " did not answer within " +
                                         std::to_string(timeout_ns / kNsPerSecond) + " s");
  }
  Display* display = answer->display;
  if (display == nullptr) {
    return X11NoDisplayAnswered(name);
  }
  const int number = DefaultScreen(display);
  screen.depth = DefaultDepth(display, number);
  screen.visual = XVisualIDFromVisual(DefaultVisual(display, number));
  screen.dpi = X11DpiAtConnection(display);
  screen.display = display;
  return {};
}

StartError X11NoDisplayAnswered(const std::string& display_name) {
  return StartFailure(kCannotOpen, "no display answered at DISPLAY=" + display_name);
}
