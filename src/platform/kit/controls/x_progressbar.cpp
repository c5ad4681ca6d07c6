/*
 * Draws a progress bar through a QProgressBar subclass whose paint first draws the standard bar
 * and then calls PaintOver on the owning XProgressBar, while that control still exists. The range
 * always starts at 0; SetRange sets only the top. Before the widget is made the setters do nothing
 * and the accessors answer 0.
 */
#include "platform/kit/controls/x_progressbar.h"

#include <QPainter>
#include <QProgressBar>

#include "platform/kit/app/error_handler.h"

namespace kit {
namespace {

class ProgressWidget final : public QProgressBar {
 public:
  ProgressWidget(std::weak_ptr<xbase::Object> control, QWidget* parent)
      : QProgressBar(parent), control_(std::move(control)) {
    // The bar's percentage text is off, so only PaintOver can put text on the bar.
    setTextVisible(false);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QProgressBar::paintEvent(event);
    // After the control is destroyed, only the standard bar is painted.
    if (auto self = std::static_pointer_cast<XProgressBar>(control_.lock())) {
      QPainter painter(this);
      RunAtBoundary([&] { self->PaintOver(painter, rect()); });
    }
  }

 private:
  std::weak_ptr<xbase::Object> control_;
};

}  // namespace

XProgressBar::XProgressBar(std::shared_ptr<const xbase::ClassInfo> info) : XControl(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> XProgressBar::Class() {
  static const auto info = xbase::ClassBuilder<XProgressBar>("XPROGRESSBAR", XControl::Class()).Build();
  return info;
}

QWidget* XProgressBar::MakeWidget(QWidget* parent) { return new ProgressWidget(weak_from_this(), parent); }

QProgressBar* XProgressBar::progress_bar() const { return qobject_cast<QProgressBar*>(widget()); }

void XProgressBar::SetRange(int maximum) {
  // SetRange(50) then SetValue(25) shows the bar half full.
  if (progress_bar()) progress_bar()->setRange(0, maximum);
}

void XProgressBar::SetValue(int value) {
  if (progress_bar()) progress_bar()->setValue(value);
}

int XProgressBar::value() const { return progress_bar() ? progress_bar()->value() : 0; }

int XProgressBar::maximum() const { return progress_bar() ? progress_bar()->maximum() : 0; }

}  // namespace kit
