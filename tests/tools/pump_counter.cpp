// Preloaded into corvantis by the valgrind, pacing and hidden-window runs to count its message
// pumps, one a frame, on either window system; a pump that waits while the window is hidden counts
// once. On X11 each pump asks Xlib once whether it holds events (XEventsQueued) before looking at
// the socket; SDL asks too, so only the calls made from the program itself count. On Wayland the
// kit's pump dispatches the pending events once; libdecor's plugin dispatches too, so again only
// the program's own calls count. The count is kept in the file PUMP_COUNT_FILE names, for the test
// to read while the program runs.
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

struct wl_display;

namespace {

using EventsQueuedFunction = int (*)(Display*, int);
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

extern "C" int XEventsQueued(Display* display, int mode) {
  static const auto real_queued =
      reinterpret_cast<EventsQueuedFunction>(dlsym(RTLD_NEXT, "XEventsQueued"));
  if (InProgram(__builtin_return_address(0))) KeepCount(++g_pumps);
  return real_queued(display, mode);
}

extern "C" int wl_display_dispatch_pending(wl_display* display) {
  static const auto real_dispatch =
      reinterpret_cast<DispatchPendingFunction>(dlsym(RTLD_NEXT, "wl_display_dispatch_pending"));
  if (InProgram(__builtin_return_address(0))) KeepCount(++g_pumps);
  return real_dispatch(display);
}
