// The Wayland window's role on the desktop: an xdg toplevel of a fixed size whose title bar the
// compositor draws (xdg-decoration) or, where it draws none (GNOME), libdecor, and the size each
// configure gives it (a size change makes the next present use new buffers, KitOnExposed).
//
// Needs: xdg_wm_base; zxdg_decoration_manager_v1 or libdecor's plugin (loaded only where the
// compositor draws no title bar). Cannot: be resized by the user: a window the compositor makes
// larger (tiled, fullscreen) shows the picture at its top-left corner with black beyond.
#include "kit/wl_toplevel.h"

#include <libdecor.h>
#include <wayland-client.h>

#include <cstdint>

#include "xdg-decoration-unstable-v1-client.h"
#include "xdg-shell-client.h"

namespace {

constexpr const char* kAppId = "corvantis";

WlToplevel& Of(void* data) { return *static_cast<WlToplevel*>(data); }

// The window's size from a configure: the compositor's, or the one asked for where it says 0.
void TakeSize(WlToplevel& top, int width, int height) {
  width = width > 0 ? width : top.asked_width;
  height = height > 0 ? height : top.asked_height;
  if (width == top.width && height == top.height) return;
  top.width = width;
  top.height = height;
  KitOnExposed();  // the next present makes buffers of the new size
}

// --- xdg-shell, with the compositor's title bar --------------------------------------------------

void OnSurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
  WlToplevel& top = Of(data);
  xdg_surface_ack_configure(surface, serial);
  TakeSize(top, top.pending_width, top.pending_height);
  top.configured = true;
}

constexpr xdg_surface_listener kSurfaceListener = {OnSurfaceConfigure};

void OnToplevelConfigure(void* data, xdg_toplevel* /*toplevel*/, int32_t width, int32_t height,
                         wl_array* /*states*/) {
  Of(data).pending_width = width;
  Of(data).pending_height = height;
}

void OnToplevelClose(void* /*data*/, xdg_toplevel* /*toplevel*/) { KitOnQuitRequest(); }

// Bound at version 1: the later events are never sent.
constexpr xdg_toplevel_listener kToplevelListener = {OnToplevelConfigure, OnToplevelClose, nullptr,
                                                     nullptr};

void MakeShellToplevel(WlToplevel& top, const WlDisplay& wl, const KitSettings& settings,
                       const std::string& title) {
  top.shell_surface = xdg_wm_base_get_xdg_surface(wl.wm_base, top.surface);
  xdg_surface_add_listener(top.shell_surface, &kSurfaceListener, &top);
  top.toplevel = xdg_surface_get_toplevel(top.shell_surface);
  xdg_toplevel_add_listener(top.toplevel, &kToplevelListener, &top);
  xdg_toplevel_set_title(top.toplevel, title.c_str());
  xdg_toplevel_set_app_id(top.toplevel, kAppId);
  xdg_toplevel_set_min_size(top.toplevel, settings.width, settings.height);
  xdg_toplevel_set_max_size(top.toplevel, settings.width, settings.height);
  if (!settings.windowed) xdg_toplevel_set_fullscreen(top.toplevel, nullptr);
  top.decoration =
      zxdg_decoration_manager_v1_get_toplevel_decoration(wl.decoration_manager, top.toplevel);
  zxdg_toplevel_decoration_v1_set_mode(top.decoration,
                                       ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
  wl_surface_commit(top.surface);  // no buffer yet: asks for the first configure
}

// --- libdecor, where the compositor draws no title bar -------------------------------------------

void OnDecorError(libdecor* /*context*/, libdecor_error /*error*/, const char* message) {
  KitLog("libdecor", message);
}

libdecor_interface g_decor_listener = {OnDecorError, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr,      nullptr, nullptr, nullptr, nullptr};

void OnFrameConfigure(libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
  WlToplevel& top = Of(data);
  int width = 0;
  int height = 0;
  if (!libdecor_configuration_get_content_size(configuration, frame, &width, &height)) {
    width = height = 0;
  }
  TakeSize(top, width, height);
  libdecor_state* state = libdecor_state_new(top.width, top.height);
  libdecor_frame_commit(frame, state, configuration);
  libdecor_state_free(state);
  // Redrawn title bars go with a commit of the window; before the first frame is attached, a
  // commit would be an empty one, which unmaps an xdg surface and asks for a new first configure.
  if (top.mapped) wl_surface_commit(top.surface);
  top.configured = true;
}

void OnFrameClose(libdecor_frame* /*frame*/, void* /*data*/) { KitOnQuitRequest(); }

void OnFrameCommit(libdecor_frame* /*frame*/, void* data) { wl_surface_commit(Of(data).surface); }

void OnFrameDismissPopup(libdecor_frame* /*frame*/, const char* /*seat*/, void* /*data*/) {}

libdecor_frame_interface g_frame_listener = {
    OnFrameConfigure, OnFrameClose, OnFrameCommit, OnFrameDismissPopup,
    nullptr,          nullptr,      nullptr,       nullptr,
    nullptr,          nullptr,      nullptr,       nullptr,
    nullptr,          nullptr};

bool MakeDecoratedFrame(WlToplevel& top, const WlDisplay& wl, const KitSettings& settings,
                        const std::string& title) {
  top.decor = libdecor_new(wl.display, &g_decor_listener);
  if (top.decor == nullptr) return false;
  top.frame = libdecor_decorate(top.decor, top.surface, &g_frame_listener, &top);
  if (top.frame == nullptr) return false;
  libdecor_frame_set_title(top.frame, title.c_str());
  libdecor_frame_set_app_id(top.frame, kAppId);
  libdecor_frame_set_min_content_size(top.frame, settings.width, settings.height);
  libdecor_frame_set_max_content_size(top.frame, settings.width, settings.height);
  libdecor_frame_unset_capabilities(top.frame, LIBDECOR_ACTION_RESIZE);
  if (!settings.windowed) libdecor_frame_set_fullscreen(top.frame, nullptr);
  libdecor_frame_map(top.frame);
  return true;
}

}  // namespace

StartError WlMakeToplevel(WlToplevel& top, const WlDisplay& wl, wl_surface* surface,
                          const KitSettings& settings, const std::string& title) {
  top.surface = surface;
  top.asked_width = settings.width;
  top.asked_height = settings.height;
  if (wl.decoration_manager != nullptr) {
    MakeShellToplevel(top, wl, settings, title);
    return {};
  }
  if (MakeDecoratedFrame(top, wl, settings, title)) return {};
  return StartFailure(kCannotOpen, "libdecor cannot decorate the window");
}

void WlDestroyToplevel(WlToplevel& top) {
  if (top.frame != nullptr) libdecor_frame_unref(top.frame);
  if (top.decor != nullptr) libdecor_unref(top.decor);
  if (top.decoration != nullptr) zxdg_toplevel_decoration_v1_destroy(top.decoration);
  if (top.toplevel != nullptr) xdg_toplevel_destroy(top.toplevel);
  if (top.shell_surface != nullptr) xdg_surface_destroy(top.shell_surface);
  top = WlToplevel{};
}
