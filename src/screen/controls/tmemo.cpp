/*
 * TMEMO adds no members to TEdit; its constructor only makes the edit multi-line.
 */
#include "screen/controls/tmemo.h"

TMemo::TMemo(std::shared_ptr<const xbase::ClassInfo> info) : TEdit(std::move(info)) { set_multi_line(true); }

std::shared_ptr<const xbase::ClassInfo> TMemo::Class() {
  static const auto info = xbase::ClassBuilder<TMemo>("TMEMO", TEdit::Class()).Build();
  return info;
}
