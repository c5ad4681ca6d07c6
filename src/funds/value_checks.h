#pragma once

#include "platform/xbase/value.h"

namespace funds {

// Whether a value is the logical true; a value of any other type counts as false.
inline bool IsLogicalTrue(const xbase::Value& value) { return value.is_logical() && value.logical(); }

}  // namespace funds
