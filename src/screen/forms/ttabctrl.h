#pragma once

#include <memory>

#include "platform/kit/forms/x_tabctrl.h"

// The system's tab control.
class TTabCtrl : public kit::XTabCtrl {
 public:
  explicit TTabCtrl(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();
  // True when the first tab is selected.
  bool IsMainPage() const { return current_index() == 0; }

 protected:
  // The tabs of the shared style are TTabItems.
  std::shared_ptr<kit::XTabItem> NewItem() override;
};

// The system's tab item: its Cargo holds whatever its window keeps there (an index tag, a scope
// and a filter in the list windows). Its event OnFocused (oSender) is declared for handlers;
// nothing raises it.
class TTabItem : public kit::XTabItem {
 public:
  explicit TTabItem(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();
};
