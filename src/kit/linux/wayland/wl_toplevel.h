// The Wayland window's role on the desktop (wl_toplevel.cpp): an xdg toplevel, its title bar, and
// the size the compositor configures it at.
#pragma once

#include <string>

#include "kit/linux/scale_layout.h"
#include "kit/linux/wayland/wl_display.h"
#include "kit/platform.h"

struct libdecor;
struct libdecor_frame;
struct wl_surface;
struct xdg_surface;
struct xdg_toplevel;
struct zxdg_toplevel_decoration_v1;

struct WlToplevel {
  wl_surface* surface = nullptr;
  xdg_surface* shell_surface = nullptr;  // with the compositor's title bar
  xdg_toplevel* toplevel = nullptr;
  zxdg_toplevel_decoration_v1* decoration = nullptr;
  libdecor* decor = nullptr;  // non-null: libdecor draws the title bar and reads the connection
  libdecor_frame* frame = nullptr;
  PixelSize
      size;  // the window's logical size: the compositor's where it sets it, else the free one
  PixelSize free_size;  // what it asks for, and takes when the compositor leaves it the choice
  PixelSize bounds;     // the most the compositor says the window may take; 0: not said
  bool sized = false;   // fullscreen, maximised or tiled: the compositor's size is the window's
  PixelSize pending;    // from the toplevel's configure, applied at the surface's
  bool pending_sized = false;
  bool configured = false;
  bool mapped = false;  // a frame has been attached: libdecor's redraws may commit the surface
};

// Gives `surface` its toplevel role, titled `title`, at the settings' size (fullscreen where they
// ask), with the compositor's title bar or else libdecor's, and asks for the first configure.
// Listeners keep `top`'s address: it must stay where it is until WlDestroyToplevel.
StartError WlMakeToplevel(WlToplevel& top, const WlDisplay& wl, wl_surface* surface,
                          const KitSettings& settings, const std::string& title);
void WlDestroyToplevel(WlToplevel& top);
// The size the window takes where the compositor leaves it the choice, its least and most size
// too; a window the compositor sizes keeps its size. Takes effect at the surface's next commit.
void WlSetFreeSize(WlToplevel& top, PixelSize size);
