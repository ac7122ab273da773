// A window on the kit that says which keys it sees: each time the set of keys down changes, one
// line on stdout with the kit's codes of the keys down now ("keys 16 42", or "keys" when none).
// The keyboard tests press physical keys and read what the kit made of them. It ends when its
// window is closed or on SIGTERM, never on a key, so that every key can be asked about.
#include <cstdio>
#include <string>

#include "kit/kit.h"

namespace {

constexpr int kKeyCodes = 256;

std::string KeysDown() {
  std::string line = "keys";
  for (int code = 1; code < kKeyCodes; ++code) {
    // Appended piece by piece: GCC 12 at -O3 takes `" " + std::to_string(code)` for an
    // overlapping copy (a false -Wrestrict in std::string::insert).
    if (CheckKeyDown(code) != 0) {
      line += ' ';
      line += std::to_string(code);
    }
  }
  return line;
}

}  // namespace

int main() {
  SetWindowTitle("key probe");
  SetLogOutput(0);
  ChangeWindowMode(1);
  SetGraphicsMode(800, 600, 32, 60);
  if (StartKit() != 0) return 1;
  std::string shown;
  while (PumpMessages() == 0) {
    const std::string now = KeysDown();
    if (now != shown) {
      std::printf("%s\n", now.c_str());
      std::fflush(stdout);
      shown = now;
    }
    ClearScreen();
    FlipScreen();
  }
  EndKit();
  return 0;
}
