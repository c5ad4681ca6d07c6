#pragma once

#include <cstdint>

// Clocks for bounding work by the processor time it takes.

namespace os {

// The processor time the calling thread has used so far, in nanoseconds. A system call (about
// two microseconds on a virtual machine): read it seldom.
int64_t ThreadCpuTimeNs();

// A monotonic clock read without a system call (a few nanoseconds), in nanoseconds, that moves in
// steps of CoarseClockStepNs(). Processor time of one thread never runs faster than this clock,
// so it tells when ThreadCpuTimeNs is worth reading.
int64_t CoarseMonotonicNs();
int64_t CoarseClockStepNs();

}  // namespace os
