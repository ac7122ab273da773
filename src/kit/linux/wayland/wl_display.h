// The Wayland connection (wl_display.cpp): every global the kit binds from the compositor's
// registry, the waits of start-up within a bound, and the line that says why the connection ended.
#pragma once

#include <cstdint>
#include <string>

#include "kit/linux/wayland/wl_outputs.h"
#include "kit/linux/wayland/wl_seat.h"
#include "kit/platform.h"

struct wl_compositor;
struct wl_display;
struct wl_registry;
struct wl_shm;
struct wp_fractional_scale_manager_v1;
struct wp_viewporter;
struct xdg_activation_v1;
struct xdg_wm_base;
struct zwp_idle_inhibit_manager_v1;
struct zxdg_decoration_manager_v1;
struct zxdg_output_manager_v1;

// The connection and every global bound from it, listed as WlConnect's registry listener tests for
// them; WlDisconnect releases them from the end of the list. Listeners keep the seat's and the
// outputs' address: it stays where it is until WlDisconnect. An optional global is null where the
// compositor does not offer it.
struct WlDisplay {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* wm_base = nullptr;
  zxdg_decoration_manager_v1* decoration_manager = nullptr;  // null: it draws no title bars
  WlSeat seat;                                       // the first seat, its keyboard, pointer
  zxdg_output_manager_v1* output_manager = nullptr;  // the outputs' logical sizes
  WlOutputs outputs;
  wp_fractional_scale_manager_v1* fractional_scale_manager = nullptr;
  wp_viewporter* viewporter = nullptr;
  zwp_idle_inhibit_manager_v1* idle_inhibit_manager = nullptr;
  xdg_activation_v1* activation = nullptr;
  std::string name;  // the compositor's socket, as the lines that name it say it
};

// Connects to the compositor libwayland finds (named `name` in messages) and binds the globals the
// window needs as they come, handing the seat and the outputs to their pieces; gives up at
// `deadline_ns`. What it made is left for WlDisconnect, whatever the outcome.
StartError WlConnect(WlDisplay& wl, const std::string& name, int64_t deadline_ns);
// Releases every global WlConnect bound, in the reverse of its order (the seat's keyboard and
// pointer, and each output's description, before their own global), and closes the connection.
// What the window made from them goes before, with its surface (WlReleaseSession, WlReleaseScale).
void WlDisconnect(WlDisplay& wl);
// Reads and handles what the compositor sends until `done` holds (a listener sets it), the
// deadline passes or the connection fails; true once `done`.
bool WlDispatchUntil(wl_display* display, const bool& done, int64_t deadline_ns);
// wl_display_roundtrip, but giving up at the deadline.
bool WlRoundtrip(wl_display* display, int64_t deadline_ns);
// Why the connection ended, as one line: the compositor's protocol error where it sent one.
std::string WlLossReason(const WlDisplay& wl);
