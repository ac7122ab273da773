// Frame-interval statistics for bench builds: see frame_stats.h.
#include "frame_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kNsPerMs = 1e6;
constexpr double kNsPerSecond = 1e9;
FrameStats g_kit_frames;

// The middle of the bin that holds the interval of rank ceil(fraction * count), in ms.
double IntervalAtMs(const FrameStats& stats, double fraction) {
  const auto rank =
      static_cast<int64_t>(std::ceil(fraction * static_cast<double>(stats.intervals)));
  // Counts up from the shortest bin until the rank is reached. With no intervals the rank is 0, so
  // bin 0 answers at once with 0.005 ms.
  int64_t seen = 0;
  int bin = 0;
  while (bin < kStatsBins - 1 && (seen += stats.bins[static_cast<size_t>(bin)]) < rank) ++bin;
  return (static_cast<double>(bin) + 0.5) * static_cast<double>(kStatsBinNs) / kNsPerMs;
}

}  // namespace

// The first call only sets the start, so n calls give n - 1 intervals.
void NoteFrame(FrameStats& stats, int64_t now_ns) {
  if (stats.first_ns >= 0) {
    const int64_t interval = now_ns - stats.last_ns;
    // An interval of 16,666,666 ns goes to bin 1666, read back as 16.665 ms; one of 150 ms is
    // clamped to bin 9999.
    ++stats.bins[static_cast<size_t>(std::min<int64_t>(interval / kStatsBinNs, kStatsBins - 1))];
    ++stats.intervals;
    // Kept exactly, since the bins cannot tell intervals past 100 ms apart.
    stats.longest_ns = std::max(stats.longest_ns, interval);
  } else {
    stats.first_ns = now_ns;
  }
  stats.last_ns = now_ns;
}

void PrintFrameStats(const FrameStats& stats, int refresh_rate) {
  const double period_ns = kNsPerSecond / refresh_rate;
  // Ten seconds at 60 Hz expect 600 intervals; 597 noted give lost=3.
  const auto expected =
      std::llround(static_cast<double>(stats.last_ns - stats.first_ns) / period_ns);
  std::fprintf(stderr,
               "frame-stats: intervals=%lld median_ms=%.3f p99_ms=%.3f max_ms=%.3f expected=%lld "
               "lost=%lld\n",
               static_cast<long long>(stats.intervals), IntervalAtMs(stats, 0.5),
               IntervalAtMs(stats, 0.99), static_cast<double>(stats.longest_ns) / kNsPerMs,
               static_cast<long long>(expected),
               static_cast<long long>(expected - stats.intervals));
}

void KitFramesNoteFlip(int64_t now_ns) { NoteFrame(g_kit_frames, now_ns); }

void KitFramesReport(int refresh_rate) {
  PrintFrameStats(g_kit_frames, refresh_rate);
  // Puts first_ns back to -1, so the gap before a later run is not counted as an interval.
  g_kit_frames = FrameStats{};
}
