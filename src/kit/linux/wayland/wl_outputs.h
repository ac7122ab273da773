// The outputs a Wayland window is on, their scale and size (wl_outputs.cpp).
#pragma once

#include "kit/linux/scale_layout.h"

struct wl_output;

// Watches an output the registry bound (at a version that tells its scale).
void WlAddOutput(wl_output* output);
void WlReleaseOutputs();
// The window's surface entered or left an output.
void WlEnteredOutput(wl_output* output);
void WlLeftOutput(wl_output* output);
// The largest scale of the outputs the surface is on: every output shows it crisp at that scale
// (an output of a smaller scale takes whole pixels away). Before it is on any, the largest of all
// outputs'; 1 where there are none.
int WlSurfaceScale();
// The size in device pixels, as the output is turned, of the output that sets the surface's
// scale: the room the window has where the compositor sets no bounds. 0 x 0 where there is no
// output.
PixelSize WlSurfaceOutputSize();
