// Writes the program's icon, the white lattice on black that the kit draws (src/kit/icon.cpp), as
// PNGs, an SVG and a Windows .ico into the directory named on the command line.
//
// Usage: make_icons OUTPUT_DIRECTORY. The files are committed beside this source; a test checks
// that this program still makes them byte for byte.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "kit/icon.h"
#include "kit/raster.h"

namespace {

// The SVG is the largest design, scalable.
constexpr IconDesign kScalableDesign = kIconDesigns.back();
// The sizes the .ico holds: Windows' small and large icons at 100, 125, 150 and 200 % and
// Explorer's largest, so that Windows never resamples one. The largest is stored as PNG, the
// others as bitmaps.
constexpr std::array<int, 8> kIcoSizes = {16, 20, 24, 32, 40, 48, 64, 256};
constexpr int kIcoPngFromSize = 256;

constexpr int kZlibLevel = 9;

using Bytes = std::vector<uint8_t>;

uint32_t PixelAt(const DrawScreen& screen, int x, int y) {
  return screen
      .pixels[static_cast<size_t>(y) * static_cast<size_t>(screen.width) + static_cast<size_t>(x)];
}

void AppendBigEndian32(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void AppendLittleEndian(Bytes& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void AppendPngChunk(Bytes& out, const char* type, const Bytes& body) {
  AppendBigEndian32(out, static_cast<uint32_t>(body.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), body.begin(), body.end());
  out.insert(out.end(), typed.begin(), typed.end());
  AppendBigEndian32(out,
                    static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// An 8-bit RGBA PNG (opaque), every row unfiltered: the simplest form every decoder reads,
// Windows' icon loader included.
Bytes EncodePng(const DrawScreen& screen) {
  Bytes rows;
  for (int y = 0; y < screen.height; ++y) {
    rows.push_back(0);  // filter type: none
    for (int x = 0; x < screen.width; ++x) {
      const uint32_t pixel = PixelAt(screen, x, y);
      rows.insert(rows.end(), {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                               static_cast<uint8_t>(pixel), 0xFF});
    }
  }
  uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
  Bytes packed(packed_size);
  if (compress2(packed.data(), &packed_size, rows.data(), static_cast<uLong>(rows.size()),
                kZlibLevel) != Z_OK) {
    return {};
  }
  packed.resize(packed_size);

  Bytes header;
  AppendBigEndian32(header, static_cast<uint32_t>(screen.width));
  AppendBigEndian32(header, static_cast<uint32_t>(screen.height));
  header.insert(header.end(),
                {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter set, no interlace
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  AppendPngChunk(png, "IHDR", header);
  AppendPngChunk(png, "IDAT", packed);
  AppendPngChunk(png, "IEND", {});
  return png;
}

// An icon bitmap as an .ico stores it: a BITMAPINFOHEADER of twice the height (picture and mask),
// 32-bit BGRA rows bottom to top, then the 1-bit AND mask, all zero since every pixel is opaque.
Bytes EncodeIcoBitmap(const DrawScreen& screen) {
  constexpr uint32_t kInfoHeaderSize = 40;
  const auto width = static_cast<uint32_t>(screen.width);
  const auto height = static_cast<uint32_t>(screen.height);
  const uint32_t mask_row_bytes = (width + 31) / 32 * 4;
  Bytes out;
  AppendLittleEndian(out, kInfoHeaderSize, 4);
  AppendLittleEndian(out, width, 4);
  AppendLittleEndian(out, 2 * height, 4);
  AppendLittleEndian(out, 1, 2);   // planes
  AppendLittleEndian(out, 32, 2);  // bits per pixel
  AppendLittleEndian(out, 0, 4);   // BI_RGB
  AppendLittleEndian(out, width * height * 4 + mask_row_bytes * height, 4);
  for (int i = 0; i < 4; ++i) AppendLittleEndian(out, 0, 4);  // resolution, palette
  for (int y = screen.height - 1; y >= 0; --y) {
    for (int x = 0; x < screen.width; ++x) {
      AppendLittleEndian(out, 0xFF000000 | PixelAt(screen, x, y), 4);
    }
  }
  out.insert(out.end(), size_t{mask_row_bytes} * size_t{height}, 0);
  return out;
}

Bytes EncodeIco(const std::vector<DrawScreen>& screens) {
  std::vector<Bytes> images;
  images.reserve(screens.size());
  for (const DrawScreen& screen : screens) {
    images.push_back(screen.width >= kIcoPngFromSize ? EncodePng(screen) : EncodeIcoBitmap(screen));
  }
  constexpr uint32_t kHeaderSize = 6;
  constexpr uint32_t kEntrySize = 16;
  Bytes out;
  AppendLittleEndian(out, 0, 2);  // reserved
  AppendLittleEndian(out, 1, 2);  // type: icon
  AppendLittleEndian(out, static_cast<uint32_t>(images.size()), 2);
  uint32_t offset = kHeaderSize + kEntrySize * static_cast<uint32_t>(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    const int size = screens[i].width;
    const auto stored_size = static_cast<uint32_t>(size >= 256 ? 0 : size);  // 0 means 256
    AppendLittleEndian(out, stored_size, 1);
    AppendLittleEndian(out, stored_size, 1);
    AppendLittleEndian(out, 0, 1);   // no palette
    AppendLittleEndian(out, 0, 1);   // reserved
    AppendLittleEndian(out, 1, 2);   // planes
    AppendLittleEndian(out, 32, 2);  // bits per pixel
    AppendLittleEndian(out, static_cast<uint32_t>(images[i].size()), 4);
    AppendLittleEndian(out, offset, 4);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const Bytes& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

// A filled rectangle as an SVG element: x, y, width, height.
std::string SvgRect(int x, int y, int width, int height, const char* fill) {
  std::string rect = "<rect x=\"";
  rect += std::to_string(x);
  rect += "\" y=\"";
  rect += std::to_string(y);
  rect += "\" width=\"";
  rect += std::to_string(width);
  rect += "\" height=\"";
  rect += std::to_string(height);
  rect += "\" fill=\"";
  rect += fill;
  rect += "\"/>\n";
  return rect;
}

// The black square and one rectangle per line, in the same places as the raster's pixels.
std::string EncodeSvg(const IconDesign& design) {
  const std::string size = std::to_string(design.size);
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
  svg += size;
  svg += "\" height=\"";
  svg += size;
  svg += "\" viewBox=\"0 0 ";
  svg += size;
  svg += " ";
  svg += size;
  svg += "\">\n";
  svg += SvgRect(0, 0, design.size, design.size, "#000");
  for (int k = 0; k <= design.cells; ++k) {
    const int at = k * design.pitch();
    svg += SvgRect(at, 0, design.thickness, design.size, "#fff");
    svg += SvgRect(0, at, design.size, design.thickness, "#fff");
  }
  svg += "</svg>\n";
  return svg;
}

bool WriteFile(const std::string& path, const std::string& contents) {
  std::ofstream file(path, std::ios::binary);
  file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  file.close();
  if (!file) std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
  return static_cast<bool>(file);
}

bool WriteFile(const std::string& path, const Bytes& contents) {
  return !contents.empty() && WriteFile(path, std::string(contents.begin(), contents.end()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icons OUTPUT_DIRECTORY\n");
    return 2;
  }
  const std::string directory = argv[1];
  std::vector<DrawScreen> ico_screens;
  bool written = true;
  for (const IconDesign& design : kIconDesigns) {
    if (!IconDesignFits(design)) {
      std::fprintf(stderr, "make_icons: the %d-pixel lattice does not fit its size\n", design.size);
      return 1;
    }
    const DrawScreen screen = DrawIcon(design);
    written = WriteFile(directory + "/corvantis-" + std::to_string(design.size) + ".png",
                        EncodePng(screen)) &&
              written;
    for (int size : kIcoSizes) {
      if (size == design.size) ico_screens.push_back(screen);
    }
  }
  written = WriteFile(directory + "/corvantis.svg", EncodeSvg(kScalableDesign)) && written;
  written = WriteFile(directory + "/corvantis.ico", EncodeIco(ico_screens)) && written;
  return written ? 0 : 1;
}
