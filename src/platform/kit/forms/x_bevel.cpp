#include "platform/kit/forms/x_bevel.h"

#include <QPainter>

namespace kit {
namespace {

class BevelWidget final : public QWidget {
 public:
  BevelWidget(std::weak_ptr<xbase::Object> control, QWidget* parent)
      : QWidget(parent), control_(std::move(control)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    auto self = std::static_pointer_cast<XBevel>(control_.lock());
    if (!self) return;
    QPainter painter(this);
    painter.fillRect(rect(), self->color().isValid() ? self->color() : palette().color(QPalette::Window));
    PaintPicture(painter, rect(), self->background_picture(), self->background_layout());
    if (self->border() == XBevel::Border::kNone) return;
    // Two one-pixel lines per edge, light and dark, as a beveled frame.
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    const bool raised = self->border() == XBevel::Border::kRaised;
    const QRect frame = rect();
    painter.setPen(raised ? light : dark);
    painter.drawLine(frame.topLeft(), frame.topRight());
    painter.drawLine(frame.topLeft(), frame.bottomLeft());
    painter.setPen(raised ? dark : light);
    painter.drawLine(frame.bottomLeft(), frame.bottomRight());
    painter.drawLine(frame.topRight(), frame.bottomRight());
  }

 private:
  std::weak_ptr<xbase::Object> control_;
};

}  // namespace

XBevel::XBevel(std::shared_ptr<const xbase::ClassInfo> info) : XControl(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> XBevel::Class() {
  static const auto info = xbase::ClassBuilder<XBevel>("XBEVEL", XControl::Class()).Build();
  return info;
}

QWidget* XBevel::MakeWidget(QWidget* parent) { return new BevelWidget(weak_from_this(), parent); }

void XBevel::Repaint() {
  if (widget() != nullptr) widget()->update();
}

void XBevel::SetColor(const QColor& color) {
  color_ = color;
  Repaint();
}

void XBevel::SetBorder(Border border) {
  border_ = border;
  Repaint();
}

void XBevel::SetBackgroundPicture(const QPixmap& picture, PictureLayout layout) {
  picture_ = picture;
  layout_ = layout;
  Repaint();
}

}  // namespace kit
