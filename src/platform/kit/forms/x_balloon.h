#pragma once

#include <memory>

#include <QLabel>
#include <QPoint>
#include <QPointer>
#include <QString>

#include "platform/kit/app/x_component.h"

namespace kit {

// A balloon tooltip: a small framed window with a text, shown at a point of the screen until
// it is destroyed.
class XBalloon : public XComponent {
 public:
  explicit XBalloon(std::shared_ptr<const xbase::ClassInfo> info = Class());
  ~XBalloon() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();
  // Shows `text` with the balloon's tip at `global_position`, over `anchor`'s window.
  void Show(QWidget* anchor, const QString& text, QPoint global_position);
  void Destroy();
  QLabel* window() const { return window_.data(); }

 private:
  QPointer<QLabel> window_;
};

}  // namespace kit
