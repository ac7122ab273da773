// The outputs a Wayland window is on, the whole scale each announces and its current mode: for a
// picture drawn at the output's own pixel density rather than stretched by the compositor, and
// a window no larger than the output.
//
// Needs: wl_output version 2 or later for its scale (1 is taken where it is older);
// zxdg_output_manager_v1, where offered, for each output's logical size. Cannot: tell the
// fractional scale the compositor gives the surface: that comes from wp_fractional_scale_v1 where
// offered (wl_scale.cpp), only once the window is mapped on some compositors (sway); until then,
// an output's mode over its logical size tells the scale it is at. Where neither is offered, a
// fractional output announces the next whole scale and the compositor shrinks the picture from
// it. Every number an output sends is bounded (scale_layout.h) before it is kept.
#include "kit/linux/wayland/wl_outputs.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "kit/linux/wayland/wl_library.h"
#include "kit/platform.h"

namespace {

WlOutputs& Of(void* data) { return *static_cast<WlOutputs*>(data); }

WlOutput* Find(WlOutputs& outputs, const wl_output* output) {
  auto& list = outputs.outputs;
  const auto found = std::find_if(list.begin(), list.end(),
                                  [output](const WlOutput& o) { return o.output == output; });
  return found != list.end() ? &*found : nullptr;
}

WlOutput* FindDescribed(WlOutputs& outputs, const zxdg_output_v1* described) {
  auto& list = outputs.outputs;
  const auto found = std::find_if(list.begin(), list.end(), [described](const WlOutput& o) {
    return o.described == described;
  });
  return found != list.end() ? &*found : nullptr;
}

void OnGeometry(void* data, wl_output* output, int32_t /*x*/, int32_t /*y*/, int32_t /*width_mm*/,
                int32_t /*height_mm*/, int32_t /*subpixel*/, const char* /*make*/,
                const char* /*model*/, int32_t transform) {
  // The transforms alternate: 0, 90, 180, 270 degrees, then the same flipped.
  if (WlOutput* o = Find(Of(data), output)) o->turned = transform % 2 != 0;
}

void OnMode(void* data, wl_output* output, uint32_t flags, int32_t width, int32_t height,
            int32_t /*refresh*/) {
  WlOutput* o = Find(Of(data), output);
  if (o == nullptr || (flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  o->mode = BoundedSize({width, height});
}

// A new mode or turn may change the largest window that fits.
void OnDone(void* data, wl_output* output) {
  if (const WlOutput* o = Find(Of(data), output); o != nullptr && o->entered) KitOnRepaintNeeded();
}

void OnScale(void* data, wl_output* output, int32_t factor) {
  if (WlOutput* o = Find(Of(data), output)) {
    o->scale = std::clamp<int32_t>(factor, 1, kLargestWholeScale);
  }
  KitOnRepaintNeeded();  // the window redraws at the new scale, if it is on this output
}

// Bound at version 3 at most: the later events (name, description) are never sent.
constexpr wl_output_listener kOutputListener = [] {
  wl_output_listener listener{};
  listener.geometry = OnGeometry;
  listener.mode = OnMode;
  listener.done = OnDone;
  listener.scale = OnScale;
  return listener;
}();

void OnLogicalPosition(void* /*data*/, zxdg_output_v1* /*described*/, int32_t /*x*/,
                       int32_t /*y*/) {}

void OnLogicalSize(void* data, zxdg_output_v1* described, int32_t width, int32_t height) {
  if (WlOutput* o = FindDescribed(Of(data), described)) o->logical = BoundedSize({width, height});
}

void OnDescribed(void* /*data*/, zxdg_output_v1* /*described*/) {}

// Bound at version 1: name and description (version 2) are never sent.
constexpr zxdg_output_v1_listener kDescriptionListener = [] {
  zxdg_output_v1_listener listener{};
  listener.logical_position = OnLogicalPosition;
  listener.logical_size = OnLogicalSize;
  listener.done = OnDescribed;
  return listener;
}();

void Describe(WlOutputs& outputs, WlOutput& o, zxdg_output_manager_v1* manager) {
  if (manager == nullptr || o.described != nullptr) return;
  o.described = zxdg_output_manager_v1_get_xdg_output(manager, o.output);
  zxdg_output_v1_add_listener(o.described, &kDescriptionListener, &outputs);
}

}  // namespace

void WlAddOutput(WlOutputs& outputs, wl_output* output, zxdg_output_manager_v1* manager) {
  outputs.outputs.push_back({output, 1, false, {}, false, nullptr, {}});
  wl_output_add_listener(output, &kOutputListener, &outputs);
  Describe(outputs, outputs.outputs.back(), manager);
}

void WlDescribeOutputs(WlOutputs& outputs, zxdg_output_manager_v1* manager) {
  for (WlOutput& o : outputs.outputs) Describe(outputs, o, manager);
}

void WlReleaseOutputs(WlOutputs& outputs) {
  for (const WlOutput& o : outputs.outputs) {
    if (o.described != nullptr) zxdg_output_v1_destroy(o.described);
    if (wl_output_get_version(o.output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
      wl_output_release(o.output);
    } else {
      wl_output_destroy(o.output);
    }
  }
  outputs = WlOutputs{};
}

void WlEnteredOutput(WlOutputs& outputs, wl_output* output) {
  if (WlOutput* o = Find(outputs, output)) o->entered = true;
  ++outputs.changes;
}

void WlLeftOutput(WlOutputs& outputs, wl_output* output) {
  if (WlOutput* o = Find(outputs, output)) o->entered = false;
  ++outputs.changes;
}

namespace {

bool OnAny(const std::vector<WlOutput>& list) {
  return std::any_of(list.begin(), list.end(), [](const WlOutput& o) { return o.entered; });
}

// The entered output of the largest scale, the first of them. Before the surface is on any, the
// same of all outputs: a new window is sized before the compositor says where it shows it, and
// it is most often the one output there is. Null where there is no output.
const WlOutput* ScalingOutput(const WlOutputs& outputs) {
  const auto& list = outputs.outputs;
  const bool on_any = OnAny(list);
  const auto rank = [on_any](const WlOutput& o) { return o.entered || !on_any ? o.scale : 0; };
  const auto found =
      std::max_element(list.begin(), list.end(),
                       [&rank](const WlOutput& a, const WlOutput& b) { return rank(a) < rank(b); });
  return found != list.end() && rank(*found) > 0 ? &*found : nullptr;
}

}  // namespace

int WlSurfaceScale(const WlOutputs& outputs) {
  const WlOutput* o = ScalingOutput(outputs);
  return o != nullptr ? o->scale : 1;
}

namespace {

PixelSize Turned(const WlOutput& o) {
  return o.turned ? PixelSize{o.mode.height, o.mode.width} : o.mode;
}

// An output's mode in logical units at scale n / 120.
PixelSize Logical(const WlOutput& o, int64_t scale) {
  const PixelSize mode = Turned(o);
  return {static_cast<int>(mode.width * int64_t{kScaleDenominator} / scale),
          static_cast<int>(mode.height * int64_t{kScaleDenominator} / scale)};
}

}  // namespace

int WlOutputFractionalScale(const WlOutputs& outputs) {
  const WlOutput* o = ScalingOutput(outputs);
  if (o == nullptr || o->logical.width <= 0 || o->mode.width <= 0) return 0;
  // The logical size is the mode at the scale, rounded: the nearest 120th undoes the rounding.
  const int64_t mode = Turned(*o).width;
  const int64_t scale = (mode * kScaleDenominator + o->logical.width / 2) / o->logical.width;
  return static_cast<int>(std::clamp<int64_t>(scale, kSmallestSurfaceScale, kLargestSurfaceScale));
}

PixelSize WlSurfaceRoom(const WlOutputs& outputs, int surface_scale) {
  const WlOutput* scaling = ScalingOutput(outputs);
  const bool on_any = OnAny(outputs.outputs);
  PixelSize room;
  for (const WlOutput& o : outputs.outputs) {
    if (on_any && !o.entered) continue;
    const int scale = &o == scaling ? surface_scale : o.scale * kScaleDenominator;
    const PixelSize logical = Logical(o, std::max(1, scale));
    if (int64_t{logical.width} * logical.height > int64_t{room.width} * room.height) {
      room = logical;
    }
  }
  return room;
}

PixelSize WlLargestOutput(const WlOutputs& outputs, int surface_scale) {
  PixelSize largest;
  for (const WlOutput& o : outputs.outputs) {
    const PixelSize mode = Turned(o);
    // A fractional output tells only the next whole scale: its mode bounds it at its own scale.
    const PixelSize logical = Logical(o, int64_t{o.scale} * kScaleDenominator);
    const int64_t width = int64_t{logical.width} * surface_scale / kScaleDenominator;
    const int64_t height = int64_t{logical.height} * surface_scale / kScaleDenominator;
    largest = {std::max({largest.width, mode.width, BoundedSide(width)}),
               std::max({largest.height, mode.height, BoundedSide(height)})};
  }
  return largest;
}
