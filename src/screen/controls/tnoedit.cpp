/*
 * Registers TNOEDIT as an xbase class over the kit label. Its two numeric properties store a text
 * colour and a border style and reapply them to the widget at once. SetValue formats a value
 * through EditText and shows it as the label's text. ApplyLook runs after creation and after each
 * property assignment, so values assigned before the widget exists take effect when Create runs.
 */
#include "screen/controls/tnoedit.h"

#include <QLabel>

#include "screen/controls/edit_rules.h"
#include "screen/controls/tedit.h"

TNoEdit::TNoEdit(std::shared_ptr<const xbase::ClassInfo> info) : XLabel(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TNoEdit::Class() {
  static const auto info = [] {
    using xbase::MemberType;
    using xbase::Value;
    xbase::ClassBuilder<TNoEdit> builder("TNOEDIT", XLabel::Class());
    // Stored values live behind the properties so that an assignment shows at once.
    builder
        .Property(
            "nClrText", MemberType::kNumber, [](const TNoEdit& self) { return Value::Number(self.text_colour_); },
            [](TNoEdit& self, const Value& colour) {
              // The field is stored first, so a label with no widget yet keeps the value for
              // Create.
              self.text_colour_ = colour.number();
              self.ApplyLook();
            })
        .Property(
            "nBorderStyle", MemberType::kNumber, [](const TNoEdit& self) { return Value::Number(self.border_style_); },
            [](TNoEdit& self, const Value& style) {
              self.border_style_ = style.number();
              self.ApplyLook();
            })
        .Method("SetValue", [](xbase::Object& self, std::span<const Value> args) {
          // A call without arguments shows an empty Value.
          static_cast<TNoEdit&>(self).SetValue(args.empty() ? Value() : args[0]);
          return Value();
        });
    return builder.Build();
  }();
  return info;
}

void TNoEdit::Create(kit::XControl& parent) {
  XLabel::Create(parent);
  // Applies settings that were assigned before creation, which ApplyLook skipped while there was
  // no QLabel.
  ApplyLook();
}

void TNoEdit::SetValue(const xbase::Value& value) { SetText(EditText(value)); }

void TNoEdit::ApplyLook() {
  auto* label = qobject_cast<QLabel*>(widget());
  if (label == nullptr) return;
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, edit_rules::ToColor(xbase::Value::Number(text_colour_)));
  label->setPalette(palette);
  // Zero means no frame; any other number, including a negative one, gives a plain box.
  label->setFrameStyle(border_style_ == 0 ? QFrame::NoFrame : QFrame::Box | QFrame::Plain);
}
