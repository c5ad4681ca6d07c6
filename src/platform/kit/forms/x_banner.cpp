#include "platform/kit/forms/x_banner.h"

#include <QLinearGradient>
#include <QPainter>

#include "platform/kit/app/qt_text.h"

namespace kit {
namespace {

class BannerWidget final : public QWidget {
 public:
  BannerWidget(std::weak_ptr<xbase::Object> control, QWidget* parent)
      : QWidget(parent), control_(std::move(control)) {
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    auto self = std::static_pointer_cast<XBanner>(control_.lock());
    if (!self) return;
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, self->gradient_from());
    gradient.setColorAt(1, self->gradient_to());
    painter.fillRect(rect(), gradient);
    painter.setPen(self->text_color());
    painter.setFont(font());
    painter.drawText(rect().adjusted(4, 2, -4, -2), static_cast<int>(self->alignment()) | Qt::TextWordWrap,
                     self->text());
  }

 private:
  std::weak_ptr<xbase::Object> control_;
};

}  // namespace

XBanner::XBanner(std::shared_ptr<const xbase::ClassInfo> info) : XControl(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> XBanner::Class() {
  static const auto info =
      xbase::ClassBuilder<XBanner>("XBANNER", XControl::Class())
          .Property("cText", xbase::MemberType::kText,
                    std::function<xbase::Value(const XBanner&)>(
                        [](const XBanner& self) { return TextValue(self.text()); }),
                    std::function<void(XBanner&, const xbase::Value&)>(
                        [](XBanner& self, const xbase::Value& value) { self.SetText(FromCp1252(value.text())); }))
          .Build();
  return info;
}

QWidget* XBanner::MakeWidget(QWidget* parent) { return new BannerWidget(weak_from_this(), parent); }

void XBanner::Repaint() {
  if (widget() != nullptr) widget()->update();
}

void XBanner::SetText(const QString& text) {
  text_ = text;
  Repaint();
}

void XBanner::SetTextColor(const QColor& color) {
  text_color_ = color;
  Repaint();
}

void XBanner::SetGradient(const QColor& from, const QColor& to) {
  from_ = from;
  to_ = to;
  Repaint();
}

void XBanner::SetAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  Repaint();
}

}  // namespace kit
