// The draw screen's words in an X visual's own pixel format (x11_convert.h). The picture holds few
// colours, so the last colour's pixel is kept and most pixels cost a compare and a store.
#include "kit/linux/x11/x11_convert.h"

#include <bit>
#include <cstddef>
#include <cstring>

namespace {

// Half of this, 127, is added before the divisions by it below, which makes them round to nearest
// instead of down.
constexpr int kChannelMax = 255;

// Shifting a 32-bit value by 32 is undefined, so that depth is answered apart; depth 24 gives
// 0xFFFFFF.
uint32_t DepthMask(int depth) { return depth >= 32 ? ~uint32_t{0} : (uint32_t{1} << depth) - 1; }

bool IsContiguous(uint32_t mask) {
  if (mask == 0) return false;
  // A single run plus one shares no bit with the run: 0xF800 shifts down to 0x1F, and 0x1F & 0x20
  // is 0, while 5 & 6 is 4. Zero is refused first, since its 32 trailing zeros would be an
  // undefined shift.
  const uint32_t run = mask >> std::countr_zero(mask);
  return (run & (run + 1)) == 0;
}

// The 8-bit channel value v as the channel's own bits: v scaled to the mask's width, rounded to
// nearest, then shifted into place.
void FillChannel(std::array<uint32_t, 256>& part, uint32_t mask) {
  const int shift = std::countr_zero(mask);
  const uint64_t top = mask >> shift;
  for (int v = 0; v <= kChannelMax; ++v) {
    // With mask 0xF800, top is 31 and v = 128 gives (3968 + 127) / 255 = 16, stored as 0x8000. The
    // product is 64-bit because a wide mask would overflow 32 bits.
    const uint64_t level = (static_cast<uint64_t>(v) * top + kChannelMax / 2) / kChannelMax;
    part[v] = static_cast<uint32_t>(level << shift);
  }
}

// Storing byte by byte makes the result independent of the host's byte order and of alignment,
// which 3-byte pixels need.
template <int kBytes, bool kMsbFirst>
void StorePixel(uint8_t* out, uint32_t pixel) {
  for (int b = 0; b < kBytes; ++b) {
    const int shift = 8 * (kMsbFirst ? kBytes - 1 - b : b);
    out[b] = static_cast<uint8_t>(pixel >> shift);
  }
}

template <int kBytes, bool kMsbFirst>
void ConvertRows(const uint32_t* pixels, int width, int height, const PixelMap& map,
                 int bytes_per_line, uint8_t* out) {
  uint32_t last_rgb = 0;
  // Black is really mapped here, since its pixel need not be 0; the first compare then holds for
  // any map.
  uint32_t last_pixel = MapColor(map, 0);
  for (int y = 0; y < height; ++y) {
    const uint32_t* from = pixels + static_cast<ptrdiff_t>(y) * width;
    uint8_t* to = out + static_cast<ptrdiff_t>(y) * bytes_per_line;
    for (int x = 0; x < width; ++x, to += kBytes) {
      // The unused top byte is dropped so that words differing only there count as one colour.
      const uint32_t rgb = from[x] & 0xFFFFFF;
      if (rgb != last_rgb) {
        last_rgb = rgb;
        last_pixel = MapColor(map, rgb);
      }
      StorePixel<kBytes, kMsbFirst>(to, last_pixel);
    }
  }
}

// A converted row of `width` pixels at the start of `row`, each made `scale` pixels wide in
// place: from the last pixel back, so that none is overwritten before it is read.
template <int kBytes>
void WidenRow(uint8_t* row, int width, int scale) {
  for (int x = width - 1; x >= 0; --x) {
    // The copy is needed at x = 0, where source and destination are the same bytes.
    uint8_t pixel[kBytes];
    std::memcpy(pixel, row + static_cast<ptrdiff_t>(x) * kBytes, kBytes);
    uint8_t* to = row + static_cast<ptrdiff_t>(x) * scale * kBytes;
    for (int i = 0; i < scale; ++i)
      std::memcpy(to + static_cast<ptrdiff_t>(i) * kBytes, pixel, kBytes);
  }
}

// Scale 1 converts the rows in one pass, the common case kept as fast as before; a larger scale
// converts each row, widens it and copies it down.
template <int kBytes, bool kMsbFirst>
void ConvertScaled(const uint32_t* pixels, int width, int height, int scale, const PixelMap& map,
                   int bytes_per_line, uint8_t* out) {
  if (scale == 1) {
    ConvertRows<kBytes, kMsbFirst>(pixels, width, height, map, bytes_per_line, out);
    return;
  }
  // Only the pixels are copied down; padding up to bytes_per_line is left as it was.
  const auto row_bytes = static_cast<size_t>(width) * scale * kBytes;
  for (int y = 0; y < height; ++y) {
    uint8_t* first = out + static_cast<ptrdiff_t>(y) * scale * bytes_per_line;
    ConvertRows<kBytes, kMsbFirst>(pixels + static_cast<ptrdiff_t>(y) * width, width, 1, map,
                                   bytes_per_line, first);
    WidenRow<kBytes>(first, width, scale);
    for (int copy = 1; copy < scale; ++copy) {
      std::memcpy(first + static_cast<ptrdiff_t>(copy) * bytes_per_line, first, row_bytes);
    }
  }
}

// Picks the byte order once per picture, so the pixel loop has no test for it.
template <int kBytes>
void ConvertInByteOrder(const uint32_t* pixels, int width, int height, int scale,
                        const PixelMap& map, const PixelLayout& layout, uint8_t* out) {
  if (layout.msb_first) {
    ConvertScaled<kBytes, true>(pixels, width, height, scale, map, layout.bytes_per_line, out);
  } else {
    ConvertScaled<kBytes, false>(pixels, width, height, scale, map, layout.bytes_per_line, out);
  }
}

}  // namespace

bool MakeMaskedPixelMap(PixelMap& map, uint32_t red_mask, uint32_t green_mask, uint32_t blue_mask,
                        int depth) {
  const uint32_t all = red_mask | green_mask | blue_mask;
  // The depth range is checked before DepthMask shifts by it. Disjoint masks matter because
  // MapColor adds the parts: without shared bits no carry can spill into another channel. On
  // failure the map is left unchanged.
  const bool valid = depth > 0 && depth <= 32 && IsContiguous(red_mask) &&
                     IsContiguous(green_mask) && IsContiguous(blue_mask) &&
                     (red_mask & green_mask) == 0 && (red_mask & blue_mask) == 0 &&
                     (green_mask & blue_mask) == 0 && (all & ~DepthMask(depth)) == 0;
  if (!valid) return false;
  map = {};
  FillChannel(map.red, red_mask);
  FillChannel(map.green, green_mask);
  FillChannel(map.blue, blue_mask);
  // Depth 32 with three 8-bit masks in the low 24 bits gives 0xFF000000; depth 24 with the same
  // masks gives 0.
  map.fill = DepthMask(depth) & ~all;
  return true;
}

int CubeLevels(int colormap_entries) {
  if (colormap_entries >= kMaxCubeColors) return 4;
  if (colormap_entries >= 8) return 2;
  return 0;
}

// Takes 2 to 4 levels, as the palette holds 64 entries. The parts are digits in base `levels`, so
// their sum is the cube index: white at 4 levels is 48 + 12 + 3 = 63.
void MakeCubePixelMap(PixelMap& map, int levels) {
  map = {};
  map.indexed = true;
  for (int v = 0; v <= kChannelMax; ++v) {
    // At 4 levels, v = 42 gives 253 / 255 = 0 and v = 43 gives 256 / 255 = 1.
    const auto level = static_cast<uint32_t>((v * (levels - 1) + kChannelMax / 2) / kChannelMax);
    map.red[v] = level * static_cast<uint32_t>(levels * levels);
    map.green[v] = level * static_cast<uint32_t>(levels);
    map.blue[v] = level;
  }
}

void MakeBlackAndWhitePixelMap(PixelMap& map, uint32_t black_pixel, uint32_t white_pixel) {
  constexpr int kLevels = 2;
  constexpr uint32_t kHalf = 0x8000;
  MakeCubePixelMap(map, kLevels);
  for (int i = 0; i < kLevels * kLevels * kLevels; ++i) {
    const Rgb16 c = CubeColor(kLevels, i);
    // The weights add up to 1000, so the sum stays below 2^32. Full green alone gives 38469, which
    // is white; red and blue together give 27065, which is black.
    const uint32_t luma = (299u * c.red + 587u * c.green + 114u * c.blue) / 1000u;
    map.palette[i] = luma >= kHalf ? white_pixel : black_pixel;
  }
}

// Undoes the index MakeCubePixelMap builds: at 4 levels, 27 splits into 1, 2 and 3, giving 21845,
// 43690 and 65535. One level would divide by zero.
Rgb16 CubeColor(int levels, int index) {
  constexpr int kTop = 0xFFFF;
  const auto scale = [levels](int level) {
    return static_cast<uint16_t>(level * kTop / (levels - 1));
  };
  return {scale(index / (levels * levels)), scale(index / levels % levels), scale(index % levels)};
}

uint32_t MapColor(const PixelMap& map, uint32_t rgb) {
  const uint32_t sum =
      map.red[(rgb >> 16) & 0xFF] + map.green[(rgb >> 8) & 0xFF] + map.blue[rgb & 0xFF];
  return map.indexed ? map.palette[sum] : sum | map.fill;
}

// These are the sizes ConvertPixels has a case for; with any other it writes nothing.
bool SupportedBitsPerPixel(int bits_per_pixel) {
  return bits_per_pixel == 8 || bits_per_pixel == 16 || bits_per_pixel == 24 ||
         bits_per_pixel == 32;
}

void ConvertPixels(const uint32_t* pixels, int width, int height, int scale, const PixelMap& map,
                   const PixelLayout& layout, uint8_t* out) {
  switch (layout.bits_per_pixel) {
    // One-byte pixels have no byte order, so msb_first is not read.
    case 8:
      ConvertScaled<1, false>(pixels, width, height, scale, map, layout.bytes_per_line, out);
      break;
    case 16:
      ConvertInByteOrder<2>(pixels, width, height, scale, map, layout, out);
      break;
    case 24:
      ConvertInByteOrder<3>(pixels, width, height, scale, map, layout, out);
      break;
    case 32:
      ConvertInByteOrder<4>(pixels, width, height, scale, map, layout, out);
      break;
    default:
      break;
  }
}
