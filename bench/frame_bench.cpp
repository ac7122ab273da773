// One frame's kit work with no window: the lattice recorded and compared with the frame on screen
// (unchanged, the steady state), the same frame rasterised (changed), next to a plain memset of
// the draw screen, and the conversion some X visuals need.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "kit/kit.h"
#include "kit/linux/x11/x11_convert.h"
#include "kit/platform.h"
#include "kit/raster.h"
#include "lattice.h"

namespace {

constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kGrey = 0x00C0C0C0;

// The program's 79 lines, through the kit.
void DrawLattice(uint32_t color) {
  const auto c = static_cast<int32_t>(color);
  for (int y = 0; y <= kGridBottom; y += kPitch) DrawLine(0, y, kGridRight, y, c, 1);
  for (int x = 0; x <= kGridRight; x += kPitch) DrawLine(x, 0, x, kGridBottom, c, 1);
}

void StartHeadlessKit() {
  SetGraphicsMode(kWidth, kHeight, 32, 60);
  StartKit();
}

// Clear, 79 lines and flip, the same every frame: recorded, compared, neither drawn nor shown.
void BM_KitFrameUnchanged(benchmark::State& state) {
  StartHeadlessKit();
  for (auto _ : state) {
    ClearScreen();
    DrawLattice(kWhite);
    FlipScreen();
  }
  EndKit();
}
BENCHMARK(BM_KitFrameUnchanged);

// The same with the colour alternating, so every frame is rasterised.
void BM_KitFrameChanged(benchmark::State& state) {
  StartHeadlessKit();
  bool grey = false;
  for (auto _ : state) {
    ClearScreen();
    DrawLattice(grey ? kGrey : kWhite);
    FlipScreen();
    grey = !grey;
  }
  EndKit();
}
BENCHMARK(BM_KitFrameChanged);

// The raster alone: clear and 79 lines straight onto a draw screen.
void BM_RasterFrame(benchmark::State& state) {
  DrawScreen screen;
  ResizeDrawScreen(screen, kWidth, kHeight);
  for (auto _ : state) {
    FillDrawScreen(screen, 0);
    for (int y = 0; y <= kGridBottom; y += kPitch)
      RasterLine(screen, 0, y, kGridRight, y, kWhite, 1);
    for (int x = 0; x <= kGridRight; x += kPitch)
      RasterLine(screen, x, 0, x, kGridBottom, kWhite, 1);
    benchmark::DoNotOptimize(screen.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RasterFrame);

// What any frame drawn from scratch pays at least: blanking 800x600x4 bytes.
void BM_MemsetDrawScreen(benchmark::State& state) {
  DrawScreen screen;
  ResizeDrawScreen(screen, kWidth, kHeight);
  for (auto _ : state) {
    std::memset(screen.pixels.data(), 0, screen.pixels.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(screen.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemsetDrawScreen);

// What an X visual that does not take the draw screen's words costs a changed frame or an
// exposure: the lattice converted to 8 bits through the colour cube, to 16-bit 565 and to 30-bit.
void BM_ConvertLattice(benchmark::State& state) {
  const int bits_per_pixel = static_cast<int>(state.range(0));
  DrawScreen screen;
  ResizeDrawScreen(screen, kWidth, kHeight);
  for (int y = 0; y <= kGridBottom; y += kPitch) RasterLine(screen, 0, y, kGridRight, y, kWhite, 1);
  for (int x = 0; x <= kGridRight; x += kPitch) RasterLine(screen, x, 0, x, kGridBottom, kWhite, 1);
  PixelMap map;
  if (bits_per_pixel == 8) {
    MakeCubePixelMap(map, 4);
  } else if (bits_per_pixel == 16) {
    MakeMaskedPixelMap(map, 0xF800, 0x7E0, 0x1F, 16);
  } else {
    MakeMaskedPixelMap(map, 0x3FF00000, 0xFFC00, 0x3FF, 30);
  }
  const PixelLayout layout{bits_per_pixel, false, kWidth * bits_per_pixel / 8};
  std::vector<uint8_t> image(static_cast<size_t>(layout.bytes_per_line) * kHeight);
  for (auto _ : state) {
    ConvertPixels(screen.pixels.data(), kWidth, kHeight, 1, map, layout, image.data());
    benchmark::DoNotOptimize(image.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ConvertLattice)->Arg(8)->Arg(16)->Arg(32);

}  // namespace

// A platform with no window and a clock that never moves, so the pacer never sleeps.
StartError PlatformOpenWindow(const KitSettings& /*settings*/) { return {}; }
void PlatformCloseWindow() {}
void PlatformPumpEvents() {}
void PlatformPresent(const DrawScreen& /*screen*/) {}
LentScreen PlatformLendScreen(const uint32_t* /*shown*/) { return {}; }
void PlatformPresentLent() {}
int64_t PlatformNowNs() { return 0; }
void PlatformSleepUntilNs(int64_t /*deadline_ns*/) {}

BENCHMARK_MAIN();
