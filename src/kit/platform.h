// The seam between the shared kit core (kit.cpp) and the one platform file CMake links with it.
// The platform owns the window and the clock; the core owns everything else.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "kit/raster.h"

// What the program asked of the kit before StartKit, as the platform opens the window with it.
struct KitSettings {
  std::string title_cp932;  // the window's title, in code page 932
  bool log = false;         // KitLog prints
  bool windowed = true;     // false: full screen, where the platform offers it
  int width = 800;          // the draw screen's width and height, in pixels
  int height = 600;
  int refresh_rate = 60;  // the frames a second FlipScreen paces to
};

// The unit of the platform clock (PlatformNowNs), shared by the core's pacer and every platform.
constexpr int64_t kNsPerSecond = 1000000000;
// A millisecond on the platform clock.
constexpr int64_t kNsPerMs = 1000000;
// How long a display server may take to answer at start-up before the kit gives up on it.
constexpr int64_t kAnswerTimeoutNs = 5 * kNsPerSecond;

// A start-up step's outcome: empty when the step worked, else the one line a user sees, saying
// why not. Each step returns it; StartKit alone prints it.
using StartError = std::string;

// What a failure to open the window says first, whichever window system failed: failures of both
// are joined under it in one line.
constexpr const char* kCannotOpen = "cannot open a window";

// "what: detail", the form of every start-up failure.
inline StartError StartFailure(const std::string& what, const std::string& detail) {
  return what + ": " + detail;
}

// Implemented by each platform file.
// Opens a visible window for the settings, or returns why not with nothing left open.
StartError PlatformOpenWindow(const KitSettings& settings);
// Closes the window and releases everything PlatformOpenWindow made.
void PlatformCloseWindow();
// Handles every pending event, reporting through the KitOn* calls below.
void PlatformPumpEvents();
// Puts the draw screen in the window.
void PlatformPresent(const DrawScreen& screen);
// Memory the window shows as it is, with no copy, lent for the core to draw a changed frame in.
struct LentScreen {
  uint32_t* pixels = nullptr;  // the draw screen's size, rows top to bottom; null: none lent
  uint32_t set_bits = 0;       // or'ed into every colour drawn there: bits the window needs set
};
// Asked at a changed flip, before the frame is drawn: memory the display server is not reading,
// where the window's buffer is exactly the draw screen. `shown` is the frame shown now where it
// lies in memory lent before (the memory returned then holds it), else null (the core fills the
// memory). None where the window shows a copy (a scaled picture, every buffer held): the core
// then draws on its own screen and presents that.
LentScreen PlatformLendScreen(const uint32_t* shown);
// Shows the frame the core drew in the memory last lent: a changed frame, or a repaint.
void PlatformPresentLent();
// A monotonic clock in nanoseconds.
int64_t PlatformNowNs();
// Sleeps until a time on PlatformNowNs's clock (Windows: while minimised, until a message). The
// core sleeps on every flip, with a deadline already reached when the frame is late: a desktop
// returns at once, a page yields to the browser for a frame.
void PlatformSleepUntilNs(int64_t deadline_ns);

// Implemented by the core, called by the platform.
// A key in the kit's numbering (key_codes.h) went down or up.
void KitOnKey(int key_code, bool down);
// The window lost the keyboard: every held key is released (a press not yet tested still counts).
void KitOnFocusLost();
// The user asked to close the window (its close button, a quit signal): the next pump says so.
void KitOnQuitRequest();
// The session is ending and the process may be ended as soon as the platform returns: the kit
// shuts down at once, as EndKit does, closing the window through PlatformCloseWindow.
void KitOnSessionEnd();
// The window must show its picture again: it was exposed, or its scale, size or output changed.
// The core presents the last flipped frame at the next pump (nothing before the first flip).
void KitOnRepaintNeeded();
// The display server was lost or refused the program after start-up: prints `why` as one line and
// ends the process at once with status 1, since no window is left to end cleanly.
[[noreturn]] void KitOnDisplayLost(const std::string& why);
// A quit signal came while the platform was blocked on a display server that may never answer
// (a stopped one), and the platform cut the connection to get out: the process ends at once with
// status 0, as the quit would have ended it; the server frees the window once it runs again.
[[noreturn]] void KitOnQuitCut();
// The picture the window should show: the last flipped frame, or null before the first flip and
// while the frame shown lies in lent memory (the window has it).
const DrawScreen* KitShownScreen();
// The lent memory that holds the frame shown is about to be freed: the core copies the frame to
// its own screen, and presents from there until memory is lent again.
void KitOnLentScreenEnding();
// Printed only while the log switch is on.
void KitLog(const char* what, const char* detail);
// KitLog for a library's printf-style message, cut at its first line break.
[[gnu::format(printf, 2, 0)]] void KitLogFormatted(const char* what, const char* format,
                                                   va_list arguments);
