#pragma once

#include <memory>

#include "platform/kit/controls/x_combobox.h"
#include "platform/xbase/value.h"

// The system's combo box: each item may carry a bound value (aItemsBound, one per item in the
// order of the items), by which ScanBound selects. Positions seen by the language are 1-based.
//
// xbase members: aItems (array of texts), aItemsBound (array, empty); method ScanBound(cString,
// nFrom).
class TComboBox : public kit::XComboBox {
 public:
  explicit TComboBox(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // Selects the first item, from position `from` (1-based) on, whose bound value is exactly
  // `value` (same kind, texts byte for byte) and answers its position; 0 when there is none,
  // and then no item is selected.
  int ScanBound(const xbase::Value& value, int from = 1);
  // The bound value of the selected item; nothing when no item is selected or it has none.
  xbase::Value SelectedBound() const;

  // Bound to a field, the box selects and writes by the items' bound values (by their texts while
  // aItemsBound is empty); a text field's trailing blanks are not compared.
  xbase::Value ItemValue(int index) const override;
  int ItemOf(const xbase::Value& value) const override;
};
