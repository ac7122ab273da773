// The program's calls into the kit, checked against the recording fake.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvantis.h"
#include "kit/kit.h"
#include "kit_fake.h"

// Runs the whole program against the scripted fake and compares the recorded kit calls with what a
// run should make: order, arguments, counts and exit status. Each test resets the fake first,
// since its list and counters outlive a test, then calls RunCorvantis and reads the list back. The
// PrintTo overloads let GoogleTest show readable values on failure; each stands in its argument
// type's own namespace, where argument-dependent lookup finds it.
void PrintTo(const FakeCall& call, std::ostream* os) {
  *os << call.op << "(";
  for (size_t i = 0; i < call.args.size(); ++i) *os << (i > 0 ? ", " : "") << call.args[i];
  *os << ")";
}

namespace {

constexpr int kWhite = 0x00FFFFFF;

std::vector<std::string> OpNames() {
  std::vector<std::string> names;
  for (const FakeCall& call : FakeKitCalls()) names.push_back(call.op);
  return names;
}

int Count(const std::string& op) {
  int n = 0;
  for (const FakeCall& call : FakeKitCalls()) n += call.op == op ? 1 : 0;
  return n;
}

TEST(Program, SetsUpTheKitThenRunsFramesThenShutsDown) {
  ResetFakeKit({.pump_ends_at_call = 3});
  EXPECT_EQ(RunCorvantis(), 0);

  // The title as CP932 bytes; the pair 0x81, 0x40 is one full-width space. Values above 127 match
  // because the fake records bytes as unsigned.
  const std::vector<int64_t> title{'C',  'o',  'r', 'v', 'a', 'n', 't', 'i', 's',
                                   0x81, 0x40, 'v', 'e', 'r', '0', '.', '0', '1'};
  std::vector<FakeCall> expected{{"SetWindowTitle", title}, {"SetLogOutput", {0}},
                                 {"ChangeWindowMode", {1}}, {"SetGraphicsMode", {800, 600, 32, 60}},
                                 {"StartKit", {}},          {"PumpMessages", {}}};
  // Pump calls 0 to 2 answer 0, which gives three frames. The first pump is already in the list
  // above, so each frame ends with the pump that decides on the next one.
  for (int frame = 0; frame < 3; ++frame) {
    expected.push_back({"CheckKeyDown", {KEY_ESCAPE}});
    expected.push_back({"ClearScreen", {}});
    // The colour is composed inside the first frame, after the clear, and not during setup.
    if (frame == 0) expected.push_back({"ComposeColor", {255, 255, 255}});
    for (int y = 0; y <= 592; y += 16) expected.push_back({"DrawLine", {0, y, 640, y, kWhite, 1}});
    for (int x = 0; x <= 640; x += 16) expected.push_back({"DrawLine", {x, 0, x, 592, kWhite, 1}});
    expected.push_back({"FlipScreen", {}});
    expected.push_back({"PumpMessages", {}});
  }
  expected.push_back({"EndKit", {}});
  EXPECT_EQ(FakeKitCalls(), expected);
}

TEST(Program, ComposesTheColourOnceHoweverManyFramesRun) {
  ResetFakeKit({.pump_ends_at_call = 500});
  EXPECT_EQ(RunCorvantis(), 0);
  EXPECT_EQ(Count("FlipScreen"), 500);
  // 38 horizontal lines (y = 0 to 592 in steps of 16) and 41 vertical ones (x = 0 to 640) make 79
  // a frame.
  EXPECT_EQ(Count("DrawLine"), 500 * 79);
  EXPECT_EQ(Count("ComposeColor"), 1);
}

TEST(Program, DrawsWithTheComposedValueUnchanged) {
  // A value other than white, so a program that drew with a constant white would fail here.
  ResetFakeKit({.pump_ends_at_call = 1, .composed_color = 0x12345678});
  RunCorvantis();
  for (const FakeCall& call : FakeKitCalls()) {
    if (call.op == "DrawLine") {
      // Index 4 is the colour, after the four coordinates.
      ASSERT_EQ(call.args[4], 0x12345678);
    }
  }
}

struct EndingCase {
  const char* name;
  FakeKitScript script;
  // Frames completed, that is, cleared and flipped.
  int frames;
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class ProgramEnding : public testing::TestWithParam<EndingCase> {};

TEST_P(ProgramEnding, EndsWithStatusZeroAfterTheRightNumberOfFrames) {
  ResetFakeKit(GetParam().script);
  EXPECT_EQ(RunCorvantis(), 0);
  EXPECT_EQ(Count("FlipScreen"), GetParam().frames);
  EXPECT_EQ(Count("ClearScreen"), GetParam().frames);
  // Composing waits for the first frame that gets past its key test, so a run of no frames never
  // composes.
  EXPECT_EQ(Count("ComposeColor"), GetParam().frames > 0 ? 1 : 0);
  EXPECT_EQ(Count("EndKit"), 1);
  EXPECT_EQ(OpNames().back(), "EndKit");
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramEnding,
                         testing::Values(
                             // The pump reports the end before the first frame: nothing is drawn.
                             EndingCase{"ClosedBeforeFirstFrame", {.pump_ends_at_call = 0}, 0},
                             // Escape already down when the first frame is due.
                             EndingCase{"EscapeDownAtFirstFrame", {.escape_down_at_call = 0}, 0},
                             // Escape goes down after the first frame's key test: that frame
                             // completes, the next frame's key test ends the loop.
                             EndingCase{"EscapeAfterAFramesKeyTest", {.escape_down_at_call = 1}, 1},
                             EndingCase{"ClosedAfterTwoFrames", {.pump_ends_at_call = 2}, 2}),
                         [](const testing::TestParamInfo<EndingCase>& param_info) {
                           // GoogleTest builds the test's name from this, so each case name must
                           // be unique and hold only letters, digits or underscores.
                           return param_info.param.name;
                         });

TEST(Program, StopsAtOnceWhenTheKitCannotStart) {
  // The program passes the start result on as its status and makes no further call, not even
  // EndKit.
  ResetFakeKit({.start_result = -1});
  EXPECT_EQ(RunCorvantis(), -1);
  EXPECT_EQ(OpNames(),
            (std::vector<std::string>{"SetWindowTitle", "SetLogOutput", "ChangeWindowMode",
                                      "SetGraphicsMode", "StartKit"}));
}

}  // namespace
