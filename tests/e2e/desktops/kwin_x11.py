# KDE's KWin on X11, for the desktop cases: composited with OpenGL (llvmpipe on Xvfb). It suspends
# compositing, for the whole screen, while a window asks to bypass the compositor.
import xharness as x
from desktops import reparenting

KWIN_X11 = x.WindowManager(["kwin_x11"], "KWin", {"QT_QPA_PLATFORM": "xcb"})


def kwin_x11(options):
    """KWin on an Xvfb of the case's own; yields the desktop (reparenting.ReparentingDesktop)."""
    return reparenting.reparenting_desktop(options, KWIN_X11)
