#pragma once

#include <memory>

#include "platform/kit/forms/x_explorerbar.h"

// An option of the system's explorer-bar lists, with the enabling rule over its sub-options.
class TOptionItem : public kit::XOptionItem {
 public:
  explicit TOptionItem(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // With an OnCheckState handler, lEnabled takes its answer and the item counts as decided.
  // Each sub-option then gets RequestState with this item as `sender`; one without a handler of
  // its own takes this item's state, but only when this item was decided. Answers whether this
  // item had a handler.
  bool RequestState(TOptionItem* sender);
  void RequestState() override { RequestState(nullptr); }
};
