#pragma once

#include <functional>

#include "platform/xbase/error.h"

namespace testing_support {

// The general code of the run-time error that `step` raises; kNone when it raises nothing.
inline xbase::ErrorCode ErrorCodeOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const xbase::Error& error) {
    return error.object().general_code;
  }
  return xbase::ErrorCode::kNone;
}

}  // namespace testing_support
