/*
 * Registers TBUTTON as an xBase class over the kit's button, and gives it the pointing-hand cursor
 * once its widget exists.
 */
#include "screen/controls/tbutton.h"

TButton::TButton(std::shared_ptr<const xbase::ClassInfo> info) : XButton(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TButton::Class() {
  static const auto info = xbase::ClassBuilder<TButton>("TBUTTON", XButton::Class()).Build();
  return info;
}

void TButton::Create(kit::XControl& parent) {
  XButton::Create(parent);
  widget()->setCursor(Qt::PointingHandCursor);
}
