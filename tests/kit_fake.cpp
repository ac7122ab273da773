// The recording fake kit: every operation appends itself and its arguments to a list.
#include "kit_fake.h"

#include "kit/kit.h"

namespace {

// Plays the kit for tests: each kit function appends its name and integer arguments to one list,
// then returns a fixed 0 or the answer the script holds. The script, the list and two call
// counters live in a single static object, so they carry over from test to test until a reset. A
// test therefore resets with its script, runs the program, then reads the list.
struct Fake {
  FakeKitScript script;
  std::vector<FakeCall> calls;
  int pump_calls = 0;
  int escape_tests = 0;
};

Fake& TheFake() {
  static Fake fake;
  return fake;
}

void Record(const char* op, std::vector<int64_t> args = {}) {
  TheFake().calls.push_back({op, std::move(args)});
}

}  // namespace

// Replacing the whole object also zeroes both counters, so the script's call numbers start again
// from 0.
void ResetFakeKit(const FakeKitScript& script) { TheFake() = Fake{script, {}, 0, 0}; }

// Refers to the live list: further kit calls extend it and a reset empties it.
const std::vector<FakeCall>& FakeKitCalls() { return TheFake().calls; }

int SetWindowTitle(const char* cp932_title) {
  std::vector<int64_t> bytes;
  // Going through unsigned char records the byte 0x81 as 129, not as -127 where char is signed.
  for (const char* c = cp932_title; *c != '\0'; ++c)
    bytes.push_back(static_cast<unsigned char>(*c));
  Record("SetWindowTitle", std::move(bytes));
  return 0;
}

int SetLogOutput(int on) {
  Record("SetLogOutput", {on});
  return 0;
}

int ChangeWindowMode(int windowed) {
  Record("ChangeWindowMode", {windowed});
  return 0;
}

int SetGraphicsMode(int width, int height, int color_bits, int refresh_rate) {
  Record("SetGraphicsMode", {width, height, color_bits, refresh_rate});
  return 0;
}

int StartKit() {
  Record("StartKit");
  return TheFake().script.start_result;
}

int PumpMessages() {
  Record("PumpMessages");
  Fake& fake = TheFake();
  // Zero-based: with pump_ends_at_call = 3, calls 0 to 2 answer 0, and call 3 and later ones
  // answer 1.
  const int call = fake.pump_calls++;
  const int end = fake.script.pump_ends_at_call;
  return (end >= 0 && call >= end) || call >= kFakePumpLimit ? 1 : 0;
}

int CheckKeyDown(int key_code) {
  Record("CheckKeyDown", {key_code});
  Fake& fake = TheFake();
  // Other keys are recorded but leave the counter alone, so escape_down_at_call counts Escape
  // tests only.
  if (key_code != KEY_ESCAPE) return 0;
  const int call = fake.escape_tests++;
  const int down = fake.script.escape_down_at_call;
  return down >= 0 && call >= down ? 1 : 0;
}

int ClearScreen() {
  Record("ClearScreen");
  return 0;
}

int32_t ComposeColor(int red, int green, int blue) {
  Record("ComposeColor", {red, green, blue});
  return TheFake().script.composed_color;
}

int DrawLine(int x1, int y1, int x2, int y2, int32_t color, int thickness) {
  Record("DrawLine", {x1, y1, x2, y2, color, thickness});
  return 0;
}

int FlipScreen() {
  Record("FlipScreen");
  return 0;
}

int EndKit() {
  Record("EndKit");
  return 0;
}
