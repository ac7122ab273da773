// Turns the draw screen's 0x00RRGGBB words into the pixels of an X visual's own format: masked
// channels (TrueColor, DirectColor) or entries of a small colour cube (the indexed visuals).
// Pure memory work with no X connection, so any format can be tested without a server.
#pragma once

#include <array>
#include <cstdint>

// The largest colour cube an indexed visual gets: 4 levels a channel.
constexpr int kMaxCubeColors = 64;

// How a colour becomes a pixel value: the sum of three per-channel parts looked up by the colour's
// bytes, then, on an indexed visual, that sum's entry in the palette allocated from the colormap.
struct PixelMap {
  std::array<uint32_t, 256> red{};
  std::array<uint32_t, 256> green{};
  std::array<uint32_t, 256> blue{};
  uint32_t fill = 0;  // bits set in every pixel: the alpha of a depth-32 visual, always opaque
  bool indexed = false;
  std::array<uint32_t, kMaxCubeColors> palette{};  // indexed: cube index to pixel value
};

// Where the pixels go: the image's bits a pixel (8, 16, 24 or 32), its byte order and row length.
struct PixelLayout {
  int bits_per_pixel = 32;
  bool msb_first = false;
  int bytes_per_line = 0;
};

// For TrueColor and DirectColor: each 8-bit channel scaled to its mask's width (so 255 is every
// bit of the channel set) and shifted into place. False when the masks are not three contiguous,
// disjoint, non-empty runs of bits within the depth.
bool MakeMaskedPixelMap(PixelMap& map, uint32_t red_mask, uint32_t green_mask, uint32_t blue_mask,
                        int depth);

// For the indexed visuals: how many levels a channel of the cube gets from a colormap of this
// many entries (4, or 2 for a small colormap), or 0 when even 8 colours do not fit.
int CubeLevels(int colormap_entries);
// Maps each channel to the nearest of `levels` evenly spaced levels and the colour to its cube
// index; the palette is left for the caller to fill with the pixels it allocates.
void MakeCubePixelMap(PixelMap& map, int levels);

// For an indexed colormap with no free cells: every colour becomes the nearer in brightness of
// the screen's black and white pixels, which every default colormap holds.
void MakeBlackAndWhitePixelMap(PixelMap& map, uint32_t black_pixel, uint32_t white_pixel);

struct Rgb16 {
  uint16_t red, green, blue;
};
// The colour of a cube entry in X's 16-bit channels: level 0 is 0, the top level 65535.
Rgb16 CubeColor(int levels, int index);

uint32_t MapColor(const PixelMap& map, uint32_t rgb);

bool SupportedBitsPerPixel(int bits_per_pixel);

// Writes width x height draw-screen pixels as the layout says, each a scale x scale block, row
// after row into `out`, which holds height * scale * bytes_per_line bytes.
void ConvertPixels(const uint32_t* pixels, int width, int height, int scale, const PixelMap& map,
                   const PixelLayout& layout, uint8_t* out);
