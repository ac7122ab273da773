// The outputs a Wayland window is on, their scale and size (wl_outputs.cpp).
#pragma once

#include <vector>

#include "kit/linux/scale_layout.h"

struct wl_output;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

// An output the compositor announced, as it last described itself.
struct WlOutput {
  wl_output* output = nullptr;
  int scale = 1;
  bool entered = false;
  PixelSize mode;       // the current mode, in device pixels
  bool turned = false;  // a quarter or three-quarter turn: the mode's sides are swapped
  zxdg_output_v1* described = nullptr;
  PixelSize logical;  // its size in logical units, as xdg-output tells it; 0 x 0: not told
};

// Every output the compositor announced. Their listeners keep its address: it stays where it is
// until WlReleaseOutputs.
struct WlOutputs {
  std::vector<WlOutput> outputs;
  // How many times the surface has entered or left an output: the outputs it is on change with it.
  unsigned changes = 0;
};

// Watches an output the registry bound (at a version that tells its scale), and its logical size
// where the xdg-output manager is bound (null: not yet, or not offered).
void WlAddOutput(WlOutputs& outputs, wl_output* output, zxdg_output_manager_v1* manager);
// The xdg-output manager is bound: the logical size of the outputs already announced is watched.
void WlDescribeOutputs(WlOutputs& outputs, zxdg_output_manager_v1* manager);
// Releases each output with its description; the manager is the caller's.
void WlReleaseOutputs(WlOutputs& outputs);
// The window's surface entered or left an output.
void WlEnteredOutput(WlOutputs& outputs, wl_output* output);
void WlLeftOutput(WlOutputs& outputs, wl_output* output);
// The largest scale of the outputs the surface is on: every output shows it crisp at that scale
// (an output of a smaller scale takes whole pixels away). Before it is on any, the largest of all
// outputs'; 1 where there are none.
int WlSurfaceScale(const WlOutputs& outputs);
// The scale, n / 120, of the output that sets the surface's scale as its mode and its logical
// size (xdg-output) give it: a fractional output's, which wl_output rounds up to a whole one.
// 0 where the compositor does not tell the logical size.
int WlOutputFractionalScale(const WlOutputs& outputs);
// The room the window has where the compositor sets no bounds, in logical units: the largest of
// the outputs the surface is on (of all outputs before it is on any), each as it is turned and
// at its own scale, the one that sets the surface's scale at `surface_scale` (n / 120: the
// compositor's fractional scale where it gives one). The window may take any one of them whole,
// so a size that a denser output's smaller room would force (and that would move the window off
// it, and back) is not taken while the window is also on a roomier one. 0 x 0 where no output has
// a mode.
PixelSize WlSurfaceRoom(const WlOutputs& outputs, int surface_scale);
// The largest side of any output, each way, in device pixels at the surface's scale (n / 120)
// and at its own: the most a window's buffer needs. 0 x 0 where no output has a mode.
PixelSize WlLargestOutput(const WlOutputs& outputs, int surface_scale);
