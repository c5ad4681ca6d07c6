/*
 * Registers TCHECKBOX over the kit's check box. It exposes the stored state as the lChecked
 * property, and adds a SetChecked method that takes a number, a text or a logical and answers the
 * resulting state.
 */
#include "screen/controls/tcheckbox.h"

TCheckBox::TCheckBox(std::shared_ptr<const xbase::ClassInfo> info) : XCheckBox(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TCheckBox::Class() {
  static const auto info =
      xbase::ClassBuilder<TCheckBox>("TCHECKBOX", XCheckBox::Class())
          .Property(
              "lChecked", xbase::MemberType::kLogical,
              [](const TCheckBox& self) { return xbase::Value::Logical(self.checked()); },
              [](TCheckBox& self, const xbase::Value& checked) { self.SetChecked(checked.logical()); })
          .Method("SetChecked",
                  [](xbase::Object& self, std::span<const xbase::Value> args) {
                    // A call without arguments passes nil, which changes nothing and only answers
                    // the current state.
                    return xbase::Value::Logical(
                        static_cast<TCheckBox&>(self).SetCheckedValue(args.empty() ? xbase::Value() : args[0]));
                  })
          .Build();
  return info;
}

bool TCheckBox::SetCheckedValue(const xbase::Value& value) {
  if (value.is_number()) {
    SetChecked(value.number() != 0);
  } else if (value.is_text()) {
    // Only the exact text "S" checks; "s" or "S " unchecks.
    SetChecked(value.text() == "S");
  } else if (value.is_logical()) {
    SetChecked(value.logical());
  }
  return checked();
}
