#pragma once

#include <functional>

#include "platform/xbase/error.h"

namespace kit {

// The kit's error handler: the place where run-time errors go that no guarded step traps. A
// handler may recover (return, and the operation that raised goes on) or end the operation by
// throwing. The default handler throws the error on, as xbase::Error.
using ErrorHandler = std::function<void(const xbase::ErrorRef&)>;

// Installs `handler` (an empty one restores the default) and answers the previous one.
ErrorHandler SetErrorHandler(ErrorHandler handler);

// Hands `error` to the current handler.
void HandleError(const xbase::ErrorRef& error);

// Runs `step` at a boundary where the kit's own code is called from Qt (a signal, an event
// handler): an error that escapes it goes to the current handler, and anything that the
// handler throws on is written to the debug output, never into Qt. Answers true when the step
// ran to its end.
bool RunAtBoundary(const std::function<void()>& step);

}  // namespace kit
