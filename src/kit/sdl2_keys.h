// The SDL2 platform's key numbering (sdl2_keys.cpp), apart so tests can reach it.
#pragma once

// The kit's (DirectInput) code of an SDL scan code; 0 for keys the numbering has no code for.
int KitCodeOfSdlScancode(int sdl_scancode);
