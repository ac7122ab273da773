// The native Wayland window: its pieces opened in order (the connection in wl_display.cpp, the
// surface, its role and title bar in wl_toplevel.cpp, the frame buffers in wl_buffers.cpp) and
// closed in reverse; the pump, which waits without waking while the compositor shows the window
// nowhere; and presenting at the surface's scale: the compositor's fractional one where it gives
// one (wl_scale.cpp), else the whole scale of the outputs the window is on (wl_outputs.cpp),
// settled where its own resize moves it between outputs (scale_layout.h's ScaleChoice). The
// window takes the size of the picture at the largest whole scale up to the surface's that fits
// the room the compositor gives it (scale_layout.cpp), in buffers of one pixel a device pixel,
// never larger than the largest output needs.
//
// Needs: what its pieces need (libwayland-client, xdg_wm_base, wl_shm). Cannot: draw through
// OpenGL (no libGL, libEGL or Mesa is ever loaded), nor show the draw screen other than whole.
#include "kit/linux/wayland/wl_window.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "kit/linux/cp932_utf8.h"
#include "kit/linux/scale_layout.h"
#include "kit/linux/wayland/wl_buffers.h"
#include "kit/linux/wayland/wl_display.h"
#include "kit/linux/wayland/wl_library.h"
#include "kit/linux/wayland/wl_outputs.h"
#include "kit/linux/wayland/wl_scale.h"
#include "kit/linux/wayland/wl_session.h"
#include "kit/linux/wayland/wl_toplevel.h"

namespace {

// A frame callback is asked for at most this often: each costs a commit and the compositor's
// answer, so not every frame. One not answered for kUnseenAfterNs means the compositor shows
// the window nowhere (another workspace, minimised): the pump then waits for the compositor
// instead of waking.
constexpr int64_t kFrameCallbackPeriodNs = 100 * kNsPerMs;
constexpr int64_t kUnseenAfterNs = 250 * kNsPerMs;
constexpr const char* kNoBuffers = "cannot make the window's frame buffers";

struct Window {
  WlDisplay wl;
  wl_surface* surface = nullptr;
  WlToplevel top;
  WlBuffers frames;
  WlScale fraction;   // the surface's fractional scale and viewport, where offered
  WlSession session;  // what the window holds of the desktop
  WlDesktopSettings desktop;
  PixelSize picture;        // the draw screen's size
  bool fractional = false;  // the compositor gives the surface a fractional scale (wl_scale.cpp)
  int buffer_scale = 1;     // the buffer scale set on the surface
  ScaleChoice scale;        // the scale the window is drawn at, settled (scale_layout.h)
  int drawn_scale = 0;      // the scale and logical size of the last fit
  PixelSize logical;
  int64_t resized_ns = 0;  // when a new scale last gave the window a new logical size
  wl_callback* frame_callback = nullptr;  // asked for at the last pump that had none
  int64_t frame_asked_ns = 0;
};

Window g_wl;

// The surface moving between outputs may change the scale it is drawn at.
void OnSurfaceEnter(void* /*data*/, wl_surface* /*surface*/, wl_output* output) {
  WlEnteredOutput(g_wl.wl.outputs, output);
  KitOnRepaintNeeded();
}

void OnSurfaceLeave(void* /*data*/, wl_surface* /*surface*/, wl_output* output) {
  WlLeftOutput(g_wl.wl.outputs, output);
  KitOnRepaintNeeded();
}

// Filled by name: libwayland 1.22 adds the preferred buffer scale and transform (version 6),
// which a compositor bound at version 4 never sends.
constexpr wl_surface_listener kWlSurfaceListener = [] {
  wl_surface_listener listener{};
  listener.enter = OnSurfaceEnter;
  listener.leave = OnSurfaceLeave;
  return listener;
}();

// The scale the compositor offers the surface, n / 120: its preferred one, else its outputs'
// whole scale. Until it says its preferred one, which some say only once the window is mapped,
// the scale its output is at: the window then has its size for that scale when the compositor
// places it.
int OfferedScale() {
  if (!g_wl.fractional) return WlSurfaceScale(g_wl.wl.outputs) * kScaleDenominator;
  if (const int preferred = g_wl.fraction.preferred; preferred > 0) return preferred;
  const int output = WlOutputFractionalScale(g_wl.wl.outputs);
  return output > 0 ? output : kScaleDenominator;
}

// The most the window may take, in logical units: the compositor's bounds where it says them,
// else the room its outputs have (0 x 0, no limit, where no output has a mode).
PixelSize Room(int scale) {
  if (g_wl.top.bounds.width > 0 && g_wl.top.bounds.height > 0) return g_wl.top.bounds;
  return WlSurfaceRoom(g_wl.wl.outputs, scale);
}

// The most device pixels a side of a buffer needs at scale n / 120: the largest output's, with a
// scale's rounding, or kLargestScreenSide where no output has a mode.
PixelSize BufferLimit(int scale) {
  const PixelSize mode = WlLargestOutput(g_wl.wl.outputs, scale);
  if (mode.width == 0 || mode.height == 0) return {kLargestScreenSide, kLargestScreenSide};
  return {mode.width + kLargestWholeScale, mode.height + kLargestWholeScale};
}

// The window sized for the surface's scale and the room it has, with buffers of its size in
// device pixels and the viewport or buffer scale that maps them one to one; why not, if the
// buffers could not be made. All of it takes effect at the next commit.
WlBuffersError FitWindow() {
  const int scale = ChooseScale(g_wl.scale, OfferedScale(), g_wl.wl.outputs.changes);
  const int most = std::max(1, scale / kScaleDenominator);
  const PixelSize limit = BufferLimit(scale);
  const int k = FittingScale(most, g_wl.picture, scale, Room(scale), limit, g_wl.fractional);
  WlSetFreeSize(g_wl.top, FreeWindowSize(g_wl.picture, k, scale));
  // A size the compositor set that no screen could show is taken only as far as buffers go.
  const PixelSize logical = g_wl.top.sized
                                ? LimitedWindowSize(g_wl.top.size, scale, g_wl.fractional, limit)
                                : g_wl.top.size;
  if (scale != g_wl.drawn_scale && logical != g_wl.logical) {
    NoteResized(g_wl.scale, g_wl.logical, logical);
    g_wl.resized_ns = PlatformNowNs();
  }
  g_wl.drawn_scale = scale;
  g_wl.logical = logical;
  const int buffer_scale = g_wl.fractional ? 1 : scale / kScaleDenominator;
  const PixelSize device = DeviceSize(logical, scale, g_wl.fractional);
  if (device != PixelSize{g_wl.frames.width, g_wl.frames.height}) {
    if (g_wl.frames.lent >= 0) KitOnLentScreenEnding();
    WlDestroyBuffers(g_wl.frames);
    WlBuffersError failed =
        WlMakeBuffers(g_wl.frames, g_wl.wl.shm, g_wl.surface, device.width, device.height);
    if (!failed.empty()) {
      WlDestroyBuffers(g_wl.frames);  // no size left behind: the next present tries again
      return failed;
    }
  }
  if (buffer_scale != g_wl.buffer_scale) {
    wl_surface_set_buffer_scale(g_wl.surface, buffer_scale);
    g_wl.buffer_scale = buffer_scale;
  }
  WlSetSurfaceSize(g_wl.fraction, logical);
  return {};
}

// Everything up to a configured window showing a black first frame; the reason if not.
StartError OpenAll(const KitSettings& settings, const std::string& display_name) {
  const int64_t deadline = PlatformNowNs() + kAnswerTimeoutNs;
  if (StartError why = WlConnect(g_wl.wl, display_name, deadline); !why.empty()) return why;
  WlUseCursor(g_wl.wl.seat.pointer, g_wl.wl.compositor, g_wl.wl.shm, g_wl.desktop.cursor);
  g_wl.surface = wl_compositor_create_surface(g_wl.wl.compositor);
  wl_surface_add_listener(g_wl.surface, &kWlSurfaceListener, nullptr);
  g_wl.fractional = WlWatchFractionalScale(g_wl.fraction, g_wl.wl.fractional_scale_manager,
                                           g_wl.wl.viewporter, g_wl.surface);
  g_wl.picture = {settings.width, settings.height};
  const std::string title = Cp932ToUtf8(settings.title_cp932);
  if (StartError why = WlMakeToplevel(g_wl.top, g_wl.wl, g_wl.surface, settings, title);
      !why.empty()) {
    return why;
  }
  if (!WlDispatchUntil(g_wl.wl.display, g_wl.top.configured, deadline)) {
    return StartFailure(kCannotOpen, "the Wayland compositor never configured the window");
  }
  // A compositor that says the preferred scale as it configures the window may send it just
  // after: one round trip more, within the start-up bound, and the first frame has its size.
  if (g_wl.fractional && g_wl.fraction.preferred == 0 && !WlRoundtrip(g_wl.wl.display, deadline)) {
    return StartFailure(kCannotOpen, "the Wayland compositor did not answer");
  }
  if (const WlBuffersError failed = FitWindow(); !failed.empty()) {
    return StartFailure(kNoBuffers, failed);
  }
  WlShowBlackFrame(g_wl.frames);
  g_wl.top.mapped = true;
  WlAskSession(g_wl.session, g_wl.wl.idle_inhibit_manager, g_wl.wl.activation, g_wl.surface,
               g_wl.desktop.activation_token);
  if (!WlRoundtrip(g_wl.wl.display, deadline)) {
    return StartFailure(kCannotOpen, "the Wayland compositor refused the window's first frame");
  }
  return {};
}

// What was made on the surface (its role first), the surface, then the connection with every
// global (WlDisconnect).
void DestroyAll() {
  WlDestroyToplevel(g_wl.top);
  if (g_wl.frame_callback != nullptr) wl_callback_destroy(g_wl.frame_callback);
  WlReleaseSession(g_wl.session);
  WlReleaseScale(g_wl.fraction);
  WlDestroyBuffers(g_wl.frames);
  if (g_wl.surface != nullptr) wl_surface_destroy(g_wl.surface);
  WlDisconnect(g_wl.wl);
  g_wl = Window{};
}

// Reads what the compositor has sent, if anything, without waiting. A poll of the socket comes
// first: most frames nothing has come, and the poll costs less than libwayland's read. False if
// the read failed.
bool ReadWhatArrived(wl_display* display) {
  pollfd readable = {wl_display_get_fd(display), POLLIN, 0};
  if (poll(&readable, 1, 0) <= 0) return true;
  // Fails only while events are queued: those are dispatched next, and the read waits a pump.
  if (wl_display_prepare_read(display) != 0) return true;
  return wl_display_read_events(display) == 0;
}

// A frame asked for after the window's last resize was drawn at the new size: the outputs that
// size put it on have been told by now.
void OnFrameDone(void* /*data*/, wl_callback* callback, uint32_t /*time*/) {
  wl_callback_destroy(callback);
  g_wl.frame_callback = nullptr;
  if (g_wl.frame_asked_ns > g_wl.resized_ns) NoteDrawn(g_wl.scale);
}

constexpr wl_callback_listener kFrameListener = [] {
  wl_callback_listener listener{};
  listener.done = OnFrameDone;
  return listener;
}();

// A commit with only a frame callback: the compositor answers it when it next draws the window,
// which it does only while the window is seen.
void AskForFrameCallback() {
  g_wl.frame_callback = wl_surface_frame(g_wl.surface);
  wl_callback_add_listener(g_wl.frame_callback, &kFrameListener, nullptr);
  wl_surface_commit(g_wl.surface);
  g_wl.frame_asked_ns = PlatformNowNs();
}

// Blocks until the compositor sends something or a quit signal writes to `quit_fd` (a signal
// just before the wait still leaves its byte there), and reads what came. False if the connection
// failed.
bool WaitForTheCompositor(wl_display* display, int quit_fd) {
  if (wl_display_flush(display) < 0 && errno != EAGAIN) return false;
  if (wl_display_prepare_read(display) != 0) return true;
  pollfd ready[] = {{wl_display_get_fd(display), POLLIN, 0}, {quit_fd, POLLIN, 0}};
  if (poll(ready, quit_fd >= 0 ? 2 : 1, -1) > 0 && ready[0].revents != 0) {
    return wl_display_read_events(display) == 0;
  }
  wl_display_cancel_read(display);
  return true;
}

}  // namespace

StartError WlOpenWindow(const KitSettings& settings, const std::string& display_name,
                        const WlDesktopSettings& desktop) {
  g_wl.desktop = desktop;
  if (StartError why = OpenAll(settings, display_name); !why.empty()) {
    DestroyAll();
    return why;
  }
  KitLog("presenting with", g_wl.top.decor != nullptr
                                ? "Wayland shared memory, libdecor's title bar"
                                : "Wayland shared memory, the compositor's title bar");
  KitLog("scaled by", g_wl.fractional ? "the compositor's fractional scale, through a viewport"
                                      : "the outputs' whole scale");
  return {};
}

void WlCloseWindow() { DestroyAll(); }

// One wl_display_dispatch_pending a pump, made here on both paths (libdecor's plugin may make
// more of its own): the test suite's pump counter counts frames by it. Each pump keeps one frame
// callback asked for; while the compositor leaves it unanswered, the window is seen nowhere and
// the pump waits for the compositor's next event before it dispatches.
void WlPumpEvents(int quit_fd) {
  wl_display* display = g_wl.wl.display;
  bool read = g_wl.top.decor != nullptr ? libdecor_dispatch(g_wl.top.decor, 0) >= 0
                                        : ReadWhatArrived(display);
  const int64_t since_asked = PlatformNowNs() - g_wl.frame_asked_ns;
  // An answer read just now but not yet dispatched stops the wait at once (the queue is not
  // empty), so a window that is seen never waits here.
  if (read && g_wl.frame_callback != nullptr && since_asked > kUnseenAfterNs) {
    read = WaitForTheCompositor(display, quit_fd);
  }
  const bool dispatched = wl_display_dispatch_pending(display) >= 0;
  if (read && dispatched && g_wl.frame_callback == nullptr &&
      since_asked >= kFrameCallbackPeriodNs) {
    AskForFrameCallback();
  }
  const bool flushed = wl_display_flush(display) >= 0 || errno == EAGAIN;
  if (read && dispatched && flushed && wl_display_get_error(display) == 0) return;
  KitOnDisplayLost(WlLossReason(g_wl.wl));
}

// A buffer that cannot be made while the window runs leaves the last frame showing; the log says
// why.
void WlPresent(const DrawScreen& screen) {
  if (const WlBuffersError failed = FitWindow(); !failed.empty()) {
    KitLog(kNoBuffers, failed.c_str());
    return;
  }
  WlShowFrame(g_wl.frames, screen);
  wl_display_flush(g_wl.wl.display);
}

LentScreen WlLendScreen(const uint32_t* shown) {
  return WlLendBuffer(g_wl.frames, shown, g_wl.picture.width, g_wl.picture.height);
}

// A new scale or size may take the lent buffer away first: the core then has the frame again.
void WlPresentLent() {
  if (const WlBuffersError failed = FitWindow(); !failed.empty()) {
    KitLog(kNoBuffers, failed.c_str());
    return;
  }
  if (g_wl.frames.lent >= 0) {
    WlShowLentBuffer(g_wl.frames);
  } else if (const DrawScreen* shown = KitShownScreen()) {
    WlShowFrame(g_wl.frames, *shown);
  }
  wl_display_flush(g_wl.wl.display);
}
