// Puts the draw screen in an X window with XPutImage (x11_present.h).
//
// Needs: a visual of 8, 16, 24 or 32 bits a pixel: TrueColor or DirectColor with any channel
// masks, or an indexed one (PseudoColor, GrayScale, StaticColor, StaticGray) of 8 colours or more.
// Cannot: draw on 1- or 4-bit pixel formats, nor on a DirectColor window whose colormap it may not
// write; the open says so, before the window is shown.
#include "kit/linux/x11/x11_present.h"

#include <bit>
#include <cstddef>

#include "kit/linux/x11/x11_library.h"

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

// An image header only: it tells the server's bits a pixel and row length for this depth.
XImage* ImageHeader(Display* display, Visual* visual, int depth, PixelSize size) {
  return XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                      static_cast<unsigned>(size.width), static_cast<unsigned>(size.height), 32, 0);
}

// What the picture goes through at `scale`: the converted image of its size, or the scaled copy
// of its words (none at scale 1). False if the image cannot be made.
bool PrepareScale(X11Presenter& p, int scale) {
  const PixelSize size = {p.picture.width * scale, p.picture.height * scale};
  const auto pixels = static_cast<size_t>(size.width) * static_cast<size_t>(size.height);
  if (!p.converted) {
    p.scaled.assign(scale > 1 ? pixels : 0, 0);
    p.scaled.shrink_to_fit();  // back at scale 1, the larger copy's memory is given back
    return true;
  }
  DestroyImage(p.image);
  p.image = ImageHeader(p.display, p.visual, p.depth, size);
  p.image_pixels.clear();
  if (p.image == nullptr) return false;
  p.layout.bytes_per_line = p.image->bytes_per_line;
  p.image_pixels.resize(static_cast<size_t>(p.image->bytes_per_line) * size.height);
  p.image_pixels.shrink_to_fit();
  p.image->data = reinterpret_cast<char*>(p.image_pixels.data());
  return true;
}

}  // namespace

StartError X11OpenPresenter(X11Presenter& presenter, Display* display, Window window,
                            const XWindowAttributes& attributes, PixelSize picture) {
  presenter = {};
  XImage* image = ImageHeader(display, attributes.visual, attributes.depth, picture);
  if (image == nullptr || !SupportedBitsPerPixel(image->bits_per_pixel)) {
    DestroyImage(image);
    return NoPicture(VisualName(attributes) + " has a pixel size the kit cannot draw");
  }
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
  presenter.visual = attributes.visual;
  presenter.picture = picture;
  presenter.converted = !TakesXrgbWords(attributes, image->bits_per_pixel);
  presenter.layout = {image->bits_per_pixel, image->byte_order == MSBFirst, image->bytes_per_line};
  DestroyImage(image);
  presenter.place = PlacePicture({attributes.width, attributes.height}, picture);
  if (!PrepareScale(presenter, presenter.place.scale)) {
    X11ClosePresenter(presenter);
    return NoPicture("no image of the picture's size for " + VisualName(attributes));
  }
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

// `size` words of 0x00RRGGBB put at the picture's place.
void PutXrgbWords(const X11Presenter& target, const uint32_t* words, PixelSize size) {
  XImage image{};
  image.width = size.width;
  image.height = size.height;
  image.format = ZPixmap;
  // XPutImage only reads the pixels.
  image.data = const_cast<char*>(reinterpret_cast<const char*>(words));
  image.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = image.byte_order;
  image.bitmap_pad = 32;
  image.depth = target.depth;
  image.bytes_per_line = size.width * static_cast<int>(sizeof(uint32_t));
  image.bits_per_pixel = 32;
  image.red_mask = 0xFF0000;
  image.green_mask = 0x00FF00;
  image.blue_mask = 0x0000FF;
  if (XInitImage(&image) == 0) return;
  XPutImage(target.display, target.window, target.gc, &image, 0, 0, target.place.x, target.place.y,
            static_cast<unsigned>(size.width), static_cast<unsigned>(size.height));
}

}  // namespace

void X11PlacePicture(X11Presenter& presenter, PixelSize window) {
  const PicturePlace place = PlacePicture(window, presenter.picture);
  if (place == presenter.place) return;
  if (place.scale != presenter.place.scale && !PrepareScale(presenter, place.scale)) {
    KitLog(kNoPicture, "no image of the picture's size at its new scale");
  }
  presenter.place = place;
  // What the picture covered before may now lie outside it.
  XClearWindow(presenter.display, presenter.window);
}

void X11PutScreen(X11Presenter& presenter, const DrawScreen& screen) {
  const int k = presenter.place.scale;
  const PixelSize size = {screen.width * k, screen.height * k};
  XImage* image = presenter.image;
  if (!presenter.converted && k == 1) {
    PutXrgbWords(presenter, screen.pixels.data(), size);
  } else if (!presenter.converted) {
    PutScaledPicture(screen, {k, 0, 0}, 0, presenter.scaled.data(), size);
    PutXrgbWords(presenter, presenter.scaled.data(), size);
  } else if (image != nullptr && size.width == image->width && size.height == image->height) {
    ConvertPixels(screen.pixels.data(), screen.width, screen.height, k, presenter.map,
                  presenter.layout, presenter.image_pixels.data());
    XPutImage(presenter.display, presenter.window, presenter.gc, image, 0, 0, presenter.place.x,
              presenter.place.y, static_cast<unsigned>(image->width),
              static_cast<unsigned>(image->height));
  }
  XFlush(presenter.display);
}
