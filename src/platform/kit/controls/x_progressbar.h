#pragma once

#include <memory>

#include <QRect>

#include "platform/kit/app/x_component.h"

class QPainter;
class QProgressBar;

namespace kit {

// A progress bar. The bar's own text is off; subclasses may paint over the standard bar in
// PaintOver, which runs after it on every paint.
class XProgressBar : public XControl {
 public:
  explicit XProgressBar(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();
  QProgressBar* progress_bar() const;
  void SetRange(int maximum);
  void SetValue(int value);
  int value() const;
  int maximum() const;
  virtual void PaintOver(QPainter&, const QRect&) {}

 protected:
  QWidget* MakeWidget(QWidget* parent) override;
};

}  // namespace kit
