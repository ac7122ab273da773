// The outputs a Wayland window is on, their scale and size (wl_outputs.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "kit/linux/scale_layout.h"

struct wl_output;
struct wl_registry;

// Watches an output the registry bound (at a version that tells its scale).
void WlAddOutput(wl_output* output);
// Binds the global if it is one this file uses (zxdg_output_manager_v1).
void WlBindOutputGlobal(wl_registry* registry, uint32_t name, const std::string& interface);
void WlReleaseOutputs();
// The window's surface entered or left an output.
void WlEnteredOutput(wl_output* output);
void WlLeftOutput(wl_output* output);
// How many times the surface has entered or left an output: the outputs it is on change with it.
unsigned WlOutputChanges();
// The largest scale of the outputs the surface is on: every output shows it crisp at that scale
// (an output of a smaller scale takes whole pixels away). Before it is on any, the largest of all
// outputs'; 1 where there are none.
int WlSurfaceScale();
// The scale, n / 120, of the output that sets the surface's scale as its mode and its logical
// size (xdg-output) give it: a fractional output's, which wl_output rounds up to a whole one.
// 0 where the compositor does not tell the logical size.
int WlOutputFractionalScale();
// The room the window has where the compositor sets no bounds, in logical units: the largest of
// the outputs the surface is on (of all outputs before it is on any), each as it is turned and
// at its own scale, the one that sets the surface's scale at `surface_scale` (n / 120: the
// compositor's fractional scale where it gives one). The window may take any one of them whole,
// so a size that a denser output's smaller room would force (and that would move the window off
// it, and back) is not taken while the window is also on a roomier one. 0 x 0 where no output has
// a mode.
PixelSize WlSurfaceRoom(int surface_scale);
// The largest side of any output, each way, in device pixels at the surface's scale (n / 120)
// and at its own: the most a window's buffer needs. 0 x 0 where no output has a mode.
PixelSize WlLargestOutput(int surface_scale);
