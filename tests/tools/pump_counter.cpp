// Preloaded into corvantis by the valgrind and pacing runs to count its message pumps, one a frame,
// on either window system. On X11 each pump polls SDL until the queue is empty, so the polls that
// find it empty are one per pump. On Wayland the kit's pump dispatches the pending events once;
// libdecor's plugin dispatches too, so only the calls made from the program itself count. The
// count is kept in the file PUMP_COUNT_FILE names, for the test to read while the program runs.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

struct wl_display;

namespace {

using PollEventFunction = int (*)(SDL_Event*);
using DispatchPendingFunction = int (*)(wl_display*);

long g_pumps = 0;
int g_count_fd = -1;

void KeepCount(long count) {
  if (g_count_fd < 0) {
    const char* path = std::getenv("PUMP_COUNT_FILE");
    if (path == nullptr) return;
    g_count_fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (g_count_fd < 0) return;
  }
  // The count only grows, so each write covers the one before it.
  char text[32];
  const int length = std::snprintf(text, sizeof(text), "%ld\n", count);
  if (pwrite(g_count_fd, text, static_cast<size_t>(length), 0) < 0) return;
}

constexpr int kMaxSegments = 16;  // a program has a handful of loadable segments

// The main program's loaded segments: the first object dl_iterate_phdr reports.
struct ProgramSegments {
  uintptr_t begin[kMaxSegments];
  uintptr_t end[kMaxSegments];
  int count = 0;
};

int RecordProgram(dl_phdr_info* info, size_t, void* data) {
  auto* segments = static_cast<ProgramSegments*>(data);
  for (int i = 0; i < info->dlpi_phnum && segments->count < kMaxSegments; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_LOAD) continue;
    const uintptr_t begin = info->dlpi_addr + header.p_vaddr;
    segments->begin[segments->count] = begin;
    segments->end[segments->count] = begin + header.p_memsz;
    ++segments->count;
  }
  return 1;  // the program alone
}

bool InProgram(const void* address) {
  static const ProgramSegments segments = [] {
    ProgramSegments found;
    dl_iterate_phdr(RecordProgram, &found);
    return found;
  }();
  const auto where = reinterpret_cast<uintptr_t>(address);
  for (int i = 0; i < segments.count; ++i) {
    if (where >= segments.begin[i] && where < segments.end[i]) return true;
  }
  return false;
}

}  // namespace

extern "C" int SDL_PollEvent(SDL_Event* event) {
  static const auto real_poll =
      reinterpret_cast<PollEventFunction>(dlsym(RTLD_NEXT, "SDL_PollEvent"));
  const int result = real_poll(event);
  if (result == 0) KeepCount(++g_pumps);
  return result;
}

extern "C" int wl_display_dispatch_pending(wl_display* display) {
  static const auto real_dispatch = reinterpret_cast<DispatchPendingFunction>(
      dlsym(RTLD_NEXT, "wl_display_dispatch_pending"));
  if (InProgram(__builtin_return_address(0))) KeepCount(++g_pumps);
  return real_dispatch(display);
}
