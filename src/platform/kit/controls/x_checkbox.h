#pragma once

#include <memory>
#include <string_view>

#include <QString>

#include "platform/kit/app/x_component.h"
#include "platform/kit/controls/field_binding_control.h"

namespace kit {


// A check box. Its state is stored in the object, so it may be set before the window exists;
// the window's check mark follows the stored state. Every state change goes through the virtual
// SetChecked: direct calls, the creation of the window (with the state stored before) and the
// user's toggling, so that a derived box sees each of them. A change of the window's state
// however it came (mouse, keyboard, an accessibility tool's toggle, code working the window)
// counts as the user's toggle, which then raises OnChange.
//
// A box may be bound to a logical field of a dataset (see field_binding.h): it shows the field of
// the current record, follows the dataset's moves, and a toggle by the user writes the new state
// to the field (a refused write puts the field's state back and says why in the tooltip).
class XCheckBox : public XControl, public BoundControl {
 public:
  explicit XCheckBox(std::shared_ptr<const xbase::ClassInfo> info = Class());
  ~XCheckBox() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void Create(XControl& parent) override;
  void SetText(const QString& text);
  bool checked() const { return checked_; }
  virtual void SetChecked(bool checked);

  // Called after the user toggled the box and SetChecked has run (a bound box writes its field
  // here). The default does nothing.
  virtual void UserToggled() {}

  void ShowFieldValue(const xbase::Value& value) override;
  void ShowWriteError(const QString& reason) override;

 protected:
  QWidget* MakeWidget(QWidget* parent) override;

 private:
  void ShowState();

  bool checked_ = false;
};

}  // namespace kit
