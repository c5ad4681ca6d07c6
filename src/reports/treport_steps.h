#pragma once

#include <functional>
#include <string_view>
#include <utility>

#include "platform/xbase/error.h"
#include "platform/xbase/object.h"
#include "platform/xbase/value.h"

// What the report's runs (to paper, PDF or a workbook) share around their rows.
namespace treport_steps {

// Runs its step when it goes, on every way out.
class OnExit {
 public:
  explicit OnExit(std::function<void()> step) : step_(std::move(step)) {}
  ~OnExit() {
    if (step_) step_();
  }
  OnExit(const OnExit&) = delete;
  OnExit& operator=(const OnExit&) = delete;

 private:
  std::function<void()> step_;
};

// Sends a message to the report's dataset, if it has one; a dataset that refuses it is left as it is.
inline void SendQuietly(const xbase::Value& object, std::string_view message) {
  if (!object.is_object()) return;
  try {
    object.object().Send(message, {});
  } catch (const xbase::Error&) {
  }
}

}  // namespace treport_steps
