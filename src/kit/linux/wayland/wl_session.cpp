// What the Wayland window asks of the desktop: that the screen stay on while the window is seen
// (the idle inhibitor, as SDL suspends the screensaver on X11), and that the window come forward
// when a launcher started it (xdg_activation with the launcher's token, so a compositor that
// guards focus does not open it behind others).
//
// Needs: zwp_idle_inhibit_manager_v1 and xdg_activation_v1 where offered; each is left out where
// the compositor has none. Cannot: keep the screen on while the window is hidden: compositors
// honour an inhibitor only while its surface is visible, which is what a user expects.
#include "kit/linux/wayland/wl_session.h"

#include "kit/linux/wayland/wl_library.h"

void WlAskSession(WlSession& session, zwp_idle_inhibit_manager_v1* inhibit_manager,
                  xdg_activation_v1* activation, wl_surface* surface,
                  const std::string& activation_token) {
  if (inhibit_manager != nullptr && session.inhibitor == nullptr) {
    session.inhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(inhibit_manager, surface);
  }
  if (activation != nullptr && !activation_token.empty()) {
    xdg_activation_v1_activate(activation, activation_token.c_str(), surface);
  }
}

void WlReleaseSession(WlSession& session) {
  if (session.inhibitor != nullptr) zwp_idle_inhibitor_v1_destroy(session.inhibitor);
  session = WlSession{};
}
