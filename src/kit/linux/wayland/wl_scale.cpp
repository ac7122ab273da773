// The surface's fractional scale: the compositor's preferred scale (wp_fractional_scale_v1), and
// the viewport (wp_viewporter) that maps a buffer of as many pixels as the output shows onto the
// window's logical size, so that each buffer pixel is one device pixel.
//
// Needs: wp_fractional_scale_manager_v1 and wp_viewporter, both, where offered; without either the
// window keeps to wl_output's whole scales (wl_outputs.cpp). Cannot: keep a window whose logical
// size the compositor sets (tiled, fullscreen) on whole device pixels where that size times the
// scale is not whole; the compositor then stretches the buffer by less than a pixel.
#include "kit/linux/wayland/wl_scale.h"

#include <wayland-client.h>

#include <algorithm>

#include "fractional-scale-v1-client.h"
#include "kit/platform.h"
#include "viewporter-client.h"

namespace {

wp_fractional_scale_manager_v1* g_manager = nullptr;
wp_viewporter* g_viewporter = nullptr;
wp_fractional_scale_v1* g_scale = nullptr;
wp_viewport* g_viewport = nullptr;
int g_preferred = 0;  // not said yet
PixelSize g_destination;

// Scales beyond what a display can be are taken as the nearest that can (scale_layout.h); 0, which
// the protocol does not allow, says nothing.
void OnPreferredScale(void* /*data*/, wp_fractional_scale_v1* /*scale*/, uint32_t scale) {
  if (scale == 0) return;
  const int preferred =
      static_cast<int>(std::clamp<uint32_t>(scale, kSmallestSurfaceScale, kLargestSurfaceScale));
  if (preferred == g_preferred) return;
  g_preferred = preferred;
  KitOnRepaintNeeded();  // the window redraws at the new scale
}

constexpr wp_fractional_scale_v1_listener kScaleListener = [] {
  wp_fractional_scale_v1_listener listener{};
  listener.preferred_scale = OnPreferredScale;
  return listener;
}();

}  // namespace

void WlBindScaleGlobal(wl_registry* registry, uint32_t name, const std::string& interface) {
  if (interface == wp_fractional_scale_manager_v1_interface.name && g_manager == nullptr) {
    g_manager = static_cast<wp_fractional_scale_manager_v1*>(
        wl_registry_bind(registry, name, &wp_fractional_scale_manager_v1_interface, 1));
  } else if (interface == wp_viewporter_interface.name && g_viewporter == nullptr) {
    g_viewporter =
        static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
  }
}

bool WlWatchFractionalScale(wl_surface* surface) {
  if (g_manager == nullptr || g_viewporter == nullptr) return false;
  g_scale = wp_fractional_scale_manager_v1_get_fractional_scale(g_manager, surface);
  wp_fractional_scale_v1_add_listener(g_scale, &kScaleListener, nullptr);
  g_viewport = wp_viewporter_get_viewport(g_viewporter, surface);
  return true;
}

int WlPreferredScale() { return g_preferred; }

void WlSetSurfaceSize(PixelSize size) {
  if (g_viewport == nullptr || size == g_destination) return;
  wp_viewport_set_destination(g_viewport, size.width, size.height);
  g_destination = size;
}

void WlReleaseScale() {
  if (g_viewport != nullptr) wp_viewport_destroy(g_viewport);
  if (g_scale != nullptr) wp_fractional_scale_v1_destroy(g_scale);
  if (g_viewporter != nullptr) wp_viewporter_destroy(g_viewporter);
  if (g_manager != nullptr) wp_fractional_scale_manager_v1_destroy(g_manager);
  g_viewport = nullptr;
  g_scale = nullptr;
  g_viewporter = nullptr;
  g_manager = nullptr;
  g_preferred = 0;
  g_destination = {};
}
