/*
 * Decides the enabled state of an explorer-bar option from its OnCheckState handler, then does the
 * same for its sub-options recursively.
 */
#include "screen/forms/toptionitem.h"

#include "platform/xbase/convert.h"

TOptionItem::TOptionItem(std::shared_ptr<const xbase::ClassInfo> info) : XOptionItem(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TOptionItem::Class() {
  static const auto info = xbase::ClassBuilder<TOptionItem>("TOPTIONITEM", XOptionItem::Class()).Build();
  return info;
}

bool TOptionItem::RequestState(TOptionItem*) {
  const bool decided = IsEventAssigned("OnCheckState");
  if (decided) {
    xbase::Value answer = RaiseEvent("OnCheckState");
    // The handler's answer is converted to a logical by the rule used for the member lEnabled.
    SetEnabled(xbase::ConvertForMember(answer, xbase::MemberType::kLogical, "lEnabled").logical());
  }
  for (const auto& sub_item : sub_items()) {
    auto* option = dynamic_cast<TOptionItem*>(sub_item.get());
    bool has_own_handler = option != nullptr ? option->RequestState(this) : false;
    // A sub-item that is not a TOptionItem counts as having no handler, so it too follows this
    // item whenever this item was decided.
    if (!has_own_handler && decided) sub_item->SetEnabled(enabled());
  }
  return decided;
}
