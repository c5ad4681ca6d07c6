#pragma once

#include <QString>

#include "platform/xbase/value.h"

namespace kit {

// What a control bound to a field offers its binding.
class BoundControl {
 public:
  virtual ~BoundControl() = default;
  // Shows the field's value of the record the dataset now stands on.
  virtual void ShowFieldValue(const xbase::Value& value) = 0;
  // A value the user gave was not written; `reason` says why, in the user's words.
  virtual void ShowWriteError(const QString& reason) = 0;
};

}  // namespace kit
