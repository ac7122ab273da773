// What the Wayland window asks of the desktop it opens on (wl_session.cpp).
#pragma once

#include <cstdint>
#include <string>

struct wl_registry;
struct wl_surface;

// Binds the global if it is one this file uses.
void WlBindSessionGlobal(wl_registry* registry, uint32_t name, const std::string& interface);
// Once the window shows: the screen kept on while it is seen, and the window brought forward
// with the launcher's activation token (empty: none was given).
void WlAskSession(wl_surface* surface, const std::string& activation_token);
void WlReleaseSession();
