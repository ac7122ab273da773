// The libwayland anchor: the least a plain Wayland client does to show corvantis's picture. It
// makes an xdg toplevel, puts the lattice in one wl_shm buffer once the first configure comes, and
// runs until the compositor closes the window or a signal ends it; no frame loop, no keyboard.
// bench/anchor_measure.py holds corvantis's peak memory and start-up on Wayland to it.
//
// Needs: a compositor offering wl_compositor, wl_shm (XRGB8888) and xdg_wm_base.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "lattice.h"
#include "xdg-shell-client.h"

namespace {

constexpr char kName[] = "wayland-lattice";  // its title and app_id
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kStride = kWidth * 4;
constexpr size_t kBytes = static_cast<size_t>(kStride) * kHeight;

struct Client {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* wm_base = nullptr;
  wl_surface* surface = nullptr;
  wl_buffer* buffer = nullptr;
  bool configured = false;
  bool closed = false;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t /*version*/) {
  auto* c = static_cast<Client*>(data);
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    c->compositor =
        static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    c->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    c->wm_base =
        static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
  }
}

void OnGlobalRemove(void* /*data*/, wl_registry* /*registry*/, uint32_t /*name*/) {}

void OnPing(void* /*data*/, xdg_wm_base* wm_base, uint32_t serial) {
  xdg_wm_base_pong(wm_base, serial);
}

void OnSurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
  auto* c = static_cast<Client*>(data);
  xdg_surface_ack_configure(surface, serial);
  if (c->configured) {
    wl_surface_commit(c->surface);
    return;
  }
  c->configured = true;
  wl_surface_attach(c->surface, c->buffer, 0, 0);
  wl_surface_damage(c->surface, 0, 0, kWidth, kHeight);
  wl_surface_commit(c->surface);
}

void OnToplevelConfigure(void* /*data*/, xdg_toplevel* /*toplevel*/, int32_t /*width*/,
                         int32_t /*height*/, wl_array* /*states*/) {}

void OnToplevelClose(void* data, xdg_toplevel* /*toplevel*/) {
  static_cast<Client*>(data)->closed = true;
}

constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};
constexpr xdg_wm_base_listener kWmBaseListener = {OnPing};
constexpr xdg_surface_listener kSurfaceListener = {OnSurfaceConfigure};
// Bound at version 1, the toplevel is sent neither bounds nor capabilities.
constexpr xdg_toplevel_listener kToplevelListener = {OnToplevelConfigure, OnToplevelClose, nullptr,
                                                     nullptr};

// The lattice in a shared-memory buffer of XRGB8888 words; null where memory is refused.
wl_buffer* LatticeBuffer(wl_shm* shm) {
  const int fd = memfd_create("lattice", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(kBytes)) != 0) return nullptr;
  void* mapped = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED) return nullptr;
  auto* pixels = static_cast<uint32_t*>(mapped);
  std::memset(pixels, 0, kBytes);
  for (int y = 0; y <= kGridBottom; ++y) {
    for (int x = 0; x <= kGridRight; ++x) {
      if (y % kPitch == 0 || x % kPitch == 0) pixels[y * kWidth + x] = kWhite;
    }
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(kBytes));
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, kWidth, kHeight, kStride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "wayland_lattice: no Wayland display\n");
    return 1;
  }
  Client c;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &c);
  wl_display_roundtrip(display);
  if (c.compositor == nullptr || c.shm == nullptr || c.wm_base == nullptr) {
    std::fprintf(stderr, "wayland_lattice: the compositor lacks a global it needs\n");
    return 1;
  }
  xdg_wm_base_add_listener(c.wm_base, &kWmBaseListener, &c);
  c.buffer = LatticeBuffer(c.shm);
  if (c.buffer == nullptr) {
    std::fprintf(stderr, "wayland_lattice: no shared memory\n");
    return 1;
  }
  c.surface = wl_compositor_create_surface(c.compositor);
  xdg_surface* surface = xdg_wm_base_get_xdg_surface(c.wm_base, c.surface);
  xdg_surface_add_listener(surface, &kSurfaceListener, &c);
  xdg_toplevel* toplevel = xdg_surface_get_toplevel(surface);
  xdg_toplevel_add_listener(toplevel, &kToplevelListener, &c);
  xdg_toplevel_set_title(toplevel, kName);
  xdg_toplevel_set_app_id(toplevel, kName);
  wl_surface_commit(c.surface);
  while (!c.closed && wl_display_dispatch(display) != -1) {
  }
  wl_display_disconnect(display);
  return 0;
}
