// Puts the draw screen in an X window with XPutImage.
#include "kit/x11_present.h"

#include <X11/Xutil.h>

#include <bit>
#include <cstdint>

namespace {

// The draw screen's pixels are 0x00RRGGBB words, which an X visual takes as they are only if its
// masks say so.
bool TakesXrgbWords(const XWindowAttributes& attributes) {
  const Visual* visual = attributes.visual;
  return (attributes.depth == 24 || attributes.depth == 32) && visual->red_mask == 0xFF0000 &&
         visual->green_mask == 0x00FF00 && visual->blue_mask == 0x0000FF;
}

}  // namespace

void OpenX11Presenter(X11Presenter& presenter, Display* display, Window window) {
  presenter = {};
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0 || !TakesXrgbWords(attributes)) {
    return;
  }
  GC gc = XCreateGC(display, window, 0, nullptr);
  if (gc == nullptr) return;
  // The X server paints exposed parts black at once; the kit repaints them from the draw screen.
  XSetWindowBackground(display, window, 0);
  presenter = {display, window, gc, attributes.depth};
}

void CloseX11Presenter(X11Presenter& presenter) {
  if (presenter.display != nullptr) XFreeGC(presenter.display, presenter.gc);
  presenter = {};
}

void PresentX11(const X11Presenter& target, const DrawScreen& screen) {
  XImage image{};
  image.width = screen.width;
  image.height = screen.height;
  image.format = ZPixmap;
  // XPutImage only reads the pixels.
  image.data = const_cast<char*>(reinterpret_cast<const char*>(screen.pixels.data()));
  image.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = image.byte_order;
  image.bitmap_pad = 32;
  image.depth = target.depth;
  image.bytes_per_line = screen.width * static_cast<int>(sizeof(uint32_t));
  image.bits_per_pixel = 32;
  image.red_mask = 0xFF0000;
  image.green_mask = 0x00FF00;
  image.blue_mask = 0x0000FF;
  if (XInitImage(&image) == 0) return;
  XPutImage(target.display, target.window, target.gc, &image, 0, 0, 0, 0,
            static_cast<unsigned>(screen.width), static_cast<unsigned>(screen.height));
  XFlush(target.display);
}
