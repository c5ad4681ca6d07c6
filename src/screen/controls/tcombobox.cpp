/*
 * Registers TCOMBOBOX with an aItems property mapped to the kit's item list, and a per-object
 * aItemsBound array that pairs a value with each item by position. Each lookup reads aItemsBound
 * afresh and searches only positions present in both arrays. While aItemsBound is empty, ItemValue
 * and ItemOf use the kit's text-based behaviour.
 */
#include "screen/controls/tcombobox.h"

#include <algorithm>

#include "screen/controls/edit_rules.h"

TComboBox::TComboBox(std::shared_ptr<const xbase::ClassInfo> info) : XComboBox(std::move(info)) {
  // Not a class default: a default array would be one list shared by every combo box.
  Set("aItemsBound", xbase::Value::NewArray());
}

std::shared_ptr<const xbase::ClassInfo> TComboBox::Class() {
  static const auto info =
      xbase::ClassBuilder<TComboBox>("TCOMBOBOX", XComboBox::Class())
          .Property(
              "aItems", xbase::MemberType::kArray,
              [](const TComboBox& self) { return edit_rules::ItemsValue(self.items()); },
              [](TComboBox& self, const xbase::Value& items) { self.SetItems(edit_rules::ItemsFromValue(items)); })
          .Data("aItemsBound", xbase::MemberType::kArray)
          .Method("ScanBound",
                  [](xbase::Object& self, std::span<const xbase::Value> args) {
                    const xbase::Value value = args.empty() ? xbase::Value() : args[0];
                    // A missing start, or one that is not a number, means position 1; a fraction
                    // is truncated.
                    const int from = args.size() > 1 && args[1].is_number() ? int(args[1].number()) : 1;
                    return xbase::Value::Integer(static_cast<TComboBox&>(self).ScanBound(value, from));
                  })
          .Build();
  return info;
}

int TComboBox::ScanBound(const xbase::Value& value, int from) {
  const xbase::Value bound = Get("aItemsBound");
  if (bound.is_array()) {
    // With 5 bound values over 3 items, only positions 1 to 3 are searched.
    const int last = int(std::min<size_t>(bound.array().size(), size_t(items().size())));
    // A start below 1 is raised to 1.
    for (int position = std::max(from, 1); position <= last; ++position) {
      if (bound.array()[position - 1].Identical(value)) {
        Select(position - 1);
        return position;
      }
    }
  }
  // When nothing matches, the selection is cleared.
  Select(-1);
  return 0;
}

xbase::Value TComboBox::SelectedBound() const {
  const xbase::Value bound = Get("aItemsBound");
  const int index = selected_index();
  if (!bound.is_array() || index < 0 || size_t(index) >= bound.array().size()) return xbase::Value();
  return bound.array()[index];
}

xbase::Value TComboBox::ItemValue(int index) const {
  const xbase::Value bound = Get("aItemsBound");
  if (!bound.is_array() || bound.array().empty()) return XComboBox::ItemValue(index);
  if (index < 0 || size_t(index) >= bound.array().size()) return xbase::Value();
  return bound.array()[index];
}

int TComboBox::ItemOf(const xbase::Value& value) const {
  const xbase::Value bound = Get("aItemsBound");
  if (!bound.is_array() || bound.array().empty()) return XComboBox::ItemOf(value);
  xbase::Value wanted = value;
  if (wanted.is_text()) {
    std::string text = wanted.text();
    while (!text.empty() && text.back() == ' ') text.pop_back();
    wanted = xbase::Value::Text(std::move(text));
  }
  const auto& values = bound.array();
  for (size_t i = 0; i < values.size() && i < size_t(items().size()); ++i) {
    if (values[i].Identical(wanted)) return int(i);
  }
  return -1;
}
