// The picture every bench program draws: corvantis's 800x600 screen and its lattice of 16-pixel
// cells over the upper-left 640x592 pixels.
#pragma once

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kPitch = 16;
constexpr int kGridRight = 640;
constexpr int kGridBottom = 592;
