// The screen kept awake while the X11 window is shown and allowed to blank while it is hidden, as
// the Wayland window's idle inhibitor does: MIT-SCREEN-SAVER's suspend, which the server holds for
// this connection alone and drops when it closes.
//
// Needs: libXss (loaded by x11_library.cpp where it is installed) and the MIT-SCREEN-SAVER
// extension at version 1.1 (every X.Org server has it).
// Cannot: keep a desktop's own screen locker away where it watches the session's idle time by
// other means (D-Bus inhibitors); without the library or the extension the screen blanks as it
// would.
#include "kit/linux/x11/x11_saver.h"

#include "kit/linux/x11/x11_library.h"

bool X11CanSuspendSaver(Display* display) {
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  if (!X11HasSaverLibrary()) return false;
  if (XScreenSaverQueryExtension(display, &event_base, &error_base) == 0) return false;
  if (XScreenSaverQueryVersion(display, &major, &minor) == 0) return false;
  return major > 1 || (major == 1 && minor >= 1);
}

void X11SuspendSaver(Display* display, bool shown) {
  XScreenSaverSuspend(display, shown ? True : False);
}
