// libwayland-client, libwayland-cursor, libxkbcommon and libdecor loaded by name when the Wayland
// window opens, their calls found once into the tables wl_library.h declares: a run on X11 maps
// none of them (nor libffi under libwayland). They are loaded into the global scope, as linking
// them would put them, so that a preloaded library still stands in for their calls.
//
// Needs: libwayland-client.so.0, libwayland-cursor.so.0, libxkbcommon.so.0 and libdecor-0.so.0.
// Cannot: unload them again (they stay until the process ends); nor open the window with one of
// them missing or lacking a call.
#include "kit/linux/wayland/wl_library.h"

#include <dlfcn.h>

#include <string>

WlLibrary g_wl_library;
WlDecorLibrary g_wl_decor_library;

namespace {

constexpr const char* kFiles[] = {"libwayland-client.so.0", "libwayland-cursor.so.0",
                                  "libxkbcommon.so.0", "libdecor-0.so.0"};

bool g_loaded = false;

// `call` found under `name` as the linker would have bound it, in the process's global scope (a
// preloaded library's own first: the tests' pump counter counts wl_display_dispatch_pending so).
template <typename Call>
bool Find(const char* name, Call& call) {
  call = reinterpret_cast<Call>(dlsym(RTLD_DEFAULT, name));
  return call != nullptr;
}

}  // namespace

StartError WlLoadLibraries() {
  if (g_loaded) return {};
  for (const char* file : kFiles) {
    if (dlopen(file, RTLD_NOW | RTLD_GLOBAL) == nullptr) {
      const char* why = dlerror();
      return StartFailure(kCannotOpen, std::string("the Wayland libraries cannot be loaded: ") +
                                           (why != nullptr ? why : file));
    }
  }
  std::string missing;
  // The name in each entry is the table's (wl_library.h redirects it); the string its symbol's.
#define WL_FIND_CALL(name) \
  if (!Find(#name, name) && missing.empty()) missing = #name;
  WL_CLIENT_CALLS(WL_FIND_CALL)
  WL_CURSOR_CALLS(WL_FIND_CALL)
  WL_XKB_CALLS(WL_FIND_CALL)
  WL_DECOR_CALLS(WL_FIND_CALL)
#undef WL_FIND_CALL
  if (!missing.empty()) {
    g_wl_library = {};
    g_wl_decor_library = {};
    return StartFailure(kCannotOpen, "the Wayland libraries have no " + missing);
  }
  g_loaded = true;
  return {};
}
