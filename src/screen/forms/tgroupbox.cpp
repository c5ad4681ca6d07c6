/*
 * Shows a balloon tooltip over the group box while the mouse is on it. The first mouse move
 * creates and shows the balloon at that point; later moves leave it where it is. Leaving destroys
 * it, so the next entry builds a new one. tooltip_ is the state both handlers share and the one
 * oTooltip reads.
 */
#include "screen/forms/tgroupbox.h"

#include "platform/kit/app/qt_text.h"

TGroupBox::TGroupBox(std::shared_ptr<const xbase::ClassInfo> info) : XGroupBox(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TGroupBox::Class() {
  static const auto info = xbase::ClassBuilder<TGroupBox>("TGROUPBOX", XGroupBox::Class())
                               .Data("cTooltip", xbase::MemberType::kText, xbase::Value::Text(""))
                               .Property("oTooltip", xbase::MemberType::kAny,
                                         std::function<xbase::Value(const TGroupBox&)>([](const TGroupBox& self) {
                                           // oTooltip has no setter, so scripts can only read it;
                                           // it is an empty value while no balloon exists.
                                           return self.tooltip_ ? xbase::Value::FromObject(self.tooltip_) : xbase::Value();
                                         }),
                                         nullptr)
                               .Build();
  return info;
}

void TGroupBox::WMMouseMove(QPoint position) {
  if (tooltip_ || widget() == nullptr) return;
  tooltip_ = std::make_shared<TBalloon>();
  // cTooltip holds code-page-1252 text and is converted before display, and the box-relative
  // position is mapped to screen coordinates for the balloon.
  tooltip_->Show(widget(), kit::FromCp1252(Get("cTooltip").text()), widget()->mapToGlobal(position));
}

void TGroupBox::WMMouseLeave() {
  if (!tooltip_) return;
  tooltip_->Destroy();
  tooltip_.reset();
}
