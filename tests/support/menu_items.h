#pragma once

#include <memory>
#include <vector>

#include <QString>

#include "platform/kit/forms/x_menu.h"

namespace testing_support {

// The item among `items` that shows exactly `text`, or null.
inline kit::XMenuItem* ItemNamed(const std::vector<std::shared_ptr<kit::XMenuItem>>& items, const QString& text) {
  for (const auto& item : items) {
    if (item->text() == text) return item.get();
  }
  return nullptr;
}

// The item of the menu that shows exactly `text`, or null.
inline kit::XMenuItem* ItemNamed(const kit::XMenu& menu, const QString& text) { return ItemNamed(menu.items(), text); }

}  // namespace testing_support
