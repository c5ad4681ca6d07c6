/*
 * Registers the glass button class with three data members, gives its widget a pointing-hand
 * cursor once the base Create has run, and lets an OnCheckState handler decide whether it is
 * enabled.
 */
#include "screen/controls/tglassbtn.h"

TGlassBtn::TGlassBtn(std::shared_ptr<const xbase::ClassInfo> info) : XGlassBtn(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TGlassBtn::Class() {
  static const auto info = xbase::ClassBuilder<TGlassBtn>("TGLASSBTN", XGlassBtn::Class())
                               .Data("nID_Check", xbase::MemberType::kNumber, xbase::Value::Integer(0))
                               .Data("cID_Check", xbase::MemberType::kText, xbase::Value::Text(""))
                               .Data("lHide", xbase::MemberType::kLogical, xbase::Value::Logical(false))
                               .Build();
  return info;
}

void TGlassBtn::Create(kit::XControl& parent) {
  XGlassBtn::Create(parent);
  widget()->setCursor(Qt::PointingHandCursor);
}

void TGlassBtn::RequestState() {
  if (!IsEventAssigned("OnCheckState")) return;
  xbase::Value answer;
  try {
    answer = RaiseEvent("OnCheckState");
  } catch (...) {
    return;
  }
  // A nil or non-logical answer changes nothing.
  if (answer.is_logical()) SetEnabled(answer.logical());
}
