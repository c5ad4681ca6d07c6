// Every test program starts as the application does: a write past the file-size limit is an
// error the writer reports, not the end of the process.
#include "platform/os/process.h"

namespace {

const bool kStarted = [] {
  os::IgnoreFileSizeSignal();
  return true;
}();

}  // namespace
