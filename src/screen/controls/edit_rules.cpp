/*
 * Supplies the behaviour that every edit of the system shares: xBase colour numbers turned into Qt
 * colours, list items converted to and from language arrays, the reading of Cargo, and the hooks
 * an edit calls when it is created, gets the focus, changes its text or gets a key. The hooks keep
 * no state of their own. Each one reads and writes the edit's members by name, so a value assigned
 * later is seen the next time a hook runs.
 */
#include "screen/controls/edit_rules.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "helpers/vappdata.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/forms/x_form.h"
#include "screen/controls/tedit.h"

namespace edit_rules {

QColor ToColor(const xbase::Value& colour) {
  if (!colour.is_number()) return QColor();
  // The low byte is red, the next green and the third blue. For example, 0xDEC4B0 (light steel
  // blue) gives red 176, green 196 and blue 222.
  const auto rgb = static_cast<unsigned long>(colour.number());
  return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

xbase::Value ItemsValue(const QStringList& items) {
  xbase::Value array = xbase::Value::NewArray();
  for (const QString& item : items) array.array().push_back(kit::TextValue(item));
  return array;
}

QStringList ItemsFromValue(const xbase::Value& items) {
  QStringList texts;
  if (!items.is_array()) return texts;
  // Items that are not texts go through EditText, so a nil item becomes the empty text and a
  // number becomes its trimmed transform.
  for (const xbase::Value& item : items.array()) texts.append(EditText(item));
  return texts;
}

QString CargoText(const kit::XEdit& edit) {
  const xbase::Value cargo = edit.Get("Cargo");
  return cargo.is_text() ? kit::FromCp1252(cargo.text()) : QString();
}

bool IsNumericField(const kit::XEdit& edit) { return CargoText(edit).startsWith(QLatin1Char('%')); }

void ApplyOnCreate(kit::XEdit& edit) {
  // This replaces whatever nClrPaneFocus held, and ApplyOnFocus reads it later.
  if (IsNumericField(edit)) edit.Set("nClrPaneFocus", xbase::Value::Number(kLightSteelBlue));
  VAppData& settings = AppData();
  bool upper_case = false;
  // When the setting is missing, is not a text or is any other text, letters stay as typed.
  if (settings.HasMember("DEFAULT_TEXTO")) {
    const xbase::Value setting = settings.Get("DEFAULT_TEXTO");
    upper_case = setting.is_text() && setting.text() == "Mayusculas";
  }
  edit.set_upper_case(upper_case);
}

void ApplyOnFocus(kit::XEdit& edit) {
  edit.SetFocusStyle(kit::XEdit::FocusStyle{ToColor(edit.Get("nClrPaneFocus")), ToColor(edit.Get("nClrTextFocus")),
                                            ToColor(edit.Get("nClrBorder"))});
  const xbase::Value auto_select = edit.Get("lAutoSelect");
  // Only a true logical selects; nil or any other kind of value leaves the selection alone.
  if (auto_select.is_logical() && auto_select.logical()) {
    // The widget is tried as a single-line and as a multi-line edit; any other widget kind selects
    // nothing.
    if (auto* line = qobject_cast<QLineEdit*>(edit.widget())) line->selectAll();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(edit.widget())) memo->selectAll();
  }
}

void Change(kit::XEdit& edit) {
  edit.Set("lChanged", xbase::Value::Logical(true));
  // lChanged is set even without a widget, but the event is raised only while a widget exists.
  if (edit.widget() != nullptr) edit.RaiseEvent("OnChange");
}

bool KeyDown(kit::XEdit& edit, const QKeyEvent& event) {
  // A key pressed with any modifier is left to the edit's own handling.
  if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) return false;
  if (edit.multi_line() || (event.key() != Qt::Key_Up && event.key() != Qt::Key_Down)) return false;
  // MoveFocus gets true for Down (the next control) and false for Up.
  edit.MoveFocus(event.key() == Qt::Key_Down);
  return true;
}

std::optional<QString> ExtraPicture(const kit::XEdit& edit) {
  // Without "@9", the main form is never consulted.
  if (!CargoText(edit).contains(QStringLiteral("@9"))) return std::nullopt;
  auto main_form = kit::XForm::MainForm();
  if (!main_form || !main_form->IsEventAssigned("OnPictureEdit")) return std::nullopt;
  const xbase::Value extra = main_form->RaiseEvent("OnPictureEdit");
  if (!extra.is_text()) return std::nullopt;
  return kit::FromCp1252(extra.text());
}

}  // namespace edit_rules
