#pragma once

#include <malloc.h>

#include <cstdio>
#include <string>

namespace bench {

// A memory figure of /proc/self/status ("VmHWM", "VmRSS") in megabytes, 0 when it cannot be read.
inline double StatusMegabytes(const char* field) {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  const std::string format = std::string(field) + ": %lf kB";
  char line[256];
  double kilobytes = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, format.c_str(), &kilobytes) == 1) break;
  }
  std::fclose(status);
  return kilobytes / 1024;
}

// The process's peak resident memory (VmHWM) in megabytes.
inline double PeakMegabytes() { return StatusMegabytes("VmHWM"); }

// Starts the peak over from what the process holds now (Linux: "5" to /proc/self/clear_refs), so
// that PeakMegabytes tells the peak of what runs next, not of what ran before. Freed memory the
// allocator still holds is given back first, so that it cannot hide what comes next. Answers the
// resident memory the peak starts from.
inline double ResetPeak() {
  malloc_trim(0);
  if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", refs);
    std::fclose(refs);
  }
  return StatusMegabytes("VmRSS");
}

}  // namespace bench
