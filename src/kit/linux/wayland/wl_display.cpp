// The Wayland connection: every global the kit uses bound here from the registry and released here
// in reverse (the seat handed to wl_seat.cpp and outputs to wl_outputs.cpp as they come; the idle
// inhibitor and activation used by wl_session.cpp, the fractional scale and the viewporter by
// wl_scale.cpp), start-up's waits within a bound, libwayland's own messages sent to the kit's log,
// and the one line that says why the connection ended.
//
// Needs: libwayland-client and a compositor offering wl_compositor, wl_shm and xdg_wm_base.
// Cannot: follow globals that go away while it runs (a seat or an output unplugged keeps its
// object until the window closes; the compositor sends it no more events).
#include "kit/linux/wayland/wl_display.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "kit/linux/wayland/wl_library.h"

namespace {

constexpr uint32_t kWmBaseVersion = 4;  // the toplevel's configure_bounds
constexpr uint32_t kSeatVersion = 4;
constexpr uint32_t kCompositorVersion = 4;  // damage in buffer pixels
constexpr uint32_t kOutputVersion = 3;      // its scale, and release

void OnPing(void* /*data*/, xdg_wm_base* wm_base, uint32_t serial) {
  xdg_wm_base_pong(wm_base, serial);
}

constexpr xdg_wm_base_listener kWmBaseListener = [] {
  xdg_wm_base_listener listener{};
  listener.ping = OnPing;
  return listener;
}();

template <typename Object>
Object* Bind(wl_registry* registry, uint32_t name, const wl_interface& interface,
             uint32_t version) {
  return static_cast<Object*>(wl_registry_bind(registry, name, &interface, version));
}

// Binds each global the kit uses, once (a second seat is bound and released by WlAddSeat),
// tested in the order WlDisplay lists them; WlDisconnect undoes the list from its end.
void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
  WlDisplay& wl = *static_cast<WlDisplay*>(data);
  const std::string which = interface;
  if (which == wl_compositor_interface.name && wl.compositor == nullptr) {
    wl.compositor = Bind<wl_compositor>(registry, name, wl_compositor_interface,
                                        std::min(version, kCompositorVersion));
  } else if (which == wl_shm_interface.name && wl.shm == nullptr) {
    wl.shm = Bind<wl_shm>(registry, name, wl_shm_interface, 1);
  } else if (which == xdg_wm_base_interface.name && wl.wm_base == nullptr) {
    wl.wm_base =
        Bind<xdg_wm_base>(registry, name, xdg_wm_base_interface, std::min(version, kWmBaseVersion));
    xdg_wm_base_add_listener(wl.wm_base, &kWmBaseListener, nullptr);
  } else if (which == zxdg_decoration_manager_v1_interface.name &&
             wl.decoration_manager == nullptr) {
    wl.decoration_manager =
        Bind<zxdg_decoration_manager_v1>(registry, name, zxdg_decoration_manager_v1_interface, 1);
  } else if (which == wl_seat_interface.name) {
    WlAddSeat(wl.seat,
              Bind<wl_seat>(registry, name, wl_seat_interface, std::min(version, kSeatVersion)));
  } else if (which == zxdg_output_manager_v1_interface.name && wl.output_manager == nullptr) {
    wl.output_manager =
        Bind<zxdg_output_manager_v1>(registry, name, zxdg_output_manager_v1_interface, 1);
    WlDescribeOutputs(wl.outputs, wl.output_manager);
  } else if (which == wl_output_interface.name) {
    WlAddOutput(
        wl.outputs,
        Bind<wl_output>(registry, name, wl_output_interface, std::min(version, kOutputVersion)),
        wl.output_manager);
  } else if (which == wp_fractional_scale_manager_v1_interface.name &&
             wl.fractional_scale_manager == nullptr) {
    wl.fractional_scale_manager = Bind<wp_fractional_scale_manager_v1>(
        registry, name, wp_fractional_scale_manager_v1_interface, 1);
  } else if (which == wp_viewporter_interface.name && wl.viewporter == nullptr) {
    wl.viewporter = Bind<wp_viewporter>(registry, name, wp_viewporter_interface, 1);
  } else if (which == zwp_idle_inhibit_manager_v1_interface.name &&
             wl.idle_inhibit_manager == nullptr) {
    wl.idle_inhibit_manager =
        Bind<zwp_idle_inhibit_manager_v1>(registry, name, zwp_idle_inhibit_manager_v1_interface, 1);
  } else if (which == xdg_activation_v1_interface.name && wl.activation == nullptr) {
    wl.activation = Bind<xdg_activation_v1>(registry, name, xdg_activation_v1_interface, 1);
  }
}

void OnGlobalRemove(void* /*data*/, wl_registry* /*registry*/, uint32_t /*name*/) {}

constexpr wl_registry_listener kRegistryListener = [] {
  wl_registry_listener listener{};
  listener.global = OnGlobal;
  listener.global_remove = OnGlobalRemove;
  return listener;
}();

void OnSyncDone(void* data, wl_callback* callback, uint32_t /*time*/) {
  *static_cast<bool*>(data) = true;
  wl_callback_destroy(callback);
}

constexpr wl_callback_listener kSyncListener = [] {
  wl_callback_listener listener{};
  listener.done = OnSyncDone;
  return listener;
}();

// libwayland's own messages (a protocol error, say) go to the kit's log, so that a failed start
// still prints only the kit's one line.
void LogFromLibwayland(const char* format, va_list arguments) {
  KitLogFormatted("libwayland", format, arguments);
}

const char* MissingGlobal(const WlDisplay& wl) {
  if (wl.compositor == nullptr) return "the Wayland compositor offers no wl_compositor";
  if (wl.shm == nullptr) return "the Wayland compositor offers no wl_shm";
  if (wl.wm_base == nullptr) return "the Wayland compositor offers no xdg_wm_base";
  return nullptr;
}

}  // namespace

StartError WlConnect(WlDisplay& wl, const std::string& name, int64_t deadline_ns) {
  wl_log_set_handler_client(LogFromLibwayland);
  wl.name = name;
  wl.display = wl_display_connect(nullptr);
  if (wl.display == nullptr) {
    return StartFailure(kCannotOpen, "no Wayland compositor answered at " + name);
  }
  wl.registry = wl_display_get_registry(wl.display);
  wl_registry_add_listener(wl.registry, &kRegistryListener, &wl);
  if (!WlRoundtrip(wl.display, deadline_ns)) {
    return StartFailure(kCannotOpen, "the Wayland compositor did not answer");
  }
  if (const char* missing = MissingGlobal(wl)) return StartFailure(kCannotOpen, missing);
  return {};
}

// OnGlobal's list, undone from its end: the globals do not depend on one another, so the list's
// order stands for the registry's; what the seat and the outputs made goes before them.
void WlDisconnect(WlDisplay& wl) {
  if (wl.activation != nullptr) xdg_activation_v1_destroy(wl.activation);
  if (wl.idle_inhibit_manager != nullptr) {
    zwp_idle_inhibit_manager_v1_destroy(wl.idle_inhibit_manager);
  }
  if (wl.viewporter != nullptr) wp_viewporter_destroy(wl.viewporter);
  if (wl.fractional_scale_manager != nullptr) {
    wp_fractional_scale_manager_v1_destroy(wl.fractional_scale_manager);
  }
  WlReleaseOutputs(wl.outputs);
  if (wl.output_manager != nullptr) zxdg_output_manager_v1_destroy(wl.output_manager);
  WlReleaseSeat(wl.seat);
  if (wl.decoration_manager != nullptr) zxdg_decoration_manager_v1_destroy(wl.decoration_manager);
  if (wl.wm_base != nullptr) xdg_wm_base_destroy(wl.wm_base);
  if (wl.shm != nullptr) wl_shm_destroy(wl.shm);
  if (wl.compositor != nullptr) wl_compositor_destroy(wl.compositor);
  if (wl.registry != nullptr) wl_registry_destroy(wl.registry);
  if (wl.display != nullptr) {
    wl_display_flush(wl.display);
    wl_display_disconnect(wl.display);
  }
  wl = WlDisplay{};
}

bool WlDispatchUntil(wl_display* display, const bool& done, int64_t deadline_ns) {
  const int fd = wl_display_get_fd(display);
  for (;;) {
    // Listeners set `done` while events are dispatched.
    while (wl_display_prepare_read(display) != 0) {
      if (wl_display_dispatch_pending(display) < 0) return false;
    }
    if (done) {
      wl_display_cancel_read(display);
      return true;
    }
    wl_display_flush(display);
    const int64_t left_ns = deadline_ns - PlatformNowNs();
    if (left_ns <= 0) {
      wl_display_cancel_read(display);
      return false;
    }
    pollfd readable = {fd, POLLIN, 0};
    if (poll(&readable, 1, static_cast<int>(left_ns / kNsPerMs) + 1) <= 0) {
      wl_display_cancel_read(display);
      continue;
    }
    if (wl_display_read_events(display) < 0) return false;
    if (wl_display_dispatch_pending(display) < 0) return false;
  }
}

bool WlRoundtrip(wl_display* display, int64_t deadline_ns) {
  bool done = false;
  wl_callback* callback = wl_display_sync(display);
  wl_callback_add_listener(callback, &kSyncListener, &done);
  if (WlDispatchUntil(display, done, deadline_ns)) return true;
  if (!done) wl_callback_destroy(callback);
  return false;
}

std::string WlLossReason(const WlDisplay& wl) {
  const wl_interface* interface = nullptr;
  uint32_t id = 0;
  const uint32_t code = wl_display_get_protocol_error(wl.display, &interface, &id);
  if (interface != nullptr) {
    return "the Wayland compositor at " + wl.name + " ended the connection: error " +
           std::to_string(code) + " on " + interface->name + "@" + std::to_string(id);
  }
  const int error = wl_display_get_error(wl.display);
  return "lost the connection to the Wayland compositor at " + wl.name + ": " +
         std::strerror(error != 0 ? error : errno);
}
