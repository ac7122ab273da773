// Puts the draw screen in an X window with XPutImage (x11_present.h).
//
// Needs: a visual of 8, 16, 24 or 32 bits a pixel: TrueColor or DirectColor with any channel
// masks, or an indexed one (PseudoColor, GrayScale, StaticColor, StaticGray) of 8 colours or more.
// Cannot: draw on 1- or 4-bit pixel formats, nor on a DirectColor window whose colormap it may not
// write; the open says so, before the window is shown.
#include "kit/x11_present.h"

#include <X11/Xutil.h>

#include <bit>
#include <cstddef>

namespace {

// The first X error while the presenter opens, caught there instead of ending the program.
int g_open_error = Success;

int CatchOpenError(Display* /*display*/, XErrorEvent* event) {
  if (g_open_error == Success) g_open_error = event->error_code;
  return 0;
}

bool IsIndexed(int visual_class) {
  return visual_class == PseudoColor || visual_class == GrayScale || visual_class == StaticColor ||
         visual_class == StaticGray;
}

const char* ClassName(int visual_class) {
  switch (visual_class) {
    case StaticGray:
      return "StaticGray";
    case GrayScale:
      return "GrayScale";
    case StaticColor:
      return "StaticColor";
    case PseudoColor:
      return "PseudoColor";
    case TrueColor:
      return "TrueColor";
    case DirectColor:
      return "DirectColor";
    default:
      return "unknown";
  }
}

std::string VisualName(const XWindowAttributes& attributes) {
  return std::string("the window's visual (") + ClassName(attributes.visual->c_class) + ", depth " +
         std::to_string(attributes.depth) + ")";
}

// The draw screen's words go to the server as they are only where the visual's masks say so; at
// depth 32 the bits outside the masks are alpha, which the words leave transparent.
bool TakesXrgbWords(const XWindowAttributes& attributes, int bits_per_pixel) {
  const Visual* visual = attributes.visual;
  return attributes.depth == 24 && bits_per_pixel == 32 && visual->red_mask == 0xFF0000 &&
         visual->green_mask == 0x00FF00 && visual->blue_mask == 0x0000FF;
}

// A DirectColor pixel's channels are looked up in the window's colormap. Straight ramps there make
// each channel's top value full intensity and 0 none, as on TrueColor.
void StoreLinearRamps(Display* display, Colormap colormap, const Visual& visual) {
  constexpr unsigned kTop = 0xFFFF;
  const struct {
    unsigned long mask;
    char flag;
  } channels[] = {
      {visual.red_mask, DoRed}, {visual.green_mask, DoGreen}, {visual.blue_mask, DoBlue}};
  std::vector<XColor> cells;
  for (const auto& channel : channels) {
    const int shift = std::countr_zero(channel.mask);
    const unsigned long top = channel.mask >> shift;
    for (unsigned long level = 0; level <= top; ++level) {
      XColor cell{};
      cell.pixel = level << shift;
      cell.red = cell.green = cell.blue = static_cast<unsigned short>(level * kTop / top);
      cell.flags = channel.flag;
      cells.push_back(cell);
    }
  }
  XStoreColors(display, colormap, cells.data(), static_cast<int>(cells.size()));
}

// The cube's colours from the window's colormap: exact on a dynamic visual, the nearest the server
// has on a static one (black and white are in every one).
bool AllocateCube(Display* display, Colormap colormap, int levels, PixelMap& map) {
  MakeCubePixelMap(map, levels);
  for (int i = 0; i < levels * levels * levels; ++i) {
    const Rgb16 color = CubeColor(levels, i);
    XColor cell{};
    cell.red = color.red;
    cell.green = color.green;
    cell.blue = color.blue;
    if (XAllocColor(display, colormap, &cell) == 0) return false;
    map.palette[i] = static_cast<uint32_t>(cell.pixel);
  }
  return true;
}

// The colours for an indexed visual. On the default visual they come from the screen's default
// colormap, which the screen shows the window through with or without a window manager: the
// cube where it has room, else its black and white pixels, which it always has. A window on
// another visual allocates the cube from its own colormap.
bool AllocateIndexedColors(Display* display, Window window, const XWindowAttributes& attributes,
                           PixelMap& map) {
  const int levels = CubeLevels(attributes.visual->map_entries);
  if (levels == 0) return false;
  Screen* screen = attributes.screen;
  if (attributes.visual != DefaultVisualOfScreen(screen)) {
    return AllocateCube(display, attributes.colormap, levels, map);
  }
  const Colormap shared = DefaultColormapOfScreen(screen);
  if (!AllocateCube(display, shared, levels, map)) {
    MakeBlackAndWhitePixelMap(map, static_cast<uint32_t>(BlackPixelOfScreen(screen)),
                              static_cast<uint32_t>(WhitePixelOfScreen(screen)));
  }
  if (attributes.colormap != shared) XSetWindowColormap(display, window, shared);
  return true;
}

StartError NoPicture(const std::string& why) { return StartFailure(kNoPicture, why); }

StartError MakePixelMap(Display* display, Window window, const XWindowAttributes& attributes,
                        PixelMap& map) {
  const Visual& visual = *attributes.visual;
  if (IsIndexed(visual.c_class)) {
    if (!AllocateIndexedColors(display, window, attributes, map)) {
      return NoPicture("cannot allocate colours from the colormap of " + VisualName(attributes));
    }
    return {};
  }
  if (!MakeMaskedPixelMap(map, static_cast<uint32_t>(visual.red_mask),
                          static_cast<uint32_t>(visual.green_mask),
                          static_cast<uint32_t>(visual.blue_mask), attributes.depth)) {
    return NoPicture("no channel masks to draw with in " + VisualName(attributes));
  }
  if (visual.c_class == DirectColor) StoreLinearRamps(display, attributes.colormap, visual);
  return {};
}

void DestroyImage(XImage* image) {
  if (image == nullptr) return;
  image->data = nullptr;  // the presenter's vector owns the pixels
  XDestroyImage(image);
}

}  // namespace

StartError X11OpenPresenter(X11Presenter& presenter, Display* display, Window window, int width,
                            int height) {
  presenter = {};
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) {
    return NoPicture("the X server does not describe the window");
  }
  // An image header only: it tells the server's bits a pixel and row length for this depth.
  XImage* image =
      XCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0,
                   nullptr, static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
  if (image == nullptr || !SupportedBitsPerPixel(image->bits_per_pixel)) {
    DestroyImage(image);
    return NoPicture(VisualName(attributes) + " has a pixel size the kit cannot draw");
  }
  // Errors of requests already made are SDL's; from here on they are the presenter's.
  XSync(display, False);
  g_open_error = Success;
  XErrorHandler previous = XSetErrorHandler(CatchOpenError);
  StartError why = MakePixelMap(display, window, attributes, presenter.map);
  const bool mapped = why.empty();
  GC gc = XCreateGC(display, window, 0, nullptr);
  // The X server paints exposed parts black at once; the kit repaints them from the draw screen.
  XSetWindowBackground(display, window, MapColor(presenter.map, 0));
  XSync(display, False);
  XSetErrorHandler(previous);
  if (!mapped || g_open_error != Success || gc == nullptr) {
    if (mapped) {
      char text[128] = "";
      XGetErrorText(display, g_open_error, text, sizeof text);
      why = NoPicture("the X server refused to prepare " + VisualName(attributes) + ": " + text);
    }
    if (gc != nullptr) XFreeGC(display, gc);
    DestroyImage(image);
    presenter = {};
    return why;
  }
  presenter.display = display;
  presenter.window = window;
  presenter.gc = gc;
  presenter.depth = attributes.depth;
  if (TakesXrgbWords(attributes, image->bits_per_pixel)) {
    DestroyImage(image);
    return {};
  }
  presenter.layout = {image->bits_per_pixel, image->byte_order == MSBFirst, image->bytes_per_line};
  presenter.image_pixels.resize(static_cast<size_t>(image->bytes_per_line) * height);
  image->data = reinterpret_cast<char*>(presenter.image_pixels.data());
  presenter.image = image;
  return {};
}

void X11ClosePresenter(X11Presenter& presenter) {
  if (presenter.display != nullptr) {
    DestroyImage(presenter.image);
    XFreeGC(presenter.display, presenter.gc);
  }
  presenter = {};
}

namespace {

void PutXrgbWords(const X11Presenter& target, const DrawScreen& screen) {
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
}

}  // namespace

void X11PutScreen(X11Presenter& presenter, const DrawScreen& screen) {
  XImage* image = presenter.image;
  if (image == nullptr) {
    PutXrgbWords(presenter, screen);
  } else if (screen.width == image->width && screen.height == image->height) {
    ConvertPixels(screen.pixels.data(), screen.width, screen.height, presenter.map,
                  presenter.layout, presenter.image_pixels.data());
    XPutImage(presenter.display, presenter.window, presenter.gc, image, 0, 0, 0, 0,
              static_cast<unsigned>(image->width), static_cast<unsigned>(image->height));
  }
  XFlush(presenter.display);
}
