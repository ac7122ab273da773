// A stand-in for the kit that records every call and answers from a script. Only tests link it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FakeCall {
  std::string op;
  std::vector<int64_t> args;
  bool operator==(const FakeCall&) const = default;
};

struct FakeKitScript {
  int start_result = 0;
  // PumpMessages answers 1 from this call on (0 is the first call); -1: never.
  int pump_ends_at_call = -1;
  // CheckKeyDown(KEY_ESCAPE) answers 1 from this call on; -1: never.
  int escape_down_at_call = -1;
  int32_t composed_color = 0x00FFFFFF;
};

// The pump also ends after this many calls, so that a faulty loop fails a test instead of hanging.
constexpr int kFakePumpLimit = 10000;

void ResetFakeKit(const FakeKitScript& script);
const std::vector<FakeCall>& FakeKitCalls();
