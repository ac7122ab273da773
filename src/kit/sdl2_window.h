// The SDL2 side of the Linux platform (sdl2_window.cpp): the window on X11, or on whatever video
// driver SDL_VIDEODRIVER names.
#pragma once

#include "kit/platform.h"

bool Sdl2OpenWindow(const KitSettings& settings);
void Sdl2CloseWindow();
void Sdl2PumpEvents();
void Sdl2Present(const DrawScreen& screen);
