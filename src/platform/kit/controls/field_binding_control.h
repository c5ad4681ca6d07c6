#pragma once

#include <memory>
#include <string_view>

#include <QString>

#include "platform/xbase/value.h"

namespace kit {

class FieldBinding;
class XDataSet;

// What a control bound to a field offers its binding.
class BoundControl {
 public:
  BoundControl();
  virtual ~BoundControl();
  BoundControl(const BoundControl&) = delete;
  BoundControl& operator=(const BoundControl&) = delete;

  // Binds the control to `field` of `dataset`, replacing a former binding. False, and nothing
  // bound, when the dataset has no such field. A dataset destroyed first lets go of the control.
  bool BindField(XDataSet& dataset, std::string_view field);
  void Unbind();
  FieldBinding* binding() const { return binding_.get(); }

  // Shows the field's value of the record the dataset now stands on.
  virtual void ShowFieldValue(const xbase::Value& value) = 0;
  // A value the user gave was not written; `reason` says why, in the user's words.
  virtual void ShowWriteError(const QString& reason) = 0;

 private:
  std::unique_ptr<FieldBinding> binding_;
};

}  // namespace kit
