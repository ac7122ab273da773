// The kit's shared core: settings, the life cycle, key latching, the frame record that lets an
// unchanged frame skip rasterising and presenting, and frame pacing. The window itself belongs to
// the platform file (platform.h).
#include "kit/kit.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "kit/platform.h"
#include "kit/raster.h"

#ifdef CORVANTIS_FRAME_STATS
// Bench builds link bench/frame_stats.cpp, which keeps the intervals between flips and prints them
// at EndKit.
void KitFramesNoteFlip(int64_t now_ns);
void KitFramesReport(int refresh_rate);
#endif

namespace {

constexpr int kKeyCount = 256;
constexpr int kDisplayLostStatus = 1;
constexpr uint32_t kBackgroundColor = 0x000000;
constexpr int kMaxScreenSide = 8192;
constexpr int kMaxRefreshRate = 1000;
// A frame with more draw calls than this is drawn as it comes, on a second screen, and always
// presented.
constexpr int kMaxRecordedOps = 4096;

struct DrawOp {
  bool is_clear;
  int x1, y1, x2, y2;
  uint32_t color;
  int thickness;
  bool operator==(const DrawOp& o) const {
    return is_clear == o.is_clear && x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2 &&
           color == o.color && thickness == o.thickness;
  }
};

// The draw calls of one frame. Drawing is deferred to the flip, where a frame equal to the one on
// screen is neither rasterised nor presented: re-applying the same opaque draws to their own
// result changes no pixel.
struct FrameRecord {
  std::array<DrawOp, kMaxRecordedOps> ops;
  int count = 0;
  bool overflowed = false;  // some calls went straight to the back screen
};

struct Pacer {
  bool started = false;
  int64_t epoch_ns = 0;
  int64_t frame = 0;
};

struct KitState {
  KitSettings settings;
  bool running = false;
  bool quit_requested = false;
  bool repaint_needed = false;
  // Until the first flip the window shows its background, which is what the blank draw screen
  // holds: a repaint then would put 1.8 MiB through the window system to show the same.
  bool flipped = false;
  // What the window shows: the last flipped frame. Exposures repaint it, so it never holds a
  // frame still being drawn. Its pixels are made when first needed, and given back while the
  // frame lies in memory the window lent (`lent`).
  DrawScreen screen;
  // Where the window shows the draw screen as it is, the shown frame lies in memory it lent
  // (PlatformLendScreen), with its set bits in every pixel; null: the frame is in `screen`.
  uint32_t* lent = nullptr;
  uint32_t lent_bits = 0;
  // Where a frame too long to record is drawn as it comes, starting from a copy of the shown
  // screen; the two trade places at its flip. Allocated by the first such frame.
  DrawScreen back;
  std::array<bool, kKeyCount> key_down{};
  std::array<bool, kKeyCount> key_pressed_since_test{};
  // Two records that trade places at each changed flip: the frame being drawn and the one shown.
  std::array<FrameRecord, 2> frames;
  int shown_slot = 0;
  bool shown_valid = false;  // the shown record describes what the screen holds
  Pacer pacer;
};

KitState& State() {
  static KitState state;
  return state;
}

FrameRecord& Current(KitState& s) { return s.frames[1 - s.shown_slot]; }
const FrameRecord& Shown(const KitState& s) { return s.frames[s.shown_slot]; }

void ApplyOp(const ScreenPixels& screen, const DrawOp& op, uint32_t set_bits) {
  if (op.is_clear) {
    FillDrawScreen(screen, op.color | set_bits);
  } else {
    RasterLine(screen, op.x1, op.y1, op.x2, op.y2, op.color | set_bits, op.thickness);
  }
}

size_t PixelCount(const DrawScreen& screen) {
  return static_cast<size_t>(screen.width) * static_cast<size_t>(screen.height);
}

// The shown frame's pixels as the core keeps them, wherever the frame lies: the background
// before the first flip.
void CopyShownFrame(const KitState& s, std::vector<uint32_t>& to) {
  const size_t count = PixelCount(s.screen);
  if (s.lent != nullptr) {
    const uint32_t kept = ~s.lent_bits;
    to.resize(count);
    std::transform(s.lent, s.lent + count, to.begin(), [kept](uint32_t p) { return p & kept; });
  } else if (s.screen.pixels.size() == count) {
    to = s.screen.pixels;
  } else {
    to.assign(count, kBackgroundColor);
  }
}

// The core's own screen, holding the shown frame.
DrawScreen& OwnScreen(KitState& s) {
  if (s.lent != nullptr || s.screen.pixels.size() != PixelCount(s.screen)) {
    CopyShownFrame(s, s.screen.pixels);
    s.lent = nullptr;
  }
  return s.screen;
}

// Where a changed frame is drawn: memory the window lent, holding the shown frame, else the
// core's own screen. Memory lent afresh is filled from the own screen, whose pixels then go.
ScreenPixels DrawTarget(KitState& s) {
  const LentScreen lent = PlatformLendScreen(s.lent);
  if (lent.pixels == nullptr) return PixelsOf(OwnScreen(s));
  if (s.lent == nullptr) {
    const size_t count = PixelCount(s.screen);
    const uint32_t bits = lent.set_bits;
    if (s.screen.pixels.size() == count) {
      std::transform(s.screen.pixels.begin(), s.screen.pixels.end(), lent.pixels,
                     [bits](uint32_t p) { return p | bits; });
    } else {
      std::fill(lent.pixels, lent.pixels + count, kBackgroundColor | bits);
    }
    std::vector<uint32_t>().swap(s.screen.pixels);
  }
  s.lent = lent.pixels;
  s.lent_bits = lent.set_bits;
  return {s.screen.width, s.screen.height, lent.pixels};
}

void Present(const KitState& s) {
  if (s.lent != nullptr) {
    PlatformPresentLent();
  } else {
    PlatformPresent(s.screen);
  }
}

// The calls past the record's end: the first of them starts the back screen from a copy of the
// shown one and the calls recorded so far. Kept out of line, away from the common path.
[[gnu::noinline]] void DrawPastTheRecord(KitState& s, FrameRecord& frame, const DrawOp& op) {
  if (!frame.overflowed) {
    s.back.width = s.screen.width;
    s.back.height = s.screen.height;
    CopyShownFrame(s, s.back.pixels);  // reuses the back screen's memory once it has some
    for (int i = 0; i < frame.count; ++i) ApplyOp(PixelsOf(s.back), frame.ops[i], 0);
    frame.overflowed = true;
  }
  ApplyOp(PixelsOf(s.back), op, 0);
}

void RecordOp(KitState& s, const DrawOp& op) {
  FrameRecord& frame = Current(s);
  if (frame.count < kMaxRecordedOps) {  // a full record stays full until the next frame
    frame.ops[frame.count++] = op;
  } else {
    DrawPastTheRecord(s, frame, op);
  }
}

bool SameAsShown(KitState& s) {
  const FrameRecord& now = Current(s);
  const FrameRecord& shown = Shown(s);
  return s.shown_valid && !now.overflowed && now.count == shown.count &&
         std::equal(now.ops.begin(), now.ops.begin() + now.count, shown.ops.begin());
}

void StartNewFrame(KitState& s) {
  Current(s).count = 0;
  Current(s).overflowed = false;
}

// Absolute deadlines epoch + k / rate, so rounding never accumulates. A frame that took more than
// a period (it is past its deadline) is shown at once and the schedule restarts from it, so the
// next flip comes a whole period later instead of rushing to catch up. Every flip still calls the
// sleep, with a deadline already reached when there is nothing to wait for: a desktop returns at
// once, while a page must yield to the browser on every frame to show it and take its events.
void WaitForNextFrame(Pacer& pacer, int refresh_rate) {
  const int64_t now = PlatformNowNs();
  if (!pacer.started) {
    pacer = {true, now, 0};
    PlatformSleepUntilNs(now);
    return;
  }
  ++pacer.frame;
  const int64_t deadline = pacer.epoch_ns + pacer.frame * kNsPerSecond / refresh_rate;
  if (now > deadline) {
    pacer = {true, now, 0};
    PlatformSleepUntilNs(now);
    return;
  }
  PlatformSleepUntilNs(deadline);
}

bool ValidKey(int key_code) { return key_code >= 0 && key_code < kKeyCount; }

#ifdef CORVANTIS_FRAME_STATS
void NoteFlip() { KitFramesNoteFlip(PlatformNowNs()); }
void ReportFrameStats(int refresh_rate) { KitFramesReport(refresh_rate); }
#else
void NoteFlip() {}
void ReportFrameStats(int /*refresh_rate*/) {}
#endif

}  // namespace

int SetWindowTitle(const char* cp932_title) {
  KitState& s = State();
  if (s.running || cp932_title == nullptr) return -1;
  s.settings.title_cp932 = cp932_title;
  return 0;
}

int SetLogOutput(int on) {
  KitState& s = State();
  if (s.running) return -1;
  s.settings.log = on != 0;
  return 0;
}

int ChangeWindowMode(int windowed) {
  KitState& s = State();
  if (s.running) return -1;
  s.settings.windowed = windowed != 0;
  return 0;
}

int SetGraphicsMode(int width, int height, int color_bits, int refresh_rate) {
  KitState& s = State();
  const bool valid = width > 0 && width <= kMaxScreenSide && height > 0 &&
                     height <= kMaxScreenSide && color_bits == 32 && refresh_rate > 0 &&
                     refresh_rate <= kMaxRefreshRate;
  if (s.running || !valid) return -1;
  s.settings.width = width;
  s.settings.height = height;
  s.settings.refresh_rate = refresh_rate;
  return 0;
}

int StartKit() {
  KitState& s = State();
  if (s.running) return -1;
  // Reset before the window opens: a close request or a key that arrives while it opens is kept
  // for the first pump and key test.
  s.quit_requested = false;
  s.repaint_needed = false;
  s.flipped = false;
  s.key_down.fill(false);
  s.key_pressed_since_test.fill(false);
  const StartError why = PlatformOpenWindow(s.settings);
  if (!why.empty()) {
    // Printed whatever the log switch says: the one line a user sees when the kit cannot start.
    std::fprintf(stderr, "%s\n", why.c_str());
    return -1;
  }
  s.screen = DrawScreen{s.settings.width, s.settings.height, {}};
  s.lent = nullptr;
  s.running = true;
  s.shown_valid = false;
  StartNewFrame(s);
  s.pacer = {};
  return 0;
}

int PumpMessages() {
  KitState& s = State();
  if (!s.running) return -1;
  PlatformPumpEvents();
  if (s.repaint_needed && s.flipped) {
    Present(s);
    s.repaint_needed = false;
  }
  return s.quit_requested ? -1 : 0;
}

int CheckKeyDown(int key_code) {
  KitState& s = State();
  if (!s.running) return -1;
  if (!ValidKey(key_code)) return 0;
  const bool down = s.key_down[key_code] || s.key_pressed_since_test[key_code];
  s.key_pressed_since_test[key_code] = false;
  return down ? 1 : 0;
}

int ClearScreen() {
  KitState& s = State();
  if (!s.running) return -1;
  RecordOp(s, {true, 0, 0, 0, 0, kBackgroundColor, 0});
  return 0;
}

int32_t ComposeColor(int red, int green, int blue) {
  if (!State().running) return -1;
  return static_cast<int32_t>(PackColor(red, green, blue));
}

int DrawLine(int x1, int y1, int x2, int y2, int32_t color, int thickness) {
  KitState& s = State();
  if (!s.running) return -1;
  RecordOp(s, {false, x1, y1, x2, y2, static_cast<uint32_t>(color), thickness});
  return 0;
}

int FlipScreen() {
  KitState& s = State();
  if (!s.running) return -1;
  const bool changed = !SameAsShown(s);
  if (changed) {
    const FrameRecord& frame = Current(s);
    if (frame.overflowed) {
      std::swap(s.screen, s.back);
      s.lent = nullptr;
    } else {
      const ScreenPixels target = DrawTarget(s);
      const uint32_t bits = s.lent != nullptr ? s.lent_bits : 0;
      for (int i = 0; i < frame.count; ++i) ApplyOp(target, frame.ops[i], bits);
    }
    s.shown_slot = 1 - s.shown_slot;
    s.shown_valid = !Shown(s).overflowed;
  }
  StartNewFrame(s);
  WaitForNextFrame(s.pacer, s.settings.refresh_rate);
  NoteFlip();
  // Before the present: a window whose lent memory goes as it presents shows the frame from the
  // core's screen (KitShownScreen) at once.
  s.flipped = true;
  if (changed || s.repaint_needed) {
    Present(s);
    s.repaint_needed = false;
  }
  return 0;
}

int EndKit() {
  KitState& s = State();
  if (!s.running) return -1;
  PlatformCloseWindow();
  ReportFrameStats(s.settings.refresh_rate);
  s.screen = DrawScreen{};
  s.back = DrawScreen{};
  s.lent = nullptr;
  s.running = false;
  return 0;
}

void KitOnKey(int key_code, bool down) {
  KitState& s = State();
  if (!ValidKey(key_code) || key_code == 0) return;
  s.key_down[key_code] = down;
  if (down) s.key_pressed_since_test[key_code] = true;
}

void KitOnFocusLost() { State().key_down.fill(false); }

void KitOnQuitRequest() { State().quit_requested = true; }

void KitOnSessionEnd() { EndKit(); }

void KitOnRepaintNeeded() { State().repaint_needed = true; }

void KitOnDisplayLost(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  // No exit handlers: they would talk to the lost server or report on memory the loss left.
  std::_Exit(kDisplayLostStatus);
}

void KitOnQuitCut() { std::_Exit(0); }

const DrawScreen* KitShownScreen() {
  const KitState& s = State();
  return s.running && s.flipped && s.lent == nullptr ? &s.screen : nullptr;
}

void KitOnLentScreenEnding() {
  KitState& s = State();
  if (s.lent != nullptr) OwnScreen(s);
}

void KitLog(const char* what, const char* detail) {
  if (State().settings.log) std::fprintf(stderr, "%s: %s\n", what, detail != nullptr ? detail : "");
}

void KitLogFormatted(const char* what, const char* format, va_list arguments) {
  if (!State().settings.log) return;
  char line[256];
  std::vsnprintf(line, sizeof line, format, arguments);
  line[std::strcspn(line, "\n")] = '\0';
  KitLog(what, line);
}
