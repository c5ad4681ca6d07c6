#include "platform/kit/print/x_recorded_page.h"

#include <optional>

#include <QPaintDevice>
#include <QPainter>

namespace kit {
namespace {

// A device that only answers its metrics: fonts measured against it take their pixel sizes at
// kLayoutDpi.
class LayoutMetricsDevice final : public QPaintDevice {
 public:
  QPaintEngine* paintEngine() const override { return nullptr; }

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth:
      case PdmHeight:
        return 1;
      case PdmWidthMM:
      case PdmHeightMM:
        return 1;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return kLayoutDpi;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
      case PdmDepth:
        return 32;
      case PdmNumColors:
        return 0x7fffffff;
      default:
        return 0;
    }
  }
};

}  // namespace

const QPaintDevice& LayoutDevice() {
  static const LayoutMetricsDevice device;
  return device;
}

XRecordedPage::XRecordedPage() : Object(Class()) {}

std::shared_ptr<const xbase::ClassInfo> XRecordedPage::Class() {
  static const auto info =
      xbase::ClassBuilder<XRecordedPage>("XRECORDEDPAGE")
          .Property("nWidth", xbase::MemberType::kNumber,
                    std::function<xbase::Value(const XRecordedPage&)>(
                        [](const XRecordedPage& self) { return xbase::Value::Number(self.sheet().width()); }),
                    nullptr)
          .Property("nHeight", xbase::MemberType::kNumber,
                    std::function<xbase::Value(const XRecordedPage&)>(
                        [](const XRecordedPage& self) { return xbase::Value::Number(self.sheet().height()); }),
                    nullptr)
          .Property("nItems", xbase::MemberType::kNumber,
                    std::function<xbase::Value(const XRecordedPage&)>([](const XRecordedPage& self) {
                      return xbase::Value::Integer(int64_t(self.items().size()));
                    }),
                    nullptr)
          .Build();
  return info;
}

void XRecordedPage::SetSheet(const QSizeF& sheet, const QPointF& origin) {
  sheet_ = sheet;
  origin_ = origin;
}

void XRecordedPage::Paint(QPainter& painter, const QRectF& target) const {
  if (sheet_.isEmpty() || target.isEmpty()) return;
  painter.save();
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
  painter.translate(target.topLeft());
  painter.scale(target.width() / sheet_.width(), target.height() / sheet_.height());
  painter.translate(origin_);
  // Fonts keep their size in layout pixels whatever the device's resolution: the world
  // transform above does the scaling.
  const int device_dpi = painter.device() != nullptr ? painter.device()->logicalDpiY() : kLayoutDpi;
  const double font_scale = double(kLayoutDpi) / double(device_dpi > 0 ? device_dpi : kLayoutDpi);
  // The painter's font and pen change only where the runs' do: a font set anew makes Qt look
  // its face up again for the next run.
  const QFont* run_font = nullptr;
  std::optional<QColor> text_color;
  for (const Item& item : items_) {
    if (const auto* text = std::get_if<Text>(&item)) {
      if (!text->fill.isEmpty()) painter.fillRect(text->fill, text->fill_color);
      if (run_font == nullptr || !(text->font == *run_font)) {
        run_font = &text->font;
        if (font_scale == 1.0) {
          painter.setFont(text->font);
        } else {
          QFont font = text->font;
          font.setPointSizeF(text->font.pointSizeF() * font_scale);
          painter.setFont(font);
        }
      }
      if (text_color != text->color) {
        text_color = text->color;
        painter.setPen(text->color);
      }
      if (text->clip.isEmpty()) {
        painter.drawText(text->baseline, text->text);
      } else {
        painter.save();
        painter.setClipRect(text->clip, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        painter.drawText(text->baseline, text->text);
        painter.restore();
      }
    } else if (const auto* line = std::get_if<Line>(&item)) {
      text_color.reset();
      painter.setPen(line->pen);
      painter.drawLine(line->line);
    } else if (const auto* box = std::get_if<Box>(&item)) {
      text_color.reset();
      painter.setPen(box->pen);
      painter.setBrush(box->brush);
      if (box->x_radius > 0 || box->y_radius > 0) {
        painter.drawRoundedRect(box->rect, box->x_radius, box->y_radius);
      } else {
        painter.drawRect(box->rect);
      }
      painter.setBrush(Qt::NoBrush);
    } else if (const auto* picture = std::get_if<Picture>(&item)) {
      painter.drawImage(picture->rect, picture->image);
    }
  }
  painter.restore();
}

}  // namespace kit
