// The Wayland window's pair of shared-memory frame buffers, the frames put in them and the one
// lent to the kit's core to draw in (wl_buffers.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/platform.h"

struct wl_buffer;
struct wl_shm;
struct wl_surface;

constexpr int kWlBufferCount = 2;

struct WlBuffers {
  wl_surface* surface = nullptr;  // what the frames are attached to
  wl_buffer* buffers[kWlBufferCount] = {};
  uint32_t* pixels[kWlBufferCount] = {};
  bool held[kWlBufferCount] = {};    // attached and not yet released: the compositor may read it
  bool filled[kWlBufferCount] = {};  // written: its memory is the process's, not the kernel's zeros
  int lent = -1;  // the buffer lent to the core (WlLendBuffer) for the frame shown, else -1
  void* mapping = nullptr;
  size_t mapping_size = 0;
  int width = 0;  // in device pixels: the window's logical size times its scale
  int height = 0;
  bool waiting = false;  // a frame found both buffers held; the next release shows the latest
};

// Why the buffers could not be made, in a few words; empty when they were. At start-up that is a
// failure to start, later a frame the window cannot show.
using WlBuffersError = std::string;

// Both buffers, width x height XRGB8888 and all black, for frames attached to `surface`. Frames
// put in them must all be of the same size: only the picture's place is written.
WlBuffersError WlMakeBuffers(WlBuffers& buffers, wl_shm* shm, wl_surface* surface, int width,
                             int height);
void WlDestroyBuffers(WlBuffers& buffers);
// Attaches an all-black frame: what maps the window before the first flip.
void WlShowBlackFrame(WlBuffers& buffers);
// A buffer the compositor is not reading, lent for the core to draw the picture in as it is, where
// the buffers are exactly the picture's size: the one lent for `shown` when it is free, else a
// free one holding a copy of it (`shown` null: the core fills it). None where they are not that
// size, or both are held.
LentScreen WlLendBuffer(WlBuffers& buffers, const uint32_t* shown, int picture_width,
                        int picture_height);
// Commits the buffer last lent, as the core drew it, or again as the compositor holds it. The
// caller flushes.
void WlShowLentBuffer(WlBuffers& buffers);
// Puts the screen in a free buffer where PlacePicture places it, each of its pixels a block of
// the largest whole scale that fits, centred (the buffer stays black around it), and commits it.
// With both held, the frame waits for a release, which then shows the kit's latest
// (KitShownScreen). The caller flushes.
void WlShowFrame(WlBuffers& buffers, const DrawScreen& screen);
