// Frame-interval statistics for bench builds: a fixed histogram of the intervals between frames
// (no allocation, no growth) and the one line that reports it. The kit records its flips here when
// built with CORVANTIS_FRAME_STATS (each time a flip wakes, through the two hooks below), the floor
// program its own frames.
#pragma once

#include <array>
#include <cstdint>

constexpr int64_t kStatsBinNs = 10000;  // 10 us
constexpr int kStatsBins = 10000;       // up to 100 ms; longer intervals land in the last bin

struct FrameStats {
  std::array<uint32_t, kStatsBins> bins{};
  int64_t intervals = 0;
  int64_t first_ns = -1;
  int64_t last_ns = 0;
  int64_t longest_ns = 0;
};

void NoteFrame(FrameStats& stats, int64_t now_ns);
// To stderr: "frame-stats: intervals=N median_ms=M p99_ms=P max_ms=X expected=E lost=L", where
// lost counts the frames the elapsed time held at the refresh rate but the run did not make.
void PrintFrameStats(const FrameStats& stats, int refresh_rate);

// The kit's flips in a bench build (kit.cpp declares these itself, so that it includes nothing of
// the bench): each noted, and the line printed and the count started again at EndKit.
void KitFramesNoteFlip(int64_t now_ns);
void KitFramesReport(int refresh_rate);
