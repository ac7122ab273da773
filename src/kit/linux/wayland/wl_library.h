// The Wayland, libdecor and xkbcommon calls the Wayland window makes, loaded when it opens
// (wl_library.cpp): an X11 run maps none of their libraries. Every Wayland file includes this
// header alone for those libraries and the protocols: the calls are redirected to the table
// before libwayland's protocol headers, whose inline requests call wl_proxy_marshal_flags & co.
#pragma once

#include <wayland-client-core.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include "kit/platform.h"

// The calls into libwayland-client, libwayland-cursor and libxkbcommon, each declared by its real
// declaration.
#define WL_CLIENT_CALLS(X)         \
  X(wl_display_cancel_read)        \
  X(wl_display_connect)            \
  X(wl_display_disconnect)         \
  X(wl_display_dispatch_pending)   \
  X(wl_display_flush)              \
  X(wl_display_get_error)          \
  X(wl_display_get_fd)             \
  X(wl_display_get_protocol_error) \
  X(wl_display_prepare_read)       \
  X(wl_display_read_events)        \
  X(wl_log_set_handler_client)     \
  X(wl_proxy_add_listener)         \
  X(wl_proxy_destroy)              \
  X(wl_proxy_get_version)          \
  X(wl_proxy_marshal_flags)

#define WL_CURSOR_CALLS(X)      \
  X(wl_cursor_image_get_buffer) \
  X(wl_cursor_theme_destroy)    \
  X(wl_cursor_theme_get_cursor) \
  X(wl_cursor_theme_load)

#define WL_XKB_CALLS(X)               \
  X(xkb_context_new)                  \
  X(xkb_context_set_log_fn)           \
  X(xkb_context_unref)                \
  X(xkb_keymap_key_get_name)          \
  X(xkb_keymap_key_get_syms_by_level) \
  X(xkb_keymap_new_from_buffer)       \
  X(xkb_keymap_unref)

#define WL_LIBRARY_ENTRY(name) decltype(&::name) name = nullptr;
struct WlLibrary {
  WL_CLIENT_CALLS(WL_LIBRARY_ENTRY)
  WL_CURSOR_CALLS(WL_LIBRARY_ENTRY)
  WL_XKB_CALLS(WL_LIBRARY_ENTRY)
};
extern WlLibrary g_wl_library;

// Each name calls through the table from here on: the protocol headers' requests too.
#define wl_display_cancel_read g_wl_library.wl_display_cancel_read
#define wl_display_connect g_wl_library.wl_display_connect
#define wl_display_disconnect g_wl_library.wl_display_disconnect
#define wl_display_dispatch_pending g_wl_library.wl_display_dispatch_pending
#define wl_display_flush g_wl_library.wl_display_flush
#define wl_display_get_error g_wl_library.wl_display_get_error
#define wl_display_get_fd g_wl_library.wl_display_get_fd
#define wl_display_get_protocol_error g_wl_library.wl_display_get_protocol_error
#define wl_display_prepare_read g_wl_library.wl_display_prepare_read
#define wl_display_read_events g_wl_library.wl_display_read_events
#define wl_log_set_handler_client g_wl_library.wl_log_set_handler_client
#define wl_proxy_add_listener g_wl_library.wl_proxy_add_listener
#define wl_proxy_destroy g_wl_library.wl_proxy_destroy
#define wl_proxy_get_version g_wl_library.wl_proxy_get_version
#define wl_proxy_marshal_flags g_wl_library.wl_proxy_marshal_flags
#define wl_cursor_image_get_buffer g_wl_library.wl_cursor_image_get_buffer
#define wl_cursor_theme_destroy g_wl_library.wl_cursor_theme_destroy
#define wl_cursor_theme_get_cursor g_wl_library.wl_cursor_theme_get_cursor
#define wl_cursor_theme_load g_wl_library.wl_cursor_theme_load
#define xkb_context_new g_wl_library.xkb_context_new
#define xkb_context_set_log_fn g_wl_library.xkb_context_set_log_fn
#define xkb_context_unref g_wl_library.xkb_context_unref
#define xkb_keymap_key_get_name g_wl_library.xkb_keymap_key_get_name
#define xkb_keymap_key_get_syms_by_level g_wl_library.xkb_keymap_key_get_syms_by_level
#define xkb_keymap_new_from_buffer g_wl_library.xkb_keymap_new_from_buffer
#define xkb_keymap_unref g_wl_library.xkb_keymap_unref

#include <libdecor.h>
#include <wayland-client.h>

#include "fractional-scale-v1-client.h"
#include "idle-inhibit-unstable-v1-client.h"
#include "viewporter-client.h"
#include "xdg-activation-v1-client.h"
#include "xdg-decoration-unstable-v1-client.h"
#include "xdg-output-unstable-v1-client.h"
#include "xdg-shell-client.h"

// The calls into libdecor.
#define WL_DECOR_CALLS(X)                    \
  X(libdecor_configuration_get_content_size) \
  X(libdecor_configuration_get_window_state) \
  X(libdecor_decorate)                       \
  X(libdecor_dispatch)                       \
  X(libdecor_frame_commit)                   \
  X(libdecor_frame_map)                      \
  X(libdecor_frame_set_app_id)               \
  X(libdecor_frame_set_fullscreen)           \
  X(libdecor_frame_set_max_content_size)     \
  X(libdecor_frame_set_min_content_size)     \
  X(libdecor_frame_set_title)                \
  X(libdecor_frame_unref)                    \
  X(libdecor_frame_unset_capabilities)       \
  X(libdecor_new)                            \
  X(libdecor_state_free)                     \
  X(libdecor_state_new)                      \
  X(libdecor_unref)

struct WlDecorLibrary {
  WL_DECOR_CALLS(WL_LIBRARY_ENTRY)
};
#undef WL_LIBRARY_ENTRY
extern WlDecorLibrary g_wl_decor_library;

// Loads libwayland-client, libwayland-cursor, libxkbcommon and libdecor and every call above from
// them, once a process (they stay loaded): empty when it worked, else the line that says why the
// window cannot open.
StartError WlLoadLibraries();

#define libdecor_configuration_get_content_size \
  g_wl_decor_library.libdecor_configuration_get_content_size
#define libdecor_configuration_get_window_state \
  g_wl_decor_library.libdecor_configuration_get_window_state
#define libdecor_decorate g_wl_decor_library.libdecor_decorate
#define libdecor_dispatch g_wl_decor_library.libdecor_dispatch
#define libdecor_frame_commit g_wl_decor_library.libdecor_frame_commit
#define libdecor_frame_map g_wl_decor_library.libdecor_frame_map
#define libdecor_frame_set_app_id g_wl_decor_library.libdecor_frame_set_app_id
#define libdecor_frame_set_fullscreen g_wl_decor_library.libdecor_frame_set_fullscreen
#define libdecor_frame_set_max_content_size g_wl_decor_library.libdecor_frame_set_max_content_size
#define libdecor_frame_set_min_content_size g_wl_decor_library.libdecor_frame_set_min_content_size
#define libdecor_frame_set_title g_wl_decor_library.libdecor_frame_set_title
#define libdecor_frame_unref g_wl_decor_library.libdecor_frame_unref
#define libdecor_frame_unset_capabilities g_wl_decor_library.libdecor_frame_unset_capabilities
#define libdecor_new g_wl_decor_library.libdecor_new
#define libdecor_state_free g_wl_decor_library.libdecor_state_free
#define libdecor_state_new g_wl_decor_library.libdecor_state_new
#define libdecor_unref g_wl_decor_library.libdecor_unref
