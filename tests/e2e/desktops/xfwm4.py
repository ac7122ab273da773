# Xfce's xfwm4 on X11, for the desktop cases: its compositor on (XRender: it declines llvmpipe's
# OpenGL).
import xharness as x
from desktops import reparenting

XFWM4 = x.WindowManager(["xfwm4", "--compositor=on", "--sm-client-disable"], "Xfwm4")


def xfwm4(options):
    """xfwm4 on an Xvfb of the case's own; yields the desktop (reparenting.ReparentingDesktop)."""
    return reparenting.reparenting_desktop(options, XFWM4)
