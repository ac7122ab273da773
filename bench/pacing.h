// The 60 Hz schedule the bench programs other than corvantis keep: the monotonic clock and a sleep
// to an absolute deadline on it, so that lateness never accumulates.
#pragma once

#include <cerrno>
#include <cstdint>
#include <ctime>

constexpr int64_t kNsPerSecond = 1000000000;
constexpr int kRefreshRate = 60;
constexpr int64_t kFrameNs = kNsPerSecond / kRefreshRate;

inline int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * kNsPerSecond + now.tv_nsec;
}

inline void SleepUntilNs(int64_t deadline_ns) {
  timespec until{};
  until.tv_sec = static_cast<time_t>(deadline_ns / kNsPerSecond);
  until.tv_nsec = static_cast<long>(deadline_ns % kNsPerSecond);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}
