// The headless platform: see headless_platform.h.
#include "headless_platform.h"

#include "kit/platform.h"

// Plays the window system from one shared HeadlessPlatform: a test sets its fields, the platform
// calls act on them and leave counts and copies there. Scripted events go straight into the kit,
// in list order, from inside the open and the pump. Time stands still until a sleep or the test
// moves it.
HeadlessPlatform& Headless() {
  static HeadlessPlatform platform;
  return platform;
}

// Assigns over the one object, so references from Headless() stay valid, but pointers into `lent`
// do not.
void ResetHeadless() { Headless() = HeadlessPlatform{}; }

namespace {

void Deliver(const std::vector<HeadlessEvent>& events) {
  for (const HeadlessEvent& event : events) {
    switch (event.kind) {
      case HeadlessEvent::kKeyDown:
        KitOnKey(event.key_code, true);
        break;
      case HeadlessEvent::kKeyUp:
        KitOnKey(event.key_code, false);
        break;
      case HeadlessEvent::kQuit:
        KitOnQuitRequest();
        break;
      case HeadlessEvent::kRepaintNeeded:
        KitOnRepaintNeeded();
        break;
      case HeadlessEvent::kFocusLost:
        KitOnFocusLost();
        break;
    }
  }
}

}  // namespace

StartError PlatformOpenWindow(const KitSettings& /*settings*/) {
  HeadlessPlatform& p = Headless();
  ++p.opens;
  if (p.open_fails) {
    return StartFailure(kCannotOpen, "the headless platform was told to fail");
  }
  p.window_open = true;
  Deliver(p.during_open);
  return {};
}

void PlatformCloseWindow() {
  Headless().window_open = false;
  ++Headless().closes;
}

void PlatformPumpEvents() {
  HeadlessPlatform& p = Headless();
  // Compared before the count goes up: with 2, the third pump and each later one ask to quit,
  // ahead of that pump's scripted events.
  if (p.quit_at_pump >= 0 && p.pumps >= p.quit_at_pump) KitOnQuitRequest();
  ++p.pumps;
  Deliver(p.pending);
  p.pending.clear();
}

void PlatformPresent(const DrawScreen& screen) {
  HeadlessPlatform& p = Headless();
  ++p.presents;
  p.presented = screen.pixels;
  p.presented_width = screen.width;
}

LentScreen PlatformLendScreen(const uint32_t* shown) {
  HeadlessPlatform& p = Headless();
  // Recorded even when the lend is then refused.
  p.lend_shown = shown;
  if (!p.lends || p.lent.empty()) return {};
  return {p.lent.data(), p.lent_bits};
}

void PlatformPresentLent() {
  HeadlessPlatform& p = Headless();
  if (p.lent_ends_at_present) {
    // Both flags drop before the kit is told, so a lend it asks for during that call is refused;
    // `lent` itself stays allocated and readable.
    p.lent_ends_at_present = false;
    p.lends = false;
    KitOnLentScreenEnding();
    if (const DrawScreen* shown = KitShownScreen()) PlatformPresent(*shown);
    return;
  }
  ++p.presents;
  ++p.lent_presents;
  p.presented = p.lent;
}

int64_t PlatformNowNs() { return Headless().now_ns; }

void PlatformSleepUntilNs(int64_t deadline_ns) {
  HeadlessPlatform& p = Headless();
  ++p.turns;
  // A past deadline still counts as a turn but never moves the clock back.
  if (deadline_ns <= p.now_ns) return;  // nothing to wait for: no sleep
  p.sleeps_until.push_back(deadline_ns);
  p.now_ns = deadline_ns;
}
