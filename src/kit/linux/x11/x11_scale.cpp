// The X11 window's whole-number scale: Xft.dpi, which desktops set in the root window's
// RESOURCE_MANAGER for a scaled display, in steps of 96 dpi, as large as fits the work area; and
// the change of that property, which the window follows while it runs.
//
// Needs: Xlib; a window manager's _NET_WORKAREA where there is one. Cannot: scale by a fraction
// (144 dpi keeps scale 1: a stretch by 1.5 would blur the lattice's lines), count the window
// manager's frame in the fit (it is known only once the window is mapped), nor tell one monitor's
// density from another's: X has one Xft.dpi. Xft.dpi is read with Xlib's resource manager, as
// libXft reads it: the last binding wins, and loose ones (Xft*dpi, *dpi) match.
#include "kit/linux/x11/x11_scale.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/linux/x11/x11_library.h"

namespace {

constexpr double kBaseDpi = 96;  // scale 1
// A property is read in pieces of this many 32-bit units, all of it, whatever its size: the
// server bounds what one reply holds, and a desktop's resources may be megabytes.
constexpr long kPropertyPiece = 1 << 20;
constexpr unsigned long kWorkAreaFields = 4;  // x, y, width, height for each desktop

// A property of `type` in `format` (8 or 32), whole: its bytes, or its 32-bit values as Xlib hands
// them (longs, by bytes); false where it is unset or of another type.
bool ReadProperty(Display* display, Window window, Atom property, Atom wanted, int wanted_format,
                  std::string& whole) {
  whole.clear();
  for (long offset = 0;;) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(display, window, property, offset, kPropertyPiece, False,
                                         wanted, &type, &format, &count, &left, &data) == Success;
    const bool fits = read && type == wanted && format == wanted_format;
    if (fits) {
      // Format 32 comes as longs: each unit a long in the reply.
      const size_t unit = format == 32 ? sizeof(long) : 1;
      whole.append(reinterpret_cast<const char*>(data), count * unit);
    }
    if (data != nullptr) XFree(data);
    if (!fits) return false;
    if (left == 0 || count == 0) return true;
    // Offsets count 32-bit units; a format-8 piece is whole units unless it is the last.
    offset += static_cast<long>(format == 32 ? count : count / 4);
  }
}

// A property's 32-bit values as unsigned 32-bit numbers (Xlib sign-extends them into longs);
// empty where it is unset.
std::vector<uint32_t> CardinalProperty(Display* display, Window window, Atom property) {
  std::vector<uint32_t> values;
  std::string bytes;
  if (property == None || !ReadProperty(display, window, property, XA_CARDINAL, 32, bytes)) {
    return values;
  }
  const auto* longs = reinterpret_cast<const long*>(bytes.data());
  for (size_t i = 0; i < bytes.size() / sizeof(long); ++i) {
    values.push_back(static_cast<uint32_t>(static_cast<unsigned long>(longs[i])));
  }
  return values;
}

// XGetDefault's name and class for Xft.dpi: libXft asks for it so.
constexpr const char* kDpiName = "Xft.dpi";
constexpr const char* kDpiClass = "Program.Name";

// Whether a resource entry's name can bind Xft.dpi: its last component is dpi or the class Name
// (Xrm allows no wildcard last). Comments (!) and directives (#) cannot.
bool MayBindDpi(std::string_view entry) {
  entry.remove_prefix(std::min(entry.find_first_not_of(" \t"), entry.size()));
  if (entry.empty() || entry[0] == '!' || entry[0] == '#') return false;
  std::string_view name = entry.substr(0, entry.find(':'));
  name.remove_suffix(name.size() - (name.find_last_not_of(" \t") + 1));
  const std::string_view last = name.substr(name.find_last_of(".*") + 1);
  return last == "dpi" || last == "Name";
}

// The entries of `resources` that can bind Xft.dpi, in their order, each with the lines its
// value continues onto (a line ending in an odd number of backslashes goes on). Only these go to
// Xrm: it makes every name it reads a quark, and quarks are never freed, so a desktop's
// megabytes of other resources would stay in memory and grow it at each change.
std::string EntriesBindingDpi(std::string_view resources) {
  std::string kept;
  while (!resources.empty()) {
    size_t end = 0;
    for (;;) {
      end = std::min(resources.find('\n', end), resources.size());
      size_t backslashes = 0;
      while (backslashes < end && resources[end - 1 - backslashes] == '\\') ++backslashes;
      if (end == resources.size() || backslashes % 2 == 0) break;
      ++end;  // the entry goes on past this line break
    }
    const std::string_view entry = resources.substr(0, end);
    resources.remove_prefix(std::min(end + 1, resources.size()));
    if (MayBindDpi(entry)) kept.append(entry).append("\n");
  }
  return kept;
}

}  // namespace

double X11DpiOfResources(std::string_view resources) {
  XrmInitialize();
  // The resources up to a NUL, as Xlib takes the property.
  const std::string text = EntriesBindingDpi(resources.substr(0, resources.find('\0')));
  XrmDatabase database = XrmGetStringDatabase(text.c_str());
  if (database == nullptr) return 0;
  char* type = nullptr;
  XrmValue value{};
  double dpi = 0;
  if (XrmGetResource(database, kDpiName, kDpiClass, &type, &value) == True &&
      value.addr != nullptr) {
    // Read as Xft reads it: the number that begins the value.
    const std::string number(value.addr, value.size);
    char* after = nullptr;
    const double read = std::strtod(number.c_str(), &after);
    dpi = after != number.c_str() && read > 0 ? read : 0;
  }
  XrmDestroyDatabase(database);
  return dpi;
}

namespace {

// The largest scale Xft.dpi asks for, at least 1.
int MostScale(double dpi) {
  constexpr int kLargestScale = 16;  // no display is denser; it bounds a silly Xft.dpi
  return static_cast<int>(std::clamp(dpi / kBaseDpi, 1.0, double{kLargestScale}));
}

}  // namespace

int X11WindowScale(double dpi, PixelSize picture, PixelSize room) {
  return FittingScale(MostScale(dpi), picture, kScaleDenominator, room);
}

int X11ScaleOnScreen(Display* display, double dpi, PixelSize picture) {
  // Scale 1 is taken whatever the room: the work area is asked for only where it may be larger.
  if (MostScale(dpi) == 1) return 1;
  return X11WindowScale(dpi, picture, X11WorkArea(display));
}

double X11DpiAtConnection(Display* display) {
  const char* resources = XResourceManagerString(display);
  return resources != nullptr ? X11DpiOfResources(resources) : 0;
}

double X11ReadDpi(Display* display) {
  std::string resources;
  if (!ReadProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8,
                    resources)) {
    return 0;
  }
  return X11DpiOfResources(resources);
}

// The current desktop's work area, checked against the array in unsigned arithmetic: a desktop
// number past it (0xFFFFFFFF, "all desktops") gives the whole screen.
PixelSize X11WorkArea(Display* display) {
  const Window root = DefaultRootWindow(display);
  // Both atoms in one round trip at most (none where the window asked for them already); None
  // where nobody ever named them.
  const char* names[] = {"_NET_WORKAREA", "_NET_CURRENT_DESKTOP"};
  Atom atoms[std::size(names)] = {None, None};
  XInternAtoms(display, const_cast<char**>(names), static_cast<int>(std::size(names)), True, atoms);
  const std::vector<uint32_t> areas = CardinalProperty(display, root, atoms[0]);
  const std::vector<uint32_t> desktop = CardinalProperty(display, root, atoms[1]);
  const unsigned long current = desktop.empty() ? 0 : desktop[0];
  const unsigned long desktops = areas.size() / kWorkAreaFields;
  constexpr uint32_t kLongestSide = INT32_MAX;
  if (current < desktops) {
    const uint32_t width = areas[current * kWorkAreaFields + 2];
    const uint32_t height = areas[current * kWorkAreaFields + 3];
    if (width > 0 && height > 0 && width <= kLongestSide && height <= kLongestSide) {
      return {static_cast<int>(width), static_cast<int>(height)};
    }
  }
  const int screen = DefaultScreen(display);
  return {DisplayWidth(display, screen), DisplayHeight(display, screen)};
}

void X11WatchResources(Display* display) {
  XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask);
}

bool X11ResourcesChanged(const XEvent& event) {
  return event.type == PropertyNotify && event.xproperty.atom == XA_RESOURCE_MANAGER &&
         event.xproperty.window == DefaultRootWindow(event.xproperty.display);
}
