#include "platform/os/cpu_clock.h"

#include <time.h>

namespace os {
namespace {

int64_t Nanoseconds(const timespec& time) { return int64_t(time.tv_sec) * 1'000'000'000 + int64_t(time.tv_nsec); }

}  // namespace

int64_t ThreadCpuTimeNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return Nanoseconds(now);
}

int64_t CoarseMonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return Nanoseconds(now);
}

int64_t CoarseClockStepNs() {
  static const int64_t step = [] {
    timespec resolution{};
    return clock_getres(CLOCK_MONOTONIC_COARSE, &resolution) == 0 ? Nanoseconds(resolution) : 10'000'000;
  }();
  return step;
}

}  // namespace os
