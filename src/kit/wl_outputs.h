// The outputs a Wayland window is on and their scale (wl_outputs.cpp).
#pragma once

struct wl_output;

// Watches an output the registry bound (at a version that tells its scale).
void WlAddOutput(wl_output* output);
void WlReleaseOutputs();
// The window's surface entered or left an output.
void WlEnteredOutput(wl_output* output);
void WlLeftOutput(wl_output* output);
// The largest scale of the outputs the surface is on: every output shows it crisp at that scale
// (an output of a smaller scale takes whole pixels away). 1 before it is on any.
int WlSurfaceScale();
