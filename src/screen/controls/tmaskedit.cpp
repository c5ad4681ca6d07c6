/*
 * Builds the system's masked edit on the kit's masked edit, with edit_rules supplying the TEdit
 * members, the shared key handling, the focus step and change reporting. quiet_ is the shared
 * flag: Create and ShowValue set it around text the user did not type, so TextChanged reports no
 * change for it. KeyDown offers each key to edit_rules first, then handles the numeric-field keys,
 * then passes the rest to the kit.
 */
#include "screen/controls/tmaskedit.h"

#include <QKeyEvent>

#include "platform/kit/app/qt_text.h"
#include "platform/xbase/error.h"
#include "screen/controls/edit_rules.h"
#include "screen/controls/tminicalculator.h"

TMaskEdit::TMaskEdit(std::shared_ptr<const xbase::ClassInfo> info) : XMaskEdit(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TMaskEdit::Class() {
  static const auto info = [] {
    xbase::ClassBuilder<TMaskEdit> builder("TMASKEDIT", XMaskEdit::Class());
    // The common edit members are registered before cPicture, so they sit under the same TMASKEDIT
    // class.
    edit_rules::AddEditMembers(builder);
    builder.Property(
        "cPicture", xbase::MemberType::kText,
        [](const TMaskEdit& self) { return kit::TextValue(self.picture()); },
        [](TMaskEdit& self, const xbase::Value& picture) { self.SetPicture(kit::FromCp1252(picture.text())); });
    return builder.Build();
  }();
  return info;
}

void TMaskEdit::Create(kit::XControl& parent) {
  // An extra picture from edit_rules is appended before the base Create, so the window is built
  // with the whole picture.
  if (auto extra = edit_rules::ExtraPicture(*this)) SetPicture(picture() + *extra);
  quiet_ = true;  // showing the first value is no change
  XMaskEdit::Create(parent);
  quiet_ = false;
  edit_rules::ApplyOnCreate(*this);
}

void TMaskEdit::Blank() {
  const xbase::Value default_value = Get("nDefaultValue");
  if (default_value.is_nil()) return XMaskEdit::Blank();
  SetValue(default_value);
}

void TMaskEdit::RaiseStep(const char* event) {
  if (!IsEventAssigned(event)) return;
  try {
    const xbase::Value current = value();
    const xbase::Value answer = RaiseEvent(event, {&current, 1});
    // The answer keeps the current value's decimals: with a current 12.50 at 2 decimals and an
    // answer of 13.456, the new value is Number(13.456, 2).
    if (answer.is_number()) SetValue(xbase::Value::Number(answer.number(), current.decimals()));
  } catch (const xbase::Error&) {
    // The handler's errors are ignored: the edit keeps its value.
  }
}

bool TMaskEdit::KeyDown(QKeyEvent& event) {
  if (edit_rules::KeyDown(*this, event)) return true;
  if (edit_rules::IsNumericField(*this)) {
    const bool ctrl = event.modifiers() & Qt::ControlModifier;
    if (event.key() == Qt::Key_F9 && edit_rules::CargoText(*this).contains(QLatin1Char('C'))) {
      // Commit reads the typed text into the value before the calculator is preset from it; a
      // value that is not a number starts it at 0. Unlike the Ctrl keys, F9 still goes on to the
      // kit's KeyDown afterwards.
      Commit();
      const double start = value().is_number() ? value().number() : 0;
      if (auto result = TMiniCalculator::Calculate(*this, start)) {
        SetValue(xbase::Value::Number(*result, value().decimals()));
      }
    } else if (ctrl && (event.key() == Qt::Key_Plus || event.key() == Qt::Key_Equal)) {
      Commit();
      RaiseStep("OnCtrlPlus");
      return true;
    } else if (ctrl && event.key() == Qt::Key_Minus) {
      Commit();
      RaiseStep("OnCtrlMinus");
      return true;
    }
  }
  return XMaskEdit::KeyDown(event);
}

void TMaskEdit::TextChanged() {
  if (!quiet_) edit_rules::Change(*this);
}

void TMaskEdit::ShowValue(const xbase::Value& value) {
  quiet_ = true;
  XMaskEdit::ShowValue(value);
  quiet_ = false;
}

void TMaskEdit::FocusChanged(bool has_focus) {
  // The focus rules are applied before the kit handles the focus gain; losing the focus goes
  // straight to the kit.
  if (has_focus) edit_rules::ApplyOnFocus(*this);
  XMaskEdit::FocusChanged(has_focus);
}
