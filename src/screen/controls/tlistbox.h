#pragma once

#include <memory>

#include <QString>

#include "platform/kit/controls/x_listbox.h"

// The system's list box, with its select-by-prefix and find-by-prefix in the language's 1-based
// positions (letters compared without regard to case; the search starts after the given item and
// wraps around to the top).
//
// xbase members: aItems (array of texts); methods SelectString(cString, nFrom = 1),
// FindString(cString, nFrom = 0).
class TListBox : public kit::XListBox {
 public:
  explicit TListBox(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // Selects the first item beginning with `prefix` after the `from`-th; true when one was found.
  bool SelectString(const QString& prefix, int from = 1) { return SelectPrefix(prefix, from - 1) >= 0; }
  // The position of the first item beginning with `prefix` after the `from`-th (0: from the
  // top); 0 when none.
  int FindString(const QString& prefix, int from = 0) const { return FindPrefix(prefix, from - 1) + 1; }
};
