# The desktops users run, one module each, for desktop_test.py and fractional_test.py: KWin
# (kwin_wayland) and mutter on Wayland, labwc and sway 1.10 (sway_trixie) from the Debian 13 root,
# KWin (kwin_x11) and xfwm4 on X11. Each module's context manager, given a case's options, starts
# its desktop and yields a Desktop; what the Wayland cases share stays in wlharness.py, the X
# server's in xharness.py.
import abc


class Desktop(abc.ABC):
    """A running desktop, driven through its own ways of showing, typing and closing. A desktop
    that leaves one of these out cannot be made: its case fails at once, not halfway."""

    @property
    @abc.abstractmethod
    def shown_title(self):
        """What the window's title must be as this desktop shows it."""

    @abc.abstractmethod
    def start(self):
        """The program started on the desktop: an h.Program."""

    @abc.abstractmethod
    def window(self, program):
        """The program's window once the desktop shows it, as the desktop names a window."""

    @abc.abstractmethod
    def title(self, window):
        """The window's title as the desktop shows it."""

    @abc.abstractmethod
    def capture(self, window):
        """The window's client area, 800 x 600 pixels at 1:1 (0xRRGGBB, by rows)."""

    @abc.abstractmethod
    def press_escape(self, window):
        """The Escape key through the desktop's own input path."""

    @abc.abstractmethod
    def close(self, window):
        """The desktop's own close of the window."""


class ScaledDesktop(Desktop):
    """A desktop whose output may be at a fractional scale, seen at its own pixels."""

    @abc.abstractmethod
    def screen(self):
        """The whole output at its own pixels: (0xRRGGBB pixels by rows, width, height)."""

    @abc.abstractmethod
    def client_area(self, window):
        """Where the window's client area is on the output: x, y, width, height in the output's
        own pixels."""
