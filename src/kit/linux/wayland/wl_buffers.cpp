// The Wayland window's frames: two wl_shm buffers in one memfd mapping, a frame copied into
// whichever the compositor has released, and a frame that found both held shown on the next
// release. Where a buffer is exactly the picture, the core draws in it instead and nothing is
// copied; the second buffer's memory is touched only once a frame finds the first held.
//
// Needs: wl_shm's XRGB8888, which every compositor must take. Cannot: scale by other than whole
// numbers (scale_layout.cpp), so a frame is only ever whole blocks of pure draw-screen colours.
#include "kit/linux/wayland/wl_buffers.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "kit/linux/scale_layout.h"
#include "kit/linux/wayland/wl_library.h"

namespace {

// XRGB8888's unused byte, set in every pixel sent: Weston 10's pixman renderer reads it as alpha
// and shows a window whose unused bytes are 0 as black.
constexpr uint32_t kUnusedByteSet = 0xFF000000u;

size_t PixelCount(const WlBuffers& b) {
  return static_cast<size_t>(b.width) * static_cast<size_t>(b.height);
}

void DamageAndCommit(const WlBuffers& b) {
  if (wl_surface_get_version(b.surface) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
    wl_surface_damage_buffer(b.surface, 0, 0, b.width, b.height);
  } else {
    wl_surface_damage(b.surface, 0, 0, b.width, b.height);
  }
  wl_surface_commit(b.surface);
}

void Attach(WlBuffers& b, int i) {
  wl_surface_attach(b.surface, b.buffers[i], 0, 0);
  DamageAndCommit(b);
  b.held[i] = true;
}

int FreeBuffer(const WlBuffers& b) {
  for (int i = 0; i < kWlBufferCount; ++i) {
    if (!b.held[i]) return i;
  }
  return -1;
}

// Black throughout, on its first use: frames only ever write the picture's own place, so what
// lies beyond it in a larger window stays black.
void FillOnFirstUse(WlBuffers& b, int i) {
  if (b.filled[i]) return;
  std::fill(b.pixels[i], b.pixels[i] + PixelCount(b), kUnusedByteSet);
  b.filled[i] = true;
}

int BufferHolding(const WlBuffers& b, const uint32_t* pixels) {
  for (int i = 0; i < kWlBufferCount; ++i) {
    if (pixels != nullptr && b.pixels[i] == pixels) return i;
  }
  return -1;
}

LentScreen Lend(WlBuffers& b, int i) {
  b.lent = i;
  b.filled[i] = true;  // the core writes every pixel, or it holds a whole frame already
  return {b.pixels[i], kUnusedByteSet};
}

// ftruncate past the process's file-size limit (ulimit -f) raises SIGXFSZ, which would kill the
// process before it could say why: ignored for the call, it fails with EFBIG instead.
bool SizeSharedMemory(int fd, size_t size) {
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &previous);
  const bool sized = ftruncate(fd, static_cast<off_t>(size)) == 0;
  const int error = errno;
  sigaction(SIGXFSZ, &previous, nullptr);
  errno = error;
  return sized;
}

void OnRelease(void* data, wl_buffer* released) {
  auto& b = *static_cast<WlBuffers*>(data);
  for (int i = 0; i < kWlBufferCount; ++i) {
    if (b.buffers[i] == released) b.held[i] = false;
  }
  if (!b.waiting) return;
  b.waiting = false;
  if (const DrawScreen* latest = KitShownScreen()) WlShowFrame(b, *latest);
}

constexpr wl_buffer_listener kBufferListener = [] {
  wl_buffer_listener listener{};
  listener.release = OnRelease;
  return listener;
}();

}  // namespace

WlBuffersError WlMakeBuffers(WlBuffers& b, wl_shm* shm, wl_surface* surface, int width,
                             int height) {
  b = WlBuffers{};
  b.surface = surface;
  b.width = width;
  b.height = height;
  // Sized in 64 bits and checked before anything is made: a pool's size, a buffer's offset and
  // its stride are 32-bit signed numbers on the wire.
  const int64_t pixels = int64_t{width} * height;
  const int64_t mapping_size = pixels * int64_t{sizeof(uint32_t)} * kWlBufferCount;
  if (width <= 0 || height <= 0 || pixels > kLargestBufferPixels || mapping_size > INT32_MAX) {
    return "buffers of " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels are more than the kit makes";
  }
  const int stride = width * static_cast<int>(sizeof(uint32_t));
  const size_t buffer_size = PixelCount(b) * sizeof(uint32_t);
  b.mapping_size = buffer_size * kWlBufferCount;
  const int fd = memfd_create("corvantis-frames", MFD_CLOEXEC);
  if (fd < 0) return "memfd_create failed";
  if (!SizeSharedMemory(fd, b.mapping_size)) {
    WlBuffersError why = std::string("cannot size their shared memory: ") + std::strerror(errno);
    close(fd);
    return why;
  }
  void* mapping = mmap(nullptr, b.mapping_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mapping == MAP_FAILED) {
    close(fd);
    return "cannot map the frame buffers' shared memory";
  }
  b.mapping = mapping;
  // The pool is only needed while the buffers are made.
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(b.mapping_size));
  for (int i = 0; i < kWlBufferCount; ++i) {
    const size_t offset = buffer_size * static_cast<size_t>(i);
    b.pixels[i] = static_cast<uint32_t*>(mapping) + offset / sizeof(uint32_t);
    b.buffers[i] = wl_shm_pool_create_buffer(pool, static_cast<int32_t>(offset), width, height,
                                             stride, WL_SHM_FORMAT_XRGB8888);
    wl_buffer_add_listener(b.buffers[i], &kBufferListener, &b);
  }
  wl_shm_pool_destroy(pool);
  close(fd);
  return {};
}

void WlDestroyBuffers(WlBuffers& b) {
  for (wl_buffer* buffer : b.buffers) {
    if (buffer != nullptr) wl_buffer_destroy(buffer);
  }
  if (b.mapping != nullptr) munmap(b.mapping, b.mapping_size);
  b = WlBuffers{};
}

// The last buffer, as the kernel gives it: its zeros are black, its memory stays unmade until a
// frame needs it, and the first flip finds the first buffer free. Weston 10's pixman renderer,
// which reads the unused byte as alpha, shows it black too.
void WlShowBlackFrame(WlBuffers& b) { Attach(b, kWlBufferCount - 1); }

LentScreen WlLendBuffer(WlBuffers& b, const uint32_t* shown, int picture_width,
                        int picture_height) {
  if (b.mapping == nullptr || b.width != picture_width || b.height != picture_height) return {};
  const int from = BufferHolding(b, shown);
  if (from >= 0 && !b.held[from]) return Lend(b, from);
  const int to = FreeBuffer(b);
  if (to < 0) return {};
  // Reading a held buffer is allowed; writing it is not.
  if (from >= 0) std::copy(b.pixels[from], b.pixels[from] + PixelCount(b), b.pixels[to]);
  return Lend(b, to);
}

void WlShowLentBuffer(WlBuffers& b) {
  if (b.lent < 0) return;
  b.waiting = false;  // what a waiting frame would show is older than this one
  // Held, it is still the surface's buffer (the last attached) and is shown again as it is.
  // Attached again, the release still to come for the earlier attach would free it while the
  // compositor reads it for this one.
  if (b.held[b.lent]) {
    DamageAndCommit(b);
  } else {
    Attach(b, b.lent);
  }
}

void WlShowFrame(WlBuffers& b, const DrawScreen& screen) {
  const int i = FreeBuffer(b);
  if (i < 0) {
    b.waiting = true;
    return;
  }
  b.lent = -1;  // the core shows its own screen now
  FillOnFirstUse(b, i);
  const PixelSize size = {b.width, b.height};
  PutScaledPicture(screen, PlacePicture(size, {screen.width, screen.height}), kUnusedByteSet,
                   b.pixels[i], size);
  Attach(b, i);
}
