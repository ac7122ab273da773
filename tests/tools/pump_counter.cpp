// Preloaded into corvantis by the valgrind and pacing runs to count its message pumps: each pump
// polls SDL until the queue is empty, so the polls that find it empty are one per pump, one per
// frame. The count is kept in the file PUMP_COUNT_FILE names, for the test to read while the
// program runs.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

using PollEventFunction = int (*)(SDL_Event*);

long g_empty_polls = 0;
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

}  // namespace

extern "C" int SDL_PollEvent(SDL_Event* event) {
  static const auto real_poll =
      reinterpret_cast<PollEventFunction>(dlsym(RTLD_NEXT, "SDL_PollEvent"));
  const int result = real_poll(event);
  if (result == 0) KeepCount(++g_empty_polls);
  return result;
}
