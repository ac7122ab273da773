// The X11 window's whole-number scale, from the desktop's Xft.dpi and the room on the screen
// (x11_scale.cpp).
#pragma once

#include <X11/Xlib.h>

#include <string_view>

#include "kit/linux/scale_layout.h"

// Xft.dpi in an X resources string (the root window's RESOURCE_MANAGER) as Xlib's resource
// manager resolves it for libXft (the last binding wins; Xft*dpi and *dpi match); 0 where it is
// not set or not a positive number.
double X11DpiOfResources(std::string_view resources);
// The largest whole scale up to dpi / 96 (at least 1) at which a window of the picture at that
// scale fits `room`.
int X11WindowScale(double dpi, PixelSize picture, PixelSize room);
// X11WindowScale in the default screen's room (X11WorkArea), which is asked for only where the
// dpi asks for more than scale 1.
int X11ScaleOnScreen(Display* display, double dpi, PixelSize picture);
// Xft.dpi as Xlib read it at connection: its copy of screen 0's RESOURCE_MANAGER, the one libXft
// reads, so no request to the server; 0 where it is not set.
double X11DpiAtConnection(Display* display);
// Xft.dpi as the root window's RESOURCE_MANAGER holds it now, the whole property whatever its size
// (Xlib's copy is read once, at connection): 0 where it is not set.
double X11ReadDpi(Display* display);
// The room a window has on the default screen: the work area (_NET_WORKAREA of the current
// desktop) where a window manager says it, else the whole screen (also for a current desktop that
// has no work area in the array).
PixelSize X11WorkArea(Display* display);
// Asks for the root window's property changes on this connection, which asks for no other of the
// root's events.
void X11WatchResources(Display* display);
// Whether the event says the root window's RESOURCE_MANAGER changed.
bool X11ResourcesChanged(const XEvent& event);
