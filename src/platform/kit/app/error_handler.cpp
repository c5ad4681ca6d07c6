#include "platform/kit/app/error_handler.h"

#include <exception>
#include <string>
#include <utility>

#include "platform/os/debug_output.h"

namespace kit {
namespace {

ErrorHandler& CurrentHandler() {
  static ErrorHandler handler;
  return handler;
}

}  // namespace

ErrorHandler SetErrorHandler(ErrorHandler handler) { return std::exchange(CurrentHandler(), std::move(handler)); }

void HandleError(const xbase::ErrorRef& error) {
  const ErrorHandler& handler = CurrentHandler();
  if (handler) {
    handler(error);
    return;
  }
  throw xbase::Error(error);
}

bool RunAtBoundary(const std::function<void()>& step) {
  // Exceptions must not unwind through Qt's event dispatch, so everything stops here.
  try {
    try {
      step();
      return true;
    } catch (const xbase::Error& error) {
      HandleError(error.ref());
      return false;
    }
  } catch (const std::exception& error) {
    os::DebugOutput(std::string("Unhandled error: ") + error.what());
  } catch (...) {
    os::DebugOutput("Unhandled error of unknown kind");
  }
  return false;
}

}  // namespace kit
