// SDL's scan codes in the kit's numbering, where the X server names no keys (sdl2_keys.cpp).
#pragma once

// The kit's (DirectInput) code of an SDL scan code; 0 for keys the numbering has no code for.
int KitCodeOfSdlScancode(int sdl_scancode);
