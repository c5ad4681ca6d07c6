/*
 * Gives XImage a widget that takes no focus and, on each paint, reads the control's picture,
 * layout and zoom and passes them to PaintPicture. Each setter stores its value and asks the
 * widget to repaint, so changes show at the next paint event.
 */
#include "platform/kit/forms/x_image.h"

#include <QPainter>

#include "platform/kit/forms/pictures.h"

namespace kit {
namespace {

class ImageWidget final : public QWidget {
 public:
  ImageWidget(std::weak_ptr<xbase::Object> control, QWidget* parent)
      : QWidget(parent), control_(std::move(control)) {
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // The widget holds the control weakly; once the control is gone, a paint draws nothing.
    auto self = std::static_pointer_cast<XImage>(control_.lock());
    if (!self) return;
    QPainter painter(this);
    PaintPicture(painter, rect(), self->picture(), self->layout(), self->zoom());
  }

 private:
  std::weak_ptr<xbase::Object> control_;
};

}  // namespace

XImage::XImage(std::shared_ptr<const xbase::ClassInfo> info) : XControl(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> XImage::Class() {
  static const auto info = xbase::ClassBuilder<XImage>("XIMAGE", XControl::Class()).Build();
  return info;
}

QWidget* XImage::MakeWidget(QWidget* parent) { return new ImageWidget(weak_from_this(), parent); }

void XImage::Repaint() {
  if (widget() != nullptr) widget()->update();
}

void XImage::SetPicture(const QString& name) {
  picture_name_ = name;
  picture_ = Picture(name);
  Repaint();
}

void XImage::SetPicture(const QPixmap& picture) {
  picture_name_.clear();
  picture_ = picture;
  Repaint();
}

void XImage::SetLayout(PictureLayout layout) {
  layout_ = layout;
  Repaint();
}

void XImage::SetZoom(int percent) {
  // Zero or a negative percent falls back to 100, the natural size.
  zoom_percent_ = percent > 0 ? percent : 100;
  Repaint();
}

}  // namespace kit
