// Corvantis version 0.01: a window with a white 16-pixel lattice, until Escape or close.
#include "corvantis.h"

#include <cstdint>

#include "kit/kit.h"

namespace {

// "Corvantis", an ideographic space (0x81 0x40), "ver0.01": code page 932, as the kit expects.
constexpr char kWindowTitle[] = "Corvantis\x81\x40ver0.01";
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr int kColorBits = 32;
constexpr int kRefreshRate = 60;
constexpr int kGridPitch = 16;
constexpr int kGridRight = 640;
constexpr int kGridBottom = 592;
constexpr int kLineThickness = 1;
constexpr int kWindowed = 1;
constexpr int kLogOff = 0;

}  // namespace

int RunCorvantis() {
  SetWindowTitle(kWindowTitle);
  SetLogOutput(kLogOff);
  ChangeWindowMode(kWindowed);
  SetGraphicsMode(kScreenWidth, kScreenHeight, kColorBits, kRefreshRate);
  if (StartKit() != 0) return -1;
  MainLoop();
  EndKit();
  return 0;
}

void MainLoop() {
  if (PumpMessages() != 0) return;
  do {
    if (CheckKeyDown(KEY_ESCAPE) != 0) return;
    ClearScreen();
    DrawGrid();
    FlipScreen();
  } while (PumpMessages() == 0);
}

void DrawGrid() {
  // Composed once, on the first frame, when the kit knows its screen format.
  static bool color_set = false;
  static int32_t white = 0;
  if (!color_set) {
    white = ComposeColor(255, 255, 255);
    color_set = true;
  }
  for (int y = 0; y <= kGridBottom; y += kGridPitch) {
    DrawLine(0, y, kGridRight, y, white, kLineThickness);
  }
  for (int x = 0; x <= kGridRight; x += kGridPitch) {
    DrawLine(x, 0, x, kGridBottom, white, kLineThickness);
  }
}
