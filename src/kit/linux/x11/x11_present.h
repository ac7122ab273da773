// Puts the draw screen in an X window with XPutImage, each pixel a block of the largest whole
// scale the window holds, centred: as it is where the window's visual takes the draw screen's
// 0x00RRGGBB words (through a scaled copy above scale 1), else converted (x11_convert.cpp) into
// an image of the visual's own format, remade when the scale changes.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/linux/scale_layout.h"
#include "kit/linux/x11/x11_convert.h"
#include "kit/platform.h"
#include "kit/raster.h"

// What a failure to show the window's picture says first.
constexpr const char* kNoPicture = "cannot show the window's picture";

struct X11Presenter {
  Display* display = nullptr;  // null: not presenting through X
  Window window = 0;
  GC gc = nullptr;
  int depth = 0;
  Visual* visual = nullptr;
  bool converted = false;   // the visual takes no XRGB words: the screen goes through `image`
  XImage* image = nullptr;  // converted: the picture at its scale in the visual's format
  std::vector<uint8_t> image_pixels;
  std::vector<uint32_t> scaled;  // not converted, above scale 1: the picture's words at its scale
  PixelMap map;
  PixelLayout layout;
  PixelSize picture;  // the draw screen's size
  PicturePlace place;
};

// Prepares presenting a draw screen of `picture`'s size into the window, which `attributes`
// describes as it was made (its visual, depth, colormap, screen and size: the server is not asked
// again) and whose own requests the server has checked: the colours from the window's colormap
// and the window's black background, each request checked with the server before it returns, and
// the picture placed in the window as large as it is. On failure the presenter is left closed.
StartError X11OpenPresenter(X11Presenter& presenter, Display* display, Window window,
                            const XWindowAttributes& attributes, PixelSize picture);
void X11ClosePresenter(X11Presenter& presenter);
// Places the picture in a window now `window` pixels large (PlacePicture); the window is cleared
// to black where the place changed, and the next X11PutScreen draws there.
void X11PlacePicture(X11Presenter& presenter, PixelSize window);
void X11PutScreen(X11Presenter& presenter, const DrawScreen& screen);
