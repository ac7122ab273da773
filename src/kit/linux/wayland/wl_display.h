// The Wayland connection (wl_display.cpp): the compositor's globals read from its registry, the
// waits of start-up within a bound, and the line that says why the connection ended.
#pragma once

#include <cstdint>
#include <string>

#include "kit/platform.h"

struct wl_compositor;
struct wl_display;
struct wl_registry;
struct wl_shm;
struct xdg_wm_base;
struct zxdg_decoration_manager_v1;

struct WlDisplay {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* wm_base = nullptr;
  zxdg_decoration_manager_v1* decoration_manager = nullptr;  // null: it draws no title bars
  std::string name;  // the compositor's socket, as the lines that name it say it
};

// Connects to the compositor libwayland finds (named `name` in messages) and binds the globals the
// window needs, handing seats, outputs and the session's globals to their pieces as they come;
// gives up at `deadline_ns`. What it made is left for WlDisconnect, whatever the outcome.
StartError WlConnect(WlDisplay& wl, const std::string& name, int64_t deadline_ns);
// Releases the globals it bound, the seat's and the outputs', and closes the connection. The
// session's and the scale's globals go with the window's surface (WlReleaseSession,
// WlReleaseScale), before it.
void WlDisconnect(WlDisplay& wl);
// Reads and handles what the compositor sends until `done` holds (a listener sets it), the
// deadline passes or the connection fails; true once `done`.
bool WlDispatchUntil(wl_display* display, const bool& done, int64_t deadline_ns);
// wl_display_roundtrip, but giving up at the deadline.
bool WlRoundtrip(wl_display* display, int64_t deadline_ns);
// Why the connection ended, as one line: the compositor's protocol error where it sent one.
std::string WlLossReason(const WlDisplay& wl);
