/*
 * Registers the system tab control and tab item for scripts. The control adds the script method
 * IsMainPage, and tabs made through its NewItem are TTabItems.
 */
#include "screen/forms/ttabctrl.h"

TTabCtrl::TTabCtrl(std::shared_ptr<const xbase::ClassInfo> info) : XTabCtrl(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TTabCtrl::Class() {
  static const auto info = xbase::ClassBuilder<TTabCtrl>("TTABCTRL", XTabCtrl::Class())
                               .Method("IsMainPage",
                                       [](xbase::Object& self, std::span<const xbase::Value>) {
                                         // Takes no arguments and answers a logical that is true
                                         // while tab index 0 is current.
                                         return xbase::Value::Logical(static_cast<TTabCtrl&>(self).IsMainPage());
                                       })
                               .Build();
  return info;
}

std::shared_ptr<kit::XTabItem> TTabCtrl::NewItem() { return std::make_shared<TTabItem>(); }

TTabItem::TTabItem(std::shared_ptr<const xbase::ClassInfo> info) : XTabItem(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TTabItem::Class() {
  static const auto info = xbase::ClassBuilder<TTabItem>("TTABITEM", XTabItem::Class()).Build();
  return info;
}
