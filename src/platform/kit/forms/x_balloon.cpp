#include "platform/kit/forms/x_balloon.h"
#include "platform/kit/app/plain_text.h"

#include <QLabel>

namespace kit {

XBalloon::XBalloon(std::shared_ptr<const xbase::ClassInfo> info) : XComponent(std::move(info)) {}

XBalloon::~XBalloon() { Destroy(); }

std::shared_ptr<const xbase::ClassInfo> XBalloon::Class() {
  static const auto info = xbase::ClassBuilder<XBalloon>("XBALLOON", XComponent::Class()).Build();
  return info;
}

void XBalloon::Show(QWidget* anchor, const QString& text, QPoint global_position) {
  Destroy();
  window_ = NewPlainLabel(anchor, text, Qt::ToolTip);
  window_->setStyleSheet(QStringLiteral(
      "QLabel { background: #ffffe1; color: #000000; border: 1px solid #767676; border-radius: 6px; padding: 6px; }"));
  window_->adjustSize();
  window_->move(global_position + QPoint(0, 16));
  window_->show();
}

void XBalloon::Destroy() {
  if (window_ && WindowsAlive()) delete window_.data();
}

}  // namespace kit
