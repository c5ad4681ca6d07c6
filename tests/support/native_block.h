#pragma once

#include <functional>
#include <span>
#include <utility>

#include "platform/xbase/value.h"

namespace testing_support {

// A code block that runs a C++ function: what a test hands to a handler, an event or a method
// that takes a block.
inline xbase::Value Block(std::function<xbase::Value(std::span<const xbase::Value>)> body) {
  return xbase::Value::FromBlock(xbase::MakeNativeBlock(std::move(body)));
}

}  // namespace testing_support
