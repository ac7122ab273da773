// libX11 and libXss loaded by name when the X11 window opens, their calls found once into the
// table x11_library.h declares: a run on Wayland, or one that never gets to X11, maps neither.
// They are loaded into the global scope, as linking them would put them, so that a preloaded
// library still stands in for their calls.
//
// Needs: libX11.so.6; libXss.so.1 where it is installed (without it the screen saver is not
// suspended). Cannot: unload them again (they stay until the process ends); nor open the window
// with a libX11 that lacks one of the calls.
#include "kit/linux/x11/x11_library.h"

#include <dlfcn.h>

#include <string>

X11Library g_x11_library;

namespace {

constexpr const char* kXlibFile = "libX11.so.6";
constexpr const char* kXssFile = "libXss.so.1";

void* g_xlib = nullptr;
bool g_has_xss = false;

std::string LastLoaderError() {
  const char* why = dlerror();
  return why != nullptr ? why : "unknown error";
}

// `call` found under `name` as the linker would have bound it: in the process's global scope,
// where a preloaded library's own comes before the loaded library's (the tests' pump counter
// counts the kit's XEventsQueued so); false where there is none.
template <typename Call>
bool Find(const char* name, Call& call) {
  call = reinterpret_cast<Call>(dlsym(RTLD_DEFAULT, name));
  return call != nullptr;
}

// libXss's calls, or none of them: the saver is left alone without the library.
void LoadSaverLibrary() {
  void* xss = dlopen(kXssFile, RTLD_NOW | RTLD_GLOBAL);
  if (xss == nullptr) {
    KitLog("screen saver not suspended", LastLoaderError().c_str());
    return;
  }
  bool found = true;
  // The name in each entry is the table's (x11_library.h redirects it); the string its symbol's.
#define X11_FIND_CALL(name) found = Find(#name, name) && found;
  X11_XSS_CALLS(X11_FIND_CALL)
#undef X11_FIND_CALL
  if (!found) {
    KitLog("screen saver not suspended", (std::string(kXssFile) + " lacks a call").c_str());
#define X11_FORGET_CALL(name) name = nullptr;
    X11_XSS_CALLS(X11_FORGET_CALL)
#undef X11_FORGET_CALL
    dlclose(xss);
    return;
  }
  g_has_xss = true;
}

}  // namespace

StartError X11LoadLibrary() {
  if (g_xlib != nullptr) return {};
  void* xlib = dlopen(kXlibFile, RTLD_NOW | RTLD_GLOBAL);
  if (xlib == nullptr)
    return StartFailure(kCannotOpen, "Xlib cannot be loaded: " + LastLoaderError());
  std::string missing;
#define X11_FIND_CALL(name) \
  if (!Find(#name, name) && missing.empty()) missing = #name;
  X11_XLIB_CALLS(X11_FIND_CALL)
#undef X11_FIND_CALL
  if (!missing.empty()) {
    g_x11_library = {};
    dlclose(xlib);
    return StartFailure(kCannotOpen, std::string(kXlibFile) + " has no " + missing);
  }
  g_xlib = xlib;
  LoadSaverLibrary();
  return {};
}

bool X11HasSaverLibrary() { return g_has_xss; }
