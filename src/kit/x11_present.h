// Puts the draw screen in an X window with XPutImage: as it is where the window's visual takes the
// draw screen's 0x00RRGGBB words, else converted (x11_convert.cpp) into an image of the visual's
// own format that lives as long as the window.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/platform.h"
#include "kit/raster.h"
#include "kit/x11_convert.h"

// What a failure to show the window's picture says first.
constexpr const char* kNoPicture = "cannot show the window's picture";

struct X11Presenter {
  Display* display = nullptr;  // null: not presenting through X
  Window window = 0;
  GC gc = nullptr;
  int depth = 0;
  XImage* image = nullptr;  // null: the draw screen goes as it is
  std::vector<uint8_t> image_pixels;
  PixelMap map;
  PixelLayout layout;
};

// Prepares presenting a width x height draw screen into the window: the image, the colours from
// the window's colormap and the window's black background, each request checked with the server
// before it returns. On failure the presenter is left closed.
StartError X11OpenPresenter(X11Presenter& presenter, Display* display, Window window, int width,
                            int height);
void X11ClosePresenter(X11Presenter& presenter);
void X11PutScreen(X11Presenter& presenter, const DrawScreen& screen);
