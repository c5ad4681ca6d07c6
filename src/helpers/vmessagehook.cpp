#include "helpers/vmessagehook.h"

#include <string>
#include <utility>

#include "platform/os/codepage.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/expression.h"

namespace helpers {
namespace {

StopBoxHook& InstalledHook() {
  static StopBoxHook hook;
  return hook;
}

}  // namespace

void SetStopBoxHook(StopBoxHook hook) { InstalledHook() = std::move(hook); }

void ShowStopBox(std::string_view text, std::string_view title) {
  const StopBoxHook& hook = InstalledHook();
  // Inside a key, condition, filter or print format the box would stop every record of a walk
  // (and text from outside the program must not open windows): the message becomes a debug line.
  if (hook && !xbase::EvaluatingSafeText()) {
    hook(text, title);
    return;
  }
  // The debug channel is read on a UTF-8 terminal or log viewer.
  os::DebugOutput(os::Cp1252ToUtf8(std::string(title) + ": " + std::string(text)));
}

}  // namespace helpers
