// What the Wayland window asks of the desktop: that the screen stay on while the window is seen
// (the idle inhibitor, as SDL suspends the screensaver on X11), and that the window come forward
// when a launcher started it (xdg_activation with the launcher's token, so a compositor that
// guards focus does not open it behind others).
//
// Needs: zwp_idle_inhibit_manager_v1 and xdg_activation_v1 where offered; each is left out where
// the compositor has none. Cannot: keep the screen on while the window is hidden: compositors
// honour an inhibitor only while its surface is visible, which is what a user expects.
#include "kit/linux/wayland/wl_session.h"

#include <wayland-client.h>

#include "idle-inhibit-unstable-v1-client.h"
#include "xdg-activation-v1-client.h"

namespace {

zwp_idle_inhibit_manager_v1* g_inhibit_manager = nullptr;
zwp_idle_inhibitor_v1* g_inhibitor = nullptr;
xdg_activation_v1* g_activation = nullptr;

}  // namespace

void WlBindSessionGlobal(wl_registry* registry, uint32_t name, const std::string& interface) {
  if (interface == zwp_idle_inhibit_manager_v1_interface.name && g_inhibit_manager == nullptr) {
    g_inhibit_manager = static_cast<zwp_idle_inhibit_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1));
  } else if (interface == xdg_activation_v1_interface.name && g_activation == nullptr) {
    g_activation = static_cast<xdg_activation_v1*>(
        wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
  }
}

void WlAskSession(wl_surface* surface, const std::string& activation_token) {
  if (g_inhibit_manager != nullptr && g_inhibitor == nullptr) {
    g_inhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(g_inhibit_manager, surface);
  }
  if (g_activation != nullptr && !activation_token.empty()) {
    xdg_activation_v1_activate(g_activation, activation_token.c_str(), surface);
  }
}

void WlReleaseSession() {
  if (g_inhibitor != nullptr) zwp_idle_inhibitor_v1_destroy(g_inhibitor);
  if (g_inhibit_manager != nullptr) zwp_idle_inhibit_manager_v1_destroy(g_inhibit_manager);
  if (g_activation != nullptr) xdg_activation_v1_destroy(g_activation);
  g_inhibitor = nullptr;
  g_inhibit_manager = nullptr;
  g_activation = nullptr;
}
