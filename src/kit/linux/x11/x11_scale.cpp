// The X11 window's whole-number scale: Xft.dpi, which desktops set in the root window's
// RESOURCE_MANAGER for a scaled display, in steps of 96 dpi, as large as fits the work area; and
// the change of that property, which the window follows while it runs.
//
// Needs: Xlib; a window manager's _NET_WORKAREA where there is one. Cannot: scale by a fraction
// (144 dpi keeps scale 1: a stretch by 1.5 would blur the lattice's lines), count the window
// manager's frame in the fit (it is known only once the window is mapped), nor tell one monitor's
// density from another's: X has one Xft.dpi.
#include "kit/linux/x11/x11_scale.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kBaseDpi = 96;  // scale 1
constexpr std::string_view kDpiResource = "Xft.dpi";
constexpr std::string_view kBlanks = " \t";
// Resource strings are small; this bounds a broken one.
constexpr long kLongestResources = 1 << 20;
constexpr int kWorkAreaFields = 4;  // x, y, width, height for each desktop

// A property's 32-bit values (Xlib hands them as longs); empty where it is unset.
std::vector<long> CardinalProperty(Display* display, Window window, const char* name) {
  const Atom property = XInternAtom(display, name, True);
  std::vector<long> values;
  if (property == None) return values;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, kLongestResources, False, XA_CARDINAL, &type,
                         &format, &count, &left, &data) == Success &&
      type == XA_CARDINAL && format == 32) {
    const auto* longs = reinterpret_cast<const long*>(data);
    values.assign(longs, longs + count);
  }
  if (data != nullptr) XFree(data);
  return values;
}

}  // namespace

double X11DpiOfResources(std::string_view resources) {
  while (!resources.empty()) {
    const size_t end = std::min(resources.find('\n'), resources.size());
    std::string_view line = resources.substr(0, end);
    resources.remove_prefix(std::min(end + 1, resources.size()));
    line.remove_prefix(std::min(line.find_first_not_of(kBlanks), line.size()));
    if (!line.starts_with(kDpiResource)) continue;
    line.remove_prefix(kDpiResource.size());
    line.remove_prefix(std::min(line.find_first_not_of(kBlanks), line.size()));
    if (!line.starts_with(':')) continue;
    // Read as Xft reads it: the number that begins the value.
    const std::string value(line.substr(1));
    char* after = nullptr;
    const double dpi = std::strtod(value.c_str(), &after);
    return after != value.c_str() && dpi > 0 ? dpi : 0;
  }
  return 0;
}

int X11WindowScale(double dpi, PixelSize picture, PixelSize room) {
  constexpr int kLargestScale = 16;  // no display is denser; it bounds a silly Xft.dpi
  const int most = static_cast<int>(std::clamp(dpi / kBaseDpi, 1.0, double{kLargestScale}));
  return FittingScale(most, picture, kScaleDenominator, room);
}

double X11ReadDpi(Display* display) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  double dpi = 0;
  if (XGetWindowProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, 0,
                         kLongestResources, False, XA_STRING, &type, &format, &count, &left,
                         &data) == Success &&
      type == XA_STRING && format == 8) {
    dpi = X11DpiOfResources({reinterpret_cast<const char*>(data), count});
  }
  if (data != nullptr) XFree(data);
  return dpi;
}

PixelSize X11WorkArea(Display* display) {
  const Window root = DefaultRootWindow(display);
  const std::vector<long> areas = CardinalProperty(display, root, "_NET_WORKAREA");
  const std::vector<long> desktop = CardinalProperty(display, root, "_NET_CURRENT_DESKTOP");
  const size_t first = (desktop.empty() ? 0 : static_cast<size_t>(desktop[0])) * kWorkAreaFields;
  if (first + kWorkAreaFields <= areas.size() && areas[first + 2] > 0 && areas[first + 3] > 0) {
    return {static_cast<int>(areas[first + 2]), static_cast<int>(areas[first + 3])};
  }
  const int screen = DefaultScreen(display);
  return {DisplayWidth(display, screen), DisplayHeight(display, screen)};
}

void X11WatchResources(Display* display) {
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, root, &attributes) == 0) return;
  XSelectInput(display, root, attributes.your_event_mask | PropertyChangeMask);
}

bool X11ResourcesChanged(const XEvent& event) {
  return event.type == PropertyNotify && event.xproperty.atom == XA_RESOURCE_MANAGER &&
         event.xproperty.window == DefaultRootWindow(event.xproperty.display);
}
