#pragma once

#include <memory>

#include "platform/kit/controls/x_checkbox.h"
#include "platform/xbase/value.h"

// The system's check box. SetChecked takes any value: a number is checked when it is not 0, a
// text only when it is exactly "S", a logical is itself; nothing (or another kind of value)
// keeps the stored state. The window's check mark follows the stored state.
//
// xbase members: lChecked (logical, the stored state; may be assigned before creation); method
// SetChecked(lValue), answering the stored state.
class TCheckBox : public kit::XCheckBox {
 public:
  explicit TCheckBox(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  bool SetCheckedValue(const xbase::Value& value);
};
