// The Wayland window's role on the desktop: an xdg toplevel whose title bar the compositor draws
// (xdg-decoration) or, where it draws none (GNOME), libdecor; the size each configure gives it (a
// size change makes the next present use new buffers, KitOnRepaintNeeded), and the bounds it may
// take.
//
// Needs: xdg_wm_base (its configure_bounds from version 4); zxdg_decoration_manager_v1 or
// libdecor's plugin (loaded only where the compositor draws no title bar). Cannot: be resized by
// the user: its least and most size are the free size wl_window.cpp sets for its scale; a window
// the compositor sizes (tiled, fullscreen) shows the picture centred with black around it. Cannot
// read bounds through libdecor 0.1, which passes none on.
#include "kit/linux/wayland/wl_toplevel.h"

#include <cstdint>

#include "kit/linux/wayland/wl_library.h"

namespace {

constexpr const char* kAppId = "corvantis";

WlToplevel& Of(void* data) { return *static_cast<WlToplevel*>(data); }

// The window's size from a configure: the compositor's where it sizes the window, else the free
// one (also where it says 0). A floating window's configured size is only a hint, often the size
// it had before its scale changed.
void TakeSize(WlToplevel& top, PixelSize configured, bool sized) {
  top.sized = sized;
  PixelSize size = top.free_size;
  if (sized) {
    size.width = configured.width > 0 ? configured.width : size.width;
    size.height = configured.height > 0 ? configured.height : size.height;
  }
  if (size == top.size) return;
  top.size = size;
  KitOnRepaintNeeded();  // the next present makes buffers of the new size
}

// The states whose configured size the window must take (tiled ones from version 2).
bool SizedByCompositor(const wl_array* states) {
  const auto* state = static_cast<const uint32_t*>(states->data);
  for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i) {
    switch (state[i]) {
      case XDG_TOPLEVEL_STATE_MAXIMIZED:
      case XDG_TOPLEVEL_STATE_FULLSCREEN:
      case XDG_TOPLEVEL_STATE_TILED_LEFT:
      case XDG_TOPLEVEL_STATE_TILED_RIGHT:
      case XDG_TOPLEVEL_STATE_TILED_TOP:
      case XDG_TOPLEVEL_STATE_TILED_BOTTOM:
        return true;
      default:
        break;
    }
  }
  return false;
}

// --- xdg-shell, with the compositor's title bar --------------------------------------------------

void OnSurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
  WlToplevel& top = Of(data);
  xdg_surface_ack_configure(surface, serial);
  TakeSize(top, top.pending, top.pending_sized);
  top.configured = true;
}

constexpr xdg_surface_listener kSurfaceListener = [] {
  xdg_surface_listener listener{};
  listener.configure = OnSurfaceConfigure;
  return listener;
}();

// Sizes are bounded to what a screen can be (scale_layout.h) before they are kept.
void OnToplevelConfigure(void* data, xdg_toplevel* /*toplevel*/, int32_t width, int32_t height,
                         wl_array* states) {
  Of(data).pending = BoundedSize({width, height});
  Of(data).pending_sized = SizedByCompositor(states);
}

void OnToplevelClose(void* /*data*/, xdg_toplevel* /*toplevel*/) { KitOnQuitRequest(); }

// Sent before a configure; the window's free size follows it at the next present.
void OnConfigureBounds(void* data, xdg_toplevel* /*toplevel*/, int32_t width, int32_t height) {
  const PixelSize bounds = BoundedSize({width, height});
  if (bounds == Of(data).bounds) return;
  Of(data).bounds = bounds;
  KitOnRepaintNeeded();
}

// Bound at version 4 at most: wm_capabilities (version 5) is never sent.
constexpr xdg_toplevel_listener kToplevelListener = [] {
  xdg_toplevel_listener listener{};
  listener.configure = OnToplevelConfigure;
  listener.close = OnToplevelClose;
  listener.configure_bounds = OnConfigureBounds;
  return listener;
}();

void LimitShellSize(const WlToplevel& top) {
  const PixelSize size = top.free_size;
  xdg_toplevel_set_min_size(top.toplevel, size.width, size.height);
  xdg_toplevel_set_max_size(top.toplevel, size.width, size.height);
}

void MakeShellToplevel(WlToplevel& top, const WlDisplay& wl, const KitSettings& settings,
                       const std::string& title) {
  top.shell_surface = xdg_wm_base_get_xdg_surface(wl.wm_base, top.surface);
  xdg_surface_add_listener(top.shell_surface, &kSurfaceListener, &top);
  top.toplevel = xdg_surface_get_toplevel(top.shell_surface);
  xdg_toplevel_add_listener(top.toplevel, &kToplevelListener, &top);
  xdg_toplevel_set_title(top.toplevel, title.c_str());
  xdg_toplevel_set_app_id(top.toplevel, kAppId);
  LimitShellSize(top);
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

// libdecor keeps room for more members at the end of its interfaces; those left empty are unused.
libdecor_interface g_decor_listener = [] {
  libdecor_interface listener{};
  listener.error = OnDecorError;
  return listener;
}();

constexpr int kSizedStates = LIBDECOR_WINDOW_STATE_MAXIMIZED | LIBDECOR_WINDOW_STATE_FULLSCREEN |
                             LIBDECOR_WINDOW_STATE_TILED_LEFT | LIBDECOR_WINDOW_STATE_TILED_RIGHT |
                             LIBDECOR_WINDOW_STATE_TILED_TOP | LIBDECOR_WINDOW_STATE_TILED_BOTTOM;

// The frame's content at the window's size: its title bar drawn for it, and its window geometry.
void CommitFrame(const WlToplevel& top, libdecor_configuration* configuration) {
  libdecor_state* state = libdecor_state_new(top.size.width, top.size.height);
  libdecor_frame_commit(top.frame, state, configuration);
  libdecor_state_free(state);
}

void OnFrameConfigure(libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
  WlToplevel& top = Of(data);
  PixelSize size;
  if (!libdecor_configuration_get_content_size(configuration, frame, &size.width, &size.height)) {
    size = {};
  }
  size = BoundedSize(size);
  libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
  // Without a state the window's is unchanged.
  const bool sized = libdecor_configuration_get_window_state(configuration, &state)
                         ? (state & kSizedStates) != 0
                         : top.sized;
  TakeSize(top, size, sized);
  CommitFrame(top, configuration);
  // Redrawn title bars go with a commit of the window; before the first frame is attached, a
  // commit would be an empty one, which unmaps an xdg surface and asks for a new first configure.
  if (top.mapped) wl_surface_commit(top.surface);
  top.configured = true;
}

void OnFrameClose(libdecor_frame* /*frame*/, void* /*data*/) { KitOnQuitRequest(); }

void OnFrameCommit(libdecor_frame* /*frame*/, void* data) { wl_surface_commit(Of(data).surface); }

void OnFrameDismissPopup(libdecor_frame* /*frame*/, const char* /*seat*/, void* /*data*/) {}

libdecor_frame_interface g_frame_listener = [] {
  libdecor_frame_interface listener{};
  listener.configure = OnFrameConfigure;
  listener.close = OnFrameClose;
  listener.commit = OnFrameCommit;
  listener.dismiss_popup = OnFrameDismissPopup;
  return listener;
}();

bool MakeDecoratedFrame(WlToplevel& top, const WlDisplay& wl, const KitSettings& settings,
                        const std::string& title) {
  top.decor = libdecor_new(wl.display, &g_decor_listener);
  if (top.decor == nullptr) return false;
  top.frame = libdecor_decorate(top.decor, top.surface, &g_frame_listener, &top);
  if (top.frame == nullptr) return false;
  libdecor_frame_set_title(top.frame, title.c_str());
  libdecor_frame_set_app_id(top.frame, kAppId);
  libdecor_frame_set_min_content_size(top.frame, top.free_size.width, top.free_size.height);
  libdecor_frame_set_max_content_size(top.frame, top.free_size.width, top.free_size.height);
  libdecor_frame_unset_capabilities(top.frame, LIBDECOR_ACTION_RESIZE);
  if (!settings.windowed) libdecor_frame_set_fullscreen(top.frame, nullptr);
  libdecor_frame_map(top.frame);
  return true;
}

}  // namespace

StartError WlMakeToplevel(WlToplevel& top, const WlDisplay& wl, wl_surface* surface,
                          const KitSettings& settings, const std::string& title) {
  top.surface = surface;
  top.free_size = {settings.width, settings.height};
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

void WlSetFreeSize(WlToplevel& top, PixelSize size) {
  if (size == top.free_size) return;
  top.free_size = size;
  if (top.frame != nullptr) {
    libdecor_frame_set_min_content_size(top.frame, size.width, size.height);
    libdecor_frame_set_max_content_size(top.frame, size.width, size.height);
  } else {
    LimitShellSize(top);
  }
  if (top.sized) return;
  top.size = size;
  // A floating window resizes itself; libdecor's title bar and window geometry follow.
  if (top.frame != nullptr) CommitFrame(top, nullptr);
}
