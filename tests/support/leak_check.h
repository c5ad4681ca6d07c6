#pragma once

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace testing_support {

// Whether the leak checker finds no memory that nothing reaches any more (a dropped reference
// cycle), at this moment rather than at the end of the process. Always true in a build without
// AddressSanitizer.
inline bool NothingLeaked() {
#ifdef __SANITIZE_ADDRESS__
  return __lsan_do_recoverable_leak_check() == 0;
#else
  return true;
#endif
}

}  // namespace testing_support
