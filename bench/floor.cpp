// The floor: the least a program on SDL2 can do for corvantis's picture. Every frame it blanks the
// window surface and draws the 79 lattice lines into it by hand, shows it, and sleeps to the next
// 60 Hz deadline. bench/run.sh measures corvantis against it; Escape or closing the window ends it,
// and it then prints its frame-interval statistics.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "frame_stats.h"
#include "lattice.h"
#include "pacing.h"

namespace {

constexpr char kTitle[] = "floor";

// False once Escape is pressed or the window is closed.
bool PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    if (event.type == SDL_QUIT) return false;
    if (event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) return false;
  }
  return true;
}

uint32_t* Row(SDL_Surface* surface, int y) {
  return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                     static_cast<ptrdiff_t>(y) * surface->pitch);
}

void DrawFrame(SDL_Surface* surface, uint32_t white) {
  for (int y = 0; y < kHeight; ++y) std::memset(Row(surface, y), 0, kWidth * sizeof(uint32_t));
  for (int y = 0; y <= kGridBottom; y += kPitch) {
    uint32_t* row = Row(surface, y);
    for (int x = 0; x <= kGridRight; ++x) row[x] = white;
  }
  for (int x = 0; x <= kGridRight; x += kPitch) {
    for (int y = 0; y <= kGridBottom; ++y) Row(surface, y)[x] = white;
  }
}

}  // namespace

// The frame loop, kept out of line so callgrind can count it alone (--toggle-collect=RunFrames*).
// Reports the intervals between its wake-ups to stderr at the end.
[[gnu::noinline]] void RunFrames(SDL_Window* window, uint32_t white) {
  static FrameStats stats;  // 40 KB: kept off the stack
  int64_t deadline = NowNs();
  while (PumpEvents()) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    DrawFrame(surface, white);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window);
    deadline += kFrameNs;
    SleepUntilNs(deadline);
    NoteFrame(stats, NowNs());
  }
  PrintFrameStats(stats, kRefreshRate);
}

int main() {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        kWidth, kHeight, SDL_WINDOW_SHOWN);
  SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
  if (surface == nullptr || surface->format->BytesPerPixel != 4 || surface->w < kWidth ||
      surface->h < kHeight) {
    std::fprintf(stderr, "floor: no 32-bit %dx%d window surface: %s\n", kWidth, kHeight,
                 SDL_GetError());
    SDL_Quit();
    return 1;
  }
  RunFrames(window, SDL_MapRGB(surface->format, 255, 255, 255));
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
