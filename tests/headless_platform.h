// A platform for the kit with no window: a hand-driven clock, scripted events and a copy of each
// presented screen. Tests link it in place of a real platform file.
#pragma once

#include <cstdint>
#include <vector>

struct HeadlessEvent {
  enum Kind { kKeyDown, kKeyUp, kQuit, kRepaintNeeded, kFocusLost } kind;
  int key_code = 0;
};

struct HeadlessPlatform {
  bool open_fails = false;
  bool window_open = false;
  int opens = 0;
  int closes = 0;
  // Delivered while the window opens, as a window system may.
  std::vector<HeadlessEvent> during_open;
  // The pump delivers these, all at once, then clears them.
  std::vector<HeadlessEvent> pending;
  // From this pump call on (0 is the first), the pump delivers a quit request; -1: never.
  int quit_at_pump = -1;
  int pumps = 0;
  int presents = 0;
  std::vector<uint32_t> presented;  // the screen as last presented
  int presented_width = 0;
  // Sized by a test to the draw screen's pixels: memory lent for the core to draw in, with these
  // bits to set, while `lends` holds. What the core said it showed at the last lend.
  std::vector<uint32_t> lent;
  uint32_t lent_bits = 0;
  bool lends = false;
  const uint32_t* lend_shown = nullptr;
  int lent_presents = 0;  // presents of the lent memory, counted in `presents` as well
  // Set: the next present of the lent memory takes it away first, as a window given a new scale
  // does, and presents what the core then shows.
  bool lent_ends_at_present = false;
  int64_t now_ns = 1000000000;
  // Every call of the sleep, and the deadlines of those that had time to wait for.
  int turns = 0;
  std::vector<int64_t> sleeps_until;
};

HeadlessPlatform& Headless();
void ResetHeadless();
