// The Xlib anchor: the least a plain Xlib program does to show corvantis's picture. It makes an
// 800x600 window with XCreateSimpleWindow, puts the lattice in it with one XPutImage at each
// Expose, and waits for Escape or a close request; no frame loop. bench/anchor_measure.py holds
// corvantis's peak memory and start-up to it.
//
// Needs: an X server whose default visual takes 0x00RRGGBB words (24-bit TrueColor), as Xvfb's
// does.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "lattice.h"

namespace {

constexpr char kTitle[] = "xlib-lattice";
constexpr uint32_t kWhite = 0xFFFFFF;

std::vector<uint32_t> DrawLattice() {
  std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight, 0);
  for (int y = 0; y <= kGridBottom; ++y) {
    for (int x = 0; x <= kGridRight; ++x) {
      if (y % kPitch == 0 || x % kPitch == 0) pixels[static_cast<size_t>(y) * kWidth + x] = kWhite;
    }
  }
  return pixels;
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "xlib_lattice: no X display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, kWidth,
                                            kHeight, 0, 0, BlackPixel(display, screen));
  XStoreName(display, window, kTitle);
  Atom close_request = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &close_request, 1);
  XSelectInput(display, window, ExposureMask | KeyPressMask);
  std::vector<uint32_t> pixels = DrawLattice();
  XImage* image =
      XCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                   0, reinterpret_cast<char*>(pixels.data()), kWidth, kHeight, 32, 0);
  GC gc = XCreateGC(display, window, 0, nullptr);
  XMapWindow(display, window);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == Expose && event.xexpose.count == 0) {
      XPutImage(display, window, gc, image, 0, 0, 0, 0, kWidth, kHeight);
    } else if (event.type == KeyPress && XLookupKeysym(&event.xkey, 0) == XK_Escape) {
      break;
    } else if (event.type == ClientMessage &&
               static_cast<Atom>(event.xclient.data.l[0]) == close_request) {
      break;
    }
  }
  image->data = nullptr;  // the vector's
  XDestroyImage(image);
  XFreeGC(display, gc);
  XCloseDisplay(display);
  return 0;
}
