#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/kit/controls/field_binding_control.h"
#include "platform/kit/data/dataset_link.h"
#include "platform/kit/data/x_dataset.h"
#include "platform/xbase/value.h"

namespace kit {

// Binds a control to one field of a dataset. The binding follows the dataset as one of its
// followers: after every move or change the control shows the field's value of the current
// record (the edit buffer's while an edit is under way). Write puts a value the user gave into
// the field through FieldPut, which the dataset takes while an edit (Edit or AddNew, written by
// its Update) or a fast edit (written at once) is under way. A value that is not written (no
// edit under way, a type or width the field refuses, a failed fast write) leaves the field as it
// was: the control shows the field's value again and hears why.
//
// A binding whose dataset is destroyed first lets go of it: the control then shows nothing and
// refuses what is typed. The control must outlive the binding. Not copyable.
class FieldBinding final : public DataSetLink {
 public:
  // Null when the dataset has no field (or calculated field) of that name.
  static std::unique_ptr<FieldBinding> Make(XDataSet& dataset, std::string_view field, BoundControl& control);
  ~FieldBinding() override;
  FieldBinding(const FieldBinding&) = delete;
  FieldBinding& operator=(const FieldBinding&) = delete;

  // Null once the dataset is gone.
  XDataSet* dataset() const { return dataset_; }
  const std::string& field() const { return field_; }

  void DSNavigate(int operation, const xbase::Value& param1, const xbase::Value& param2) override;
  void DataSetGone() override;
  // Shows the current record's value in the control.
  void Refresh();
  // Puts `value` into the field; answers whether it was taken.
  bool Write(const xbase::Value& value);

 private:
  FieldBinding(XDataSet& dataset, std::string field, BoundControl& control);
  bool Refuse(const QString& reason);

  XDataSet* dataset_;
  std::string field_;
  BoundControl& control_;
};

}  // namespace kit
