/*
 * Keeps a check box's state in the object and mirrors it into a QCheckBox. SetChecked stores the
 * state, and ShowState copies it to the window with signals blocked. So only changes made on the
 * window itself reach the toggled handler. That handler routes them back through SetChecked,
 * raises OnChange, calls UserToggled and writes a bound field.
 */
#include "platform/kit/controls/x_checkbox.h"

#include <QCheckBox>
#include <QSignalBlocker>

#include "platform/kit/app/error_handler.h"
#include "platform/kit/app/plain_text.h"
#include "platform/kit/controls/field_binding.h"

namespace kit {

XCheckBox::XCheckBox(std::shared_ptr<const xbase::ClassInfo> info) : XControl(std::move(info)) {}

XCheckBox::~XCheckBox() = default;


std::shared_ptr<const xbase::ClassInfo> XCheckBox::Class() {
  static const auto info = xbase::ClassBuilder<XCheckBox>("XCHECKBOX", XControl::Class()).Build();
  return info;
}

QWidget* XCheckBox::MakeWidget(QWidget* parent) {
  auto* box = new QCheckBox(parent);
  std::weak_ptr<xbase::Object> weak_self = weak_from_this();
  // Every change of the window's state is the user's (a click, the space bar, an accessibility
  // tool's toggle, or code working the window): SetChecked silences the window's own signal.
  QObject::connect(box, &QCheckBox::toggled, box, [weak_self](bool now_checked) {
    auto self = std::static_pointer_cast<XCheckBox>(weak_self.lock());
    if (!self) return;
    RunAtBoundary([&] {
      self->SetChecked(now_checked);
      self->RaiseEvent("OnChange");
      self->UserToggled();
    });
    // A successful write puts the tooltip back to the balloon text, replacing a write error shown
    // there.
    if (self->binding() && self->binding()->Write(xbase::Value::Logical(self->checked_)) && self->widget()) {
      self->widget()->setToolTip(self->balloon());
    }
  });
  return box;
}

void XCheckBox::Create(XControl& parent) {
  XControl::Create(parent);
  // Pushes a state set before the window existed through the virtual SetChecked, so a derived box
  // sees it too.
  SetChecked(checked_);
}

void XCheckBox::SetText(const QString& text) {
  if (auto* box = qobject_cast<QCheckBox*>(widget())) box->setText(text);
}

void XCheckBox::SetChecked(bool checked) {
  checked_ = checked;
  ShowState();
}

// Any value that is not a logical true, nil included, shows unchecked.
void XCheckBox::ShowFieldValue(const xbase::Value& value) { SetChecked(value.is_logical() && value.logical()); }

void XCheckBox::ShowWriteError(const QString& reason) {
  if (widget() != nullptr) widget()->setToolTip(PlainToolTip(reason));
}

void XCheckBox::ShowState() {
  auto* box = qobject_cast<QCheckBox*>(widget());
  if (box == nullptr || box->isChecked() == checked_) return;
  // Blocked so that setChecked does not emit toggled, which would count as the user's toggle and
  // raise OnChange.
  const QSignalBlocker quiet(box);
  box->setChecked(checked_);
}

}  // namespace kit
