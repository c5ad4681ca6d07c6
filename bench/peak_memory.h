#pragma once

#include <cstdio>

namespace bench {

// The process's peak resident memory (VmHWM) in megabytes, 0 when it cannot be read.
inline double PeakMegabytes() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  double kilobytes = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmHWM: %lf kB", &kilobytes) == 1) break;
  }
  std::fclose(status);
  return kilobytes / 1024;
}

// Starts the peak over from what the process holds now (Linux: "5" to /proc/self/clear_refs), so
// that PeakMegabytes tells the peak of what runs next, not of what ran before.
inline void ResetPeak() {
  if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", refs);
    std::fclose(refs);
  }
}

}  // namespace bench
