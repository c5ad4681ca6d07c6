#pragma once

#include <memory>

#include "platform/kit/forms/x_menu.h"

// The system's menu item: the kit's item with the right number that guards it (nId_Check,
// default 0: not under rights), which the rights tree lists.
class TMenuItem : public kit::XMenuItem {
 public:
  explicit TMenuItem(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();
};
