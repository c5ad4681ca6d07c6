/*
 * Registers TBALLOON as a subclass of the kit's balloon class with one extra member, oForm, of any
 * type.
 */
#include "screen/forms/tballoon.h"

TBalloon::TBalloon(std::shared_ptr<const xbase::ClassInfo> info) : XBalloon(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TBalloon::Class() {
  static const auto info =
      xbase::ClassBuilder<TBalloon>("TBALLOON", XBalloon::Class()).Data("oForm", xbase::MemberType::kAny).Build();
  return info;
}
