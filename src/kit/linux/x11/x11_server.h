// The connection to the X server, made within a bound, and what its screen is (x11_server.cpp).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>

#include "kit/linux/scale_layout.h"
#include "kit/platform.h"

struct X11Screen {
  Display* display = nullptr;  // the connection, the caller's to close
  int depth = 0;               // the default visual's depth
  VisualID visual = 0;         // the default visual
  double dpi = 0;              // Xft.dpi; 0 where it is not set
};

// Connects to the X server `display_name` names (null: DISPLAY is not set) and reads its default
// screen and the desktop's Xft.dpi, giving up after `timeout_ns`: a server that takes the
// connection and never answers must not hold start-up for ever. The connection stays open in
// `screen.display`.
StartError X11AskServer(const char* display_name, int64_t timeout_ns, X11Screen& screen);
// The failure of a server that refused the connection.
StartError X11NoDisplayAnswered(const std::string& display_name);
