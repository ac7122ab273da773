// The native Wayland window: the connection, its registry, the bounded waits of start-up, an xdg
// toplevel with its decorations, the size and scale it is shown at, and the pump, which waits
// without waking while the compositor shows the window nowhere. Frames are in wl_buffers.cpp,
// keys in wl_keyboard.cpp, the cursor in wl_pointer.cpp, outputs in wl_outputs.cpp.
//
// Needs: libwayland-client and a compositor offering wl_compositor, wl_shm and xdg_wm_base. Title
// bars come from the compositor through zxdg_decoration_manager_v1 or, where it offers none
// (GNOME), from libdecor, whose plugins are only loaded then. Cannot: draw through OpenGL (no
// libGL, libEGL or Mesa is ever loaded), nor show the draw screen other than whole: a window the
// compositor makes larger shows it at its top-left corner with black beyond, a smaller one its
// top-left part.
#include "kit/wl_window.h"

#include <libdecor.h>
#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>

#include "kit/cp932_utf8.h"
#include "kit/wl_buffers.h"
#include "kit/wl_keyboard.h"
#include "kit/wl_outputs.h"
#include "kit/wl_pointer.h"
#include "kit/wl_session.h"
#include "xdg-decoration-unstable-v1-client.h"
#include "xdg-shell-client.h"

namespace {

constexpr const char* kAppId = "corvantis";
constexpr uint32_t kWmBaseVersion = 1;
constexpr uint32_t kSeatVersion = 4;
constexpr uint32_t kCompositorVersion = 4;  // damage in buffer pixels
constexpr uint32_t kOutputVersion = 3;      // its scale, and release
// A frame callback is asked for at most this often: each costs a commit and the compositor's
// answer, so not every frame. One not answered for kUnseenAfterNs means the compositor shows
// the window nowhere (another workspace, minimised): the pump then waits for the compositor
// instead of waking.
constexpr int64_t kFrameCallbackPeriodNs = 100 * kNsPerMs;
constexpr int64_t kUnseenAfterNs = 250 * kNsPerMs;

struct Window {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* wm_base = nullptr;
  zxdg_decoration_manager_v1* decoration_manager = nullptr;
  wl_surface* surface = nullptr;
  xdg_surface* shell_surface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  zxdg_toplevel_decoration_v1* decoration = nullptr;
  libdecor* decor = nullptr;
  libdecor_frame* frame = nullptr;
  WlBuffers frames;
  std::string display_name;  // for the line that says the compositor was lost
  WlDesktopSettings desktop;
  uint32_t seat_name = 0;  // the first seat's global, bound again for its pointer
  uint32_t seat_version = 0;
  int width = 0;  // the window's size as the compositor configured it
  int height = 0;
  int asked_width = 0;  // what it asks for, and takes when the compositor leaves it the choice
  int asked_height = 0;
  int pending_width = 0;  // from the toplevel's configure, applied at the surface's
  int pending_height = 0;
  int scale = 1;  // the buffer scale set on the surface
  bool configured = false;
  bool mapped = false;                    // a frame has been attached
  wl_callback* frame_callback = nullptr;  // asked for at the last pump that had none
  int64_t frame_asked_ns = 0;
};

Window g_wl;

// --- the registry and the shell ------------------------------------------------------------------

void OnPing(void* /*data*/, xdg_wm_base* wm_base, uint32_t serial) {
  xdg_wm_base_pong(wm_base, serial);
}

constexpr xdg_wm_base_listener kWmBaseListener = {OnPing};

void OnGlobal(void* /*data*/, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
  const std::string which = interface;
  if (which == wl_compositor_interface.name && g_wl.compositor == nullptr) {
    g_wl.compositor = static_cast<wl_compositor*>(wl_registry_bind(
        registry, name, &wl_compositor_interface, std::min(version, kCompositorVersion)));
  } else if (which == wl_shm_interface.name && g_wl.shm == nullptr) {
    g_wl.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (which == xdg_wm_base_interface.name && g_wl.wm_base == nullptr) {
    g_wl.wm_base = static_cast<xdg_wm_base*>(
        wl_registry_bind(registry, name, &xdg_wm_base_interface, kWmBaseVersion));
    xdg_wm_base_add_listener(g_wl.wm_base, &kWmBaseListener, nullptr);
  } else if (which == zxdg_decoration_manager_v1_interface.name &&
             g_wl.decoration_manager == nullptr) {
    g_wl.decoration_manager = static_cast<zxdg_decoration_manager_v1*>(
        wl_registry_bind(registry, name, &zxdg_decoration_manager_v1_interface, 1));
  } else if (which == wl_seat_interface.name) {
    WlWatchSeat(static_cast<wl_seat*>(
        wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, kSeatVersion))));
    if (g_wl.seat_name == 0) {
      g_wl.seat_name = name;
      g_wl.seat_version = std::min(version, kSeatVersion);
    }
  } else if (which == wl_output_interface.name) {
    WlAddOutput(static_cast<wl_output*>(
        wl_registry_bind(registry, name, &wl_output_interface, std::min(version, kOutputVersion))));
  } else {
    WlBindSessionGlobal(registry, name, which);
  }
}

void OnGlobalRemove(void* /*data*/, wl_registry* /*registry*/, uint32_t /*name*/) {}

constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// The window's size from a configure: the compositor's, or the one asked for where it says 0.
void TakeSize(int width, int height) {
  width = width > 0 ? width : g_wl.asked_width;
  height = height > 0 ? height : g_wl.asked_height;
  if (width == g_wl.width && height == g_wl.height) return;
  g_wl.width = width;
  g_wl.height = height;
  KitOnExposed();  // the next present makes buffers of the new size
}

void OnSurfaceConfigure(void* /*data*/, xdg_surface* surface, uint32_t serial) {
  xdg_surface_ack_configure(surface, serial);
  TakeSize(g_wl.pending_width, g_wl.pending_height);
  g_wl.configured = true;
}

constexpr xdg_surface_listener kSurfaceListener = {OnSurfaceConfigure};

void OnToplevelConfigure(void* /*data*/, xdg_toplevel* /*toplevel*/, int32_t width, int32_t height,
                         wl_array* /*states*/) {
  g_wl.pending_width = width;
  g_wl.pending_height = height;
}

void OnToplevelClose(void* /*data*/, xdg_toplevel* /*toplevel*/) { KitOnQuitRequest(); }

// Bound at version 1: the later events are never sent.
constexpr xdg_toplevel_listener kToplevelListener = {OnToplevelConfigure, OnToplevelClose, nullptr,
                                                     nullptr};

// The surface moving between outputs may change the scale it is drawn at.
void OnSurfaceEnter(void* /*data*/, wl_surface* /*surface*/, wl_output* output) {
  WlEnteredOutput(output);
  KitOnExposed();
}

void OnSurfaceLeave(void* /*data*/, wl_surface* /*surface*/, wl_output* output) {
  WlLeftOutput(output);
  KitOnExposed();
}

constexpr wl_surface_listener kWlSurfaceListener = {OnSurfaceEnter, OnSurfaceLeave};

// --- libdecor, where the compositor draws no title bar -------------------------------------------

void OnDecorError(libdecor* /*context*/, libdecor_error /*error*/, const char* message) {
  KitLog("libdecor", message);
}

libdecor_interface g_decor_listener = {OnDecorError, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr,      nullptr, nullptr, nullptr, nullptr};

void OnFrameConfigure(libdecor_frame* frame, libdecor_configuration* configuration,
                      void* /*data*/) {
  int width = 0;
  int height = 0;
  if (!libdecor_configuration_get_content_size(configuration, frame, &width, &height)) {
    width = height = 0;
  }
  TakeSize(width, height);
  libdecor_state* state = libdecor_state_new(g_wl.width, g_wl.height);
  libdecor_frame_commit(frame, state, configuration);
  libdecor_state_free(state);
  // Redrawn title bars go with a commit of the window; before the first frame is attached, a
  // commit would be an empty one, which unmaps an xdg surface and asks for a new first configure.
  if (g_wl.mapped) wl_surface_commit(g_wl.surface);
  g_wl.configured = true;
}

void OnFrameClose(libdecor_frame* /*frame*/, void* /*data*/) { KitOnQuitRequest(); }

void OnFrameCommit(libdecor_frame* /*frame*/, void* /*data*/) { wl_surface_commit(g_wl.surface); }

void OnFrameDismissPopup(libdecor_frame* /*frame*/, const char* /*seat*/, void* /*data*/) {}

libdecor_frame_interface g_frame_listener = {
    OnFrameConfigure, OnFrameClose, OnFrameCommit, OnFrameDismissPopup,
    nullptr,          nullptr,      nullptr,       nullptr,
    nullptr,          nullptr,      nullptr,       nullptr,
    nullptr,          nullptr};

// --- waiting for the compositor, within a bound --------------------------------------------------

// Reads and handles what the compositor sends until `done` holds, the deadline passes or the
// connection fails.
bool DispatchUntil(const bool& done, int64_t deadline_ns) {
  const int fd = wl_display_get_fd(g_wl.display);
  for (;;) {
    // Listeners set `done` while events are dispatched.
    while (wl_display_prepare_read(g_wl.display) != 0) {
      if (wl_display_dispatch_pending(g_wl.display) < 0) return false;
    }
    if (done) {
      wl_display_cancel_read(g_wl.display);
      return true;
    }
    wl_display_flush(g_wl.display);
    const int64_t left_ns = deadline_ns - PlatformNowNs();
    if (left_ns <= 0) {
      wl_display_cancel_read(g_wl.display);
      return false;
    }
    pollfd readable = {fd, POLLIN, 0};
    if (poll(&readable, 1, static_cast<int>(left_ns / kNsPerMs) + 1) <= 0) {
      wl_display_cancel_read(g_wl.display);
      continue;
    }
    if (wl_display_read_events(g_wl.display) < 0) return false;
    if (wl_display_dispatch_pending(g_wl.display) < 0) return false;
  }
}

void OnSyncDone(void* data, wl_callback* callback, uint32_t /*time*/) {
  *static_cast<bool*>(data) = true;
  wl_callback_destroy(callback);
}

constexpr wl_callback_listener kSyncListener = {OnSyncDone};

// Like wl_display_roundtrip, but giving up at the deadline.
bool Roundtrip(int64_t deadline_ns) {
  bool done = false;
  wl_callback* callback = wl_display_sync(g_wl.display);
  wl_callback_add_listener(callback, &kSyncListener, &done);
  if (DispatchUntil(done, deadline_ns)) return true;
  if (!done) wl_callback_destroy(callback);
  return false;
}

void MakeShellToplevel(const KitSettings& settings, const std::string& title) {
  g_wl.shell_surface = xdg_wm_base_get_xdg_surface(g_wl.wm_base, g_wl.surface);
  xdg_surface_add_listener(g_wl.shell_surface, &kSurfaceListener, nullptr);
  g_wl.toplevel = xdg_surface_get_toplevel(g_wl.shell_surface);
  xdg_toplevel_add_listener(g_wl.toplevel, &kToplevelListener, nullptr);
  xdg_toplevel_set_title(g_wl.toplevel, title.c_str());
  xdg_toplevel_set_app_id(g_wl.toplevel, kAppId);
  xdg_toplevel_set_min_size(g_wl.toplevel, settings.width, settings.height);
  xdg_toplevel_set_max_size(g_wl.toplevel, settings.width, settings.height);
  if (!settings.windowed) xdg_toplevel_set_fullscreen(g_wl.toplevel, nullptr);
  g_wl.decoration =
      zxdg_decoration_manager_v1_get_toplevel_decoration(g_wl.decoration_manager, g_wl.toplevel);
  zxdg_toplevel_decoration_v1_set_mode(g_wl.decoration,
                                       ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
  wl_surface_commit(g_wl.surface);  // no buffer yet: asks for the first configure
}

bool MakeDecoratedFrame(const KitSettings& settings, const std::string& title) {
  g_wl.decor = libdecor_new(g_wl.display, &g_decor_listener);
  if (g_wl.decor == nullptr) return false;
  g_wl.frame = libdecor_decorate(g_wl.decor, g_wl.surface, &g_frame_listener, nullptr);
  if (g_wl.frame == nullptr) return false;
  libdecor_frame_set_title(g_wl.frame, title.c_str());
  libdecor_frame_set_app_id(g_wl.frame, kAppId);
  libdecor_frame_set_min_content_size(g_wl.frame, settings.width, settings.height);
  libdecor_frame_set_max_content_size(g_wl.frame, settings.width, settings.height);
  libdecor_frame_unset_capabilities(g_wl.frame, LIBDECOR_ACTION_RESIZE);
  if (!settings.windowed) libdecor_frame_set_fullscreen(g_wl.frame, nullptr);
  libdecor_frame_map(g_wl.frame);
  return true;
}

const char* MissingGlobal() {
  if (g_wl.compositor == nullptr) return "the Wayland compositor offers no wl_compositor";
  if (g_wl.shm == nullptr) return "the Wayland compositor offers no wl_shm";
  if (g_wl.wm_base == nullptr) return "the Wayland compositor offers no xdg_wm_base";
  return nullptr;
}

// Everything up to a configured window showing a black first frame; the reason if not.
StartError OpenAll(const KitSettings& settings) {
  const int64_t deadline = PlatformNowNs() + kAnswerTimeoutNs;
  g_wl.registry = wl_display_get_registry(g_wl.display);
  wl_registry_add_listener(g_wl.registry, &kRegistryListener, nullptr);
  if (!Roundtrip(deadline))
    return StartFailure(kCannotOpen, "the Wayland compositor did not answer");
  if (const char* missing = MissingGlobal()) return StartFailure(kCannotOpen, missing);
  g_wl.asked_width = settings.width;
  g_wl.asked_height = settings.height;
  g_wl.surface = wl_compositor_create_surface(g_wl.compositor);
  wl_surface_add_listener(g_wl.surface, &kWlSurfaceListener, nullptr);
  if (g_wl.seat_name != 0) {
    WlWatchPointer(static_cast<wl_seat*>(wl_registry_bind(g_wl.registry, g_wl.seat_name,
                                                          &wl_seat_interface, g_wl.seat_version)),
                   g_wl.compositor, g_wl.shm, g_wl.desktop.cursor);
  }
  const std::string title = Cp932ToUtf8(settings.title_cp932);
  if (g_wl.decoration_manager != nullptr) {
    MakeShellToplevel(settings, title);
  } else if (!MakeDecoratedFrame(settings, title)) {
    return StartFailure(kCannotOpen, "libdecor cannot decorate the window");
  }
  if (!DispatchUntil(g_wl.configured, deadline)) {
    return StartFailure(kCannotOpen, "the Wayland compositor never configured the window");
  }
  if (StartError why = WlMakeBuffers(g_wl.frames, g_wl.shm, g_wl.surface, g_wl.width, g_wl.height);
      !why.empty()) {
    return why;
  }
  WlShowBlackFrame(g_wl.frames);
  g_wl.mapped = true;
  WlAskSession(g_wl.surface, g_wl.desktop.activation_token);
  if (!Roundtrip(deadline)) {
    return StartFailure(kCannotOpen, "the Wayland compositor refused the window's first frame");
  }
  return {};
}

void DestroyAll() {
  if (g_wl.frame != nullptr) libdecor_frame_unref(g_wl.frame);
  if (g_wl.decor != nullptr) libdecor_unref(g_wl.decor);
  if (g_wl.decoration != nullptr) zxdg_toplevel_decoration_v1_destroy(g_wl.decoration);
  if (g_wl.toplevel != nullptr) xdg_toplevel_destroy(g_wl.toplevel);
  if (g_wl.shell_surface != nullptr) xdg_surface_destroy(g_wl.shell_surface);
  if (g_wl.frame_callback != nullptr) wl_callback_destroy(g_wl.frame_callback);
  WlReleaseSession();
  WlDestroyBuffers(g_wl.frames);
  if (g_wl.surface != nullptr) wl_surface_destroy(g_wl.surface);
  WlReleasePointer();
  WlReleaseSeat();
  WlReleaseOutputs();
  if (g_wl.decoration_manager != nullptr)
    zxdg_decoration_manager_v1_destroy(g_wl.decoration_manager);
  if (g_wl.wm_base != nullptr) xdg_wm_base_destroy(g_wl.wm_base);
  if (g_wl.shm != nullptr) wl_shm_destroy(g_wl.shm);
  if (g_wl.compositor != nullptr) wl_compositor_destroy(g_wl.compositor);
  if (g_wl.registry != nullptr) wl_registry_destroy(g_wl.registry);
  if (g_wl.display != nullptr) {
    wl_display_flush(g_wl.display);
    wl_display_disconnect(g_wl.display);
  }
  g_wl = Window{};
}

// Reads what the compositor has sent, if anything, without waiting. A poll of the socket comes
// first: most frames nothing has come, and the poll costs less than libwayland's read. False if
// the read failed.
bool ReadWhatArrived(wl_display* display) {
  pollfd readable = {wl_display_get_fd(display), POLLIN, 0};
  if (poll(&readable, 1, 0) <= 0) return true;
  // Fails only while events are queued: those are dispatched next, and the read waits a pump.
  if (wl_display_prepare_read(display) != 0) return true;
  return wl_display_read_events(display) == 0;
}

// libwayland's own messages (a protocol error, say) go to the kit's log, so that a failed start
// still prints only the kit's one line.
void LogFromLibwayland(const char* format, va_list arguments) {
  KitLogFormatted("libwayland", format, arguments);
}

void OnFrameDone(void* /*data*/, wl_callback* callback, uint32_t /*time*/) {
  wl_callback_destroy(callback);
  g_wl.frame_callback = nullptr;
}

constexpr wl_callback_listener kFrameListener = {OnFrameDone};

// A commit with only a frame callback: the compositor answers it when it next draws the window,
// which it does only while the window is seen.
void AskForFrameCallback() {
  g_wl.frame_callback = wl_surface_frame(g_wl.surface);
  wl_callback_add_listener(g_wl.frame_callback, &kFrameListener, nullptr);
  wl_surface_commit(g_wl.surface);
  g_wl.frame_asked_ns = PlatformNowNs();
}

// Blocks until the compositor sends something or a quit signal writes to `quit_fd` (a signal
// just before the wait still leaves its byte there), and reads what came. False if the connection
// failed.
bool WaitForTheCompositor(int quit_fd) {
  if (wl_display_flush(g_wl.display) < 0 && errno != EAGAIN) return false;
  if (wl_display_prepare_read(g_wl.display) != 0) return true;
  pollfd ready[] = {{wl_display_get_fd(g_wl.display), POLLIN, 0}, {quit_fd, POLLIN, 0}};
  if (poll(ready, quit_fd >= 0 ? 2 : 1, -1) > 0 && ready[0].revents != 0) {
    return wl_display_read_events(g_wl.display) == 0;
  }
  wl_display_cancel_read(g_wl.display);
  return true;
}

// What ended the connection, as one line: the compositor's protocol error where it sent one
// (libwayland records its object whatever errno it gives for it).
std::string LossReason() {
  const wl_interface* interface = nullptr;
  uint32_t id = 0;
  const uint32_t code = wl_display_get_protocol_error(g_wl.display, &interface, &id);
  if (interface != nullptr) {
    return "the Wayland compositor at " + g_wl.display_name + " ended the connection: error " +
           std::to_string(code) + " on " + interface->name + "@" + std::to_string(id);
  }
  const int error = wl_display_get_error(g_wl.display);
  return "lost the connection to the Wayland compositor at " + g_wl.display_name + ": " +
         std::strerror(error != 0 ? error : errno);
}

}  // namespace

StartError WlOpenWindow(const KitSettings& settings, const std::string& display_name,
                        const WlDesktopSettings& desktop) {
  wl_log_set_handler_client(LogFromLibwayland);
  g_wl.desktop = desktop;
  g_wl.display = wl_display_connect(nullptr);
  if (g_wl.display == nullptr) {
    return StartFailure(kCannotOpen, "no Wayland compositor answered at " + display_name);
  }
  if (StartError why = OpenAll(settings); !why.empty()) {
    DestroyAll();
    return why;
  }
  g_wl.display_name = display_name;
  KitLog("presenting with", g_wl.decor != nullptr
                                ? "Wayland shared memory, libdecor's title bar"
                                : "Wayland shared memory, the compositor's title bar");
  return {};
}

void WlCloseWindow() { DestroyAll(); }

// One wl_display_dispatch_pending a pump, made here on both paths (libdecor's plugin may make
// more of its own): the test suite's pump counter counts frames by it. Each pump keeps one frame
// callback asked for; while the compositor leaves it unanswered, the window is seen nowhere and
// the pump waits for the compositor's next event before it dispatches.
void WlPumpEvents(int quit_fd) {
  bool read =
      g_wl.decor != nullptr ? libdecor_dispatch(g_wl.decor, 0) >= 0 : ReadWhatArrived(g_wl.display);
  const int64_t since_asked = PlatformNowNs() - g_wl.frame_asked_ns;
  // An answer read just now but not yet dispatched stops the wait at once (the queue is not
  // empty), so a window that is seen never waits here.
  if (read && g_wl.frame_callback != nullptr && since_asked > kUnseenAfterNs) {
    read = WaitForTheCompositor(quit_fd);
  }
  const bool dispatched = wl_display_dispatch_pending(g_wl.display) >= 0;
  if (read && dispatched && g_wl.frame_callback == nullptr &&
      since_asked >= kFrameCallbackPeriodNs) {
    AskForFrameCallback();
  }
  const bool flushed = wl_display_flush(g_wl.display) >= 0 || errno == EAGAIN;
  if (read && dispatched && flushed && wl_display_get_error(g_wl.display) == 0) return;
  KitOnDisplayLost(LossReason());
}

void WlPresent(const DrawScreen& screen) {
  const int scale = WlSurfaceScale();
  const int width = g_wl.width * scale;
  const int height = g_wl.height * scale;
  // New buffers at a new scale too: the picture's place in them, and so their black, moves.
  if (width != g_wl.frames.width || height != g_wl.frames.height || scale != g_wl.scale) {
    WlDestroyBuffers(g_wl.frames);
    if (StartError why = WlMakeBuffers(g_wl.frames, g_wl.shm, g_wl.surface, width, height);
        !why.empty()) {
      KitLog("cannot present", why.c_str());
      return;
    }
  }
  if (scale != g_wl.scale) {
    wl_surface_set_buffer_scale(g_wl.surface, scale);
    g_wl.scale = scale;
  }
  WlShowFrame(g_wl.frames, screen, scale);
  wl_display_flush(g_wl.display);
}
