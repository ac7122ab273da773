// The program's icon drawn with the kit's raster (icon.h). Pure memory work, no window system.
#include "kit/icon.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

}  // namespace

bool IconDesignFits(const IconDesign& design) {
  return design.pitch() * design.cells + design.thickness == design.size;
}

DrawScreen DrawIcon(const IconDesign& design) {
  DrawScreen screen;
  ResizeDrawScreen(screen, design.size, design.size);
  FillDrawScreen(screen, kBlack);
  // The raster widens a line to -(t-1)/2 .. t/2 around its centre: centring at offset (t-1)/2
  // puts line k on pixels k*pitch .. k*pitch + t - 1.
  const int centre = (design.thickness - 1) / 2;
  const int last = design.size - 1;
  for (int k = 0; k <= design.cells; ++k) {
    const int at = k * design.pitch() + centre;
    RasterLine(screen, 0, at, last, at, kWhite, design.thickness);
    RasterLine(screen, at, 0, at, last, kWhite, design.thickness);
  }
  return screen;
}
