/*
 * Exposes the kit radio menu to xbase as TRADIOMENU. aItems converts between the item list and an
 * xbase array through edit_rules, and nOption reads and sets the 1-based chosen position.
 */
#include "screen/controls/tradiomenu.h"

#include "screen/controls/edit_rules.h"

TRadioMenu::TRadioMenu(std::shared_ptr<const xbase::ClassInfo> info) : XRadioMenu(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TRadioMenu::Class() {
  static const auto info =
      xbase::ClassBuilder<TRadioMenu>("TRADIOMENU", XRadioMenu::Class())
          .Property(
              "aItems", xbase::MemberType::kArray,
              [](const TRadioMenu& self) { return edit_rules::ItemsValue(self.items()); },
              [](TRadioMenu& self, const xbase::Value& items) { self.SetItems(edit_rules::ItemsFromValue(items)); })
          .Property(
              "nOption", xbase::MemberType::kNumber,
              [](const TRadioMenu& self) { return xbase::Value::Integer(self.selected()); },
              [](TRadioMenu& self, const xbase::Value& position) {
                // A non-numeric value selects 0 (none), and int() truncates a fraction, so 2.7
                // selects 2.
                self.Select(position.is_number() ? int(position.number()) : 0);
              })
          .Build();
  return info;
}
