/*
 * Registers TMenuItem for scripts with one extra numeric member, nId_Check, starting at 0.
 */
#include "screen/forms/tmenuitem.h"

TMenuItem::TMenuItem(std::shared_ptr<const xbase::ClassInfo> info) : XMenuItem(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TMenuItem::Class() {
  static const auto info = xbase::ClassBuilder<TMenuItem>("TMENUITEM", XMenuItem::Class())
                               .Data("nId_Check", xbase::MemberType::kNumber, xbase::Value::Integer(0))
                               .Build();
  return info;
}
