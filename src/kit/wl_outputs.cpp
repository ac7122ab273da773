// The outputs a Wayland window is on and the scale each announces, for a picture drawn at the
// output's own pixel density rather than stretched by the compositor.
//
// Needs: wl_output version 2 or later for its scale (1 is taken where it is older). Cannot: use
// fractional scales (wp_fractional_scale_v1 is offered by none of the compositors this is tested
// on); a fractional output announces the next whole scale and the compositor shrinks the
// picture from it.
#include "kit/wl_outputs.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "kit/platform.h"

namespace {

struct Output {
  wl_output* output = nullptr;
  int scale = 1;
  bool entered = false;
};

std::vector<Output> g_outputs;

Output* Find(const wl_output* output) {
  for (Output& o : g_outputs) {
    if (o.output == output) return &o;
  }
  return nullptr;
}

void OnGeometry(void* /*data*/, wl_output* /*output*/, int32_t /*x*/, int32_t /*y*/,
                int32_t /*width_mm*/, int32_t /*height_mm*/, int32_t /*subpixel*/,
                const char* /*make*/, const char* /*model*/, int32_t /*transform*/) {}

void OnMode(void* /*data*/, wl_output* /*output*/, uint32_t /*flags*/, int32_t /*width*/,
            int32_t /*height*/, int32_t /*refresh*/) {}

void OnDone(void* /*data*/, wl_output* /*output*/) {}

void OnScale(void* /*data*/, wl_output* output, int32_t factor) {
  if (Output* o = Find(output)) o->scale = std::max(1, static_cast<int>(factor));
  KitOnExposed();  // the window redraws at the new scale, if it is on this output
}

// Bound at version 3 at most: the later events are never sent.
constexpr wl_output_listener kOutputListener = {OnGeometry, OnMode,  OnDone,
                                                OnScale,    nullptr, nullptr};

}  // namespace

void WlAddOutput(wl_output* output) {
  g_outputs.push_back({output, 1, false});
  wl_output_add_listener(output, &kOutputListener, nullptr);
}

void WlReleaseOutputs() {
  for (const Output& o : g_outputs) {
    if (wl_output_get_version(o.output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
      wl_output_release(o.output);
    } else {
      wl_output_destroy(o.output);
    }
  }
  g_outputs.clear();
}

void WlEnteredOutput(wl_output* output) {
  if (Output* o = Find(output)) o->entered = true;
}

void WlLeftOutput(wl_output* output) {
  if (Output* o = Find(output)) o->entered = false;
}

int WlSurfaceScale() {
  int scale = 1;
  for (const Output& o : g_outputs) {
    if (o.entered) scale = std::max(scale, o.scale);
  }
  return scale;
}
