// What the Wayland window asks of the desktop it opens on (wl_session.cpp).
#pragma once

#include <string>

struct wl_surface;
struct xdg_activation_v1;
struct zwp_idle_inhibit_manager_v1;
struct zwp_idle_inhibitor_v1;

// What the window holds of the desktop while it shows.
struct WlSession {
  zwp_idle_inhibitor_v1* inhibitor = nullptr;
};

// Once the window shows: the screen kept on while it is seen, and the window brought forward
// with the launcher's activation token (empty: none was given); each where the compositor offers
// its global (null: not offered).
void WlAskSession(WlSession& session, zwp_idle_inhibit_manager_v1* inhibit_manager,
                  xdg_activation_v1* activation, wl_surface* surface,
                  const std::string& activation_token);
// Releases the inhibitor, before the surface; the globals are the display's.
void WlReleaseSession(WlSession& session);
