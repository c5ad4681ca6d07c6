/*
 * Defines the system's text edit TEDIT and EditText, which gives the text an edit shows for any
 * value. The quiet_ flag silences TextChanged while the program writes the text itself. Then only
 * user typing, or SetValue asked for the event, sets lChanged and raises OnChange.
 */
#include "screen/controls/tedit.h"

#include "platform/kit/app/error_handler.h"
#include "platform/kit/app/qt_text.h"
#include "platform/xbase/transform.h"
#include "screen/controls/edit_rules.h"

QString EditText(const xbase::Value& value) {
  if (value.is_nil()) return QString();
  if (value.is_text()) return kit::FromCp1252(value.text());
  // Any value other than nil or text is transformed with an empty picture and trimmed.
  return kit::FromCp1252(xbase::Transform(value, "")).trimmed();
}

TEdit::TEdit(std::shared_ptr<const xbase::ClassInfo> info) : XEdit(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TEdit::Class() {
  static const auto info = [] {
    xbase::ClassBuilder<TEdit> builder("TEDIT", XEdit::Class());
    edit_rules::AddEditMembers(builder);
    builder.Data("cPicture", xbase::MemberType::kText, xbase::Value::Text(""))
        .Method("Change",
                [](xbase::Object& self, std::span<const xbase::Value>) {
                  static_cast<TEdit&>(self).Change();
                  return xbase::Value();
                })
        .Method("Blank",
                [](xbase::Object& self, std::span<const xbase::Value>) {
                  static_cast<TEdit&>(self).Blank();
                  return xbase::Value();
                })
        .Method("SetValue", [](xbase::Object& self, std::span<const xbase::Value> args) {
          const xbase::Value value = args.empty() ? xbase::Value() : args[0];
          const bool with_event = args.size() > 1 && args[1].is_logical() && args[1].logical();
          return kit::TextValue(static_cast<TEdit&>(self).SetValue(value, with_event));
        });
    return builder.Build();
  }();
  return info;
}

void TEdit::Create(kit::XControl& parent) {
  if (auto extra = edit_rules::ExtraPicture(*this)) {
    // The extra text is appended before XEdit::Create runs, so creation sees the extended picture.
    Set("cPicture", xbase::Value::Text(Get("cPicture").text() + kit::ToCp1252(*extra)));
  }
  XEdit::Create(parent);
  edit_rules::ApplyOnCreate(*this);
}

void TEdit::TextChanged() {
  if (!quiet_) Change();
}

void TEdit::Change() { edit_rules::Change(*this); }

void TEdit::ShowValue(const xbase::Value& value) {
  // A bound field shown again is no change by the user.
  quiet_ = true;
  XEdit::ShowValue(value);
  quiet_ = false;
}

void TEdit::Blank() { SetValue(Get("nDefaultValue")); }

QString TEdit::SetValue(const xbase::Value& value, bool with_event) {
  QString text = EditText(value);
  if (!with_event) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == QLatin1Char(' ')) --end;
    text.truncate(end);
  }
  // When there is no widget, or the widget already shows this text, nothing is written; the text
  // is still answered.
  if (widget() != nullptr && this->text() != text) {
    quiet_ = !with_event;
    SetText(text);
    quiet_ = false;
  }
  return text;
}

// edit_rules gets the first chance at Up and Down, and any key it does not consume goes to the
// kit.
bool TEdit::KeyDown(QKeyEvent& event) { return edit_rules::KeyDown(*this, event) || XEdit::KeyDown(event); }

void TEdit::FocusChanged(bool has_focus) {
  if (has_focus) edit_rules::ApplyOnFocus(*this);
  XEdit::FocusChanged(has_focus);
}
