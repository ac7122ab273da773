// The program's icon: the white lattice on black at each size it comes in, drawn with the kit's
// raster. The icon generator (packaging/icons/make_icons.cpp) writes these pictures into the
// packaged files, and the X11 window gives the small ones to the window manager, so both show the
// same pixels.
#pragma once

#include <array>

#include "kit/raster.h"

// A lattice drawn edge to edge: `cells` cells a side, lines `thickness` pixels wide every `pitch`
// pixels, the last line on the far edge.
struct IconDesign {
  int size;
  int cells;
  int thickness;
  int pitch() const { return (size - thickness) / cells; }
};

// A lattice in proportion to the window's would be a white square at 16 pixels, so there are two
// designs, each scaled by whole pixels: 3 x 3 cells up to 48 pixels and 9 x 9 cells (every third
// line of which is the small design) from 64, lines a fifth and a seventh of the pitch.
constexpr std::array<IconDesign, 9> kIconDesigns = {{
    {16, 3, 1},
    {20, 3, 2},
    {24, 3, 3},
    {32, 3, 2},
    {40, 3, 4},
    {48, 3, 3},
    {64, 9, 1},
    {128, 9, 2},
    {256, 9, 4},
}};

// Whether the design's lines land exactly on its edges.
bool IconDesignFits(const IconDesign& design);
// The icon at the design's size, 0x00RRGGBB.
DrawScreen DrawIcon(const IconDesign& design);
