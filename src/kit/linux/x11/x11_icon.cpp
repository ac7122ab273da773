// The window's icon for X window managers, panels and task switchers: _NET_WM_ICON holding the
// program's icon at its small sizes, drawn at start-up by icon.cpp, the drawing the packaged icon
// files are made from, so the window shows the very pixels of the installed icons.
//
// Needs: an X window (any visual: the property is 32-bit ARGB whatever the window's depth).
// Cannot: give the larger sizes (panels show 16 to 48 pixels, and each size is sent to every
// client that reads the property), nor an icon where the window manager reads only the packaged
// one by the desktop entry's name.
#include "kit/linux/x11/x11_icon.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

#include "kit/icon.h"
#include "kit/linux/x11/x11_library.h"

namespace {

// The sizes panels and task switchers show.
constexpr std::array<int, 3> kWindowIconSizes = {16, 32, 48};
constexpr unsigned long kOpaque = 0xFF000000;

// _NET_WM_ICON's layout: for each size its width, its height, then its pixels as ARGB, rows top
// to bottom. Format 32 properties travel as longs in Xlib, whatever a long's width.
void AppendIcon(std::vector<unsigned long>& property, const DrawScreen& icon) {
  property.push_back(static_cast<unsigned long>(icon.width));
  property.push_back(static_cast<unsigned long>(icon.height));
  std::transform(icon.pixels.begin(), icon.pixels.end(), std::back_inserter(property),
                 [](uint32_t pixel) { return kOpaque | pixel; });
}

}  // namespace

void X11SetWindowIcon(Display* display, Window window) {
  std::vector<unsigned long> property;
  for (const IconDesign& design : kIconDesigns) {
    if (std::find(kWindowIconSizes.begin(), kWindowIconSizes.end(), design.size) !=
        kWindowIconSizes.end()) {
      AppendIcon(property, DrawIcon(design));
    }
  }
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(property.data()),
                  static_cast<int>(property.size()));
}
