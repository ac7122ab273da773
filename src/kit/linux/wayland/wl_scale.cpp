// The surface's fractional scale: the compositor's preferred scale (wp_fractional_scale_v1), and
// the viewport (wp_viewporter) that maps a buffer of as many pixels as the output shows onto the
// window's logical size, so that each buffer pixel is one device pixel.
//
// Needs: wp_fractional_scale_manager_v1 and wp_viewporter, both, where offered; without either the
// window keeps to wl_output's whole scales (wl_outputs.cpp). Cannot: keep a window whose logical
// size the compositor sets (tiled, fullscreen) on whole device pixels where that size times the
// scale is not whole; the compositor then stretches the buffer by less than a pixel.
#include "kit/linux/wayland/wl_scale.h"

#include <algorithm>

#include "kit/linux/wayland/wl_library.h"
#include "kit/platform.h"

namespace {

// Scales beyond what a display can be are taken as the nearest that can (scale_layout.h); 0, which
// the protocol does not allow, says nothing.
void OnPreferredScale(void* data, wp_fractional_scale_v1* /*scale*/, uint32_t scale) {
  if (scale == 0) return;
  WlScale& watched = *static_cast<WlScale*>(data);
  const int preferred =
      static_cast<int>(std::clamp<uint32_t>(scale, kSmallestSurfaceScale, kLargestSurfaceScale));
  if (preferred == watched.preferred) return;
  watched.preferred = preferred;
  KitOnRepaintNeeded();  // the window redraws at the new scale
}

constexpr wp_fractional_scale_v1_listener kScaleListener = [] {
  wp_fractional_scale_v1_listener listener{};
  listener.preferred_scale = OnPreferredScale;
  return listener;
}();

}  // namespace

bool WlWatchFractionalScale(WlScale& scale, wp_fractional_scale_manager_v1* manager,
                            wp_viewporter* viewporter, wl_surface* surface) {
  if (manager == nullptr || viewporter == nullptr) return false;
  scale.scale = wp_fractional_scale_manager_v1_get_fractional_scale(manager, surface);
  wp_fractional_scale_v1_add_listener(scale.scale, &kScaleListener, &scale);
  scale.viewport = wp_viewporter_get_viewport(viewporter, surface);
  return true;
}

void WlSetSurfaceSize(WlScale& scale, PixelSize size) {
  if (scale.viewport == nullptr || size == scale.destination) return;
  wp_viewport_set_destination(scale.viewport, size.width, size.height);
  scale.destination = size;
}

void WlReleaseScale(WlScale& scale) {
  if (scale.viewport != nullptr) wp_viewport_destroy(scale.viewport);
  if (scale.scale != nullptr) wp_fractional_scale_v1_destroy(scale.scale);
  scale = WlScale{};
}
