#pragma once

#include <span>
#include <string_view>

#include "platform/xbase/value.h"

namespace xbase {

// Calls the function of that name in the full registry from native code, as an expression
// would, and answers its result. By-reference parameters write back into `args`. Lets a layer
// call a function that a layer above it registers (a product hook, a window of another
// subsystem). Raises kNoFunction when none is registered, and passes on what the function raises.
Value CallFunction(std::string_view name, std::span<Value> args = {});

}  // namespace xbase
