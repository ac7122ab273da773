// Puts the draw screen in an X window with XPutImage, without a second copy where the window's
// visual takes the draw screen's 0x00RRGGBB words as they are.
#pragma once

#include <X11/Xlib.h>

#include "kit/raster.h"

struct X11Presenter {
  Display* display = nullptr;  // null: not presenting through X
  Window window = 0;
  GC gc = nullptr;
  int depth = 0;
};

// Prepares presenting into the window; leaves the presenter closed if its visual is not one this
// file can draw on.
void OpenX11Presenter(X11Presenter& presenter, Display* display, Window window);
void CloseX11Presenter(X11Presenter& presenter);
void PresentX11(const X11Presenter& presenter, const DrawScreen& screen);
