/*
 * Adds a text painted over the kit's progress bar. cText is kept in text_ and, at paint time,
 * ProgressText expands it with the bar's current value and maximum. The result is centred in the
 * chosen colour, or in the palette's window-text colour. Both setters repaint at once when the
 * widget exists.
 */
#include "screen/controls/tprogressbar.h"

#include <QPainter>
#include <QProgressBar>

#include "platform/kit/app/qt_text.h"
#include "screen/controls/progress_text.h"

TProgressBar::TProgressBar(std::shared_ptr<const xbase::ClassInfo> info) : XProgressBar(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TProgressBar::Class() {
  static const auto info =
      xbase::ClassBuilder<TProgressBar>("TPROGRESSBAR", XProgressBar::Class())
          .Property("cText", xbase::MemberType::kText,
                    std::function<xbase::Value(const TProgressBar&)>(
                        [](const TProgressBar& self) { return kit::TextValue(self.text()); }),
                    std::function<void(TProgressBar&, const xbase::Value&)>(
                        [](TProgressBar& self, const xbase::Value& value) { self.SetText(kit::FromCp1252(value.text())); }))
          .Build();
  return info;
}

void TProgressBar::SetText(const QString& text) {
  text_ = text;
  // Before creation only the field is stored, and the first paint uses it.
  if (widget() != nullptr) widget()->update();
}

void TProgressBar::SetTextColor(const QColor& color) {
  text_color_ = color;
  if (widget() != nullptr) widget()->update();
}

QString TProgressBar::PaintedText() const {
  return ProgressText(text_, xbase::Value::Integer(value()), xbase::Value::Integer(maximum()));
}

void TProgressBar::PaintOver(QPainter& painter, const QRect& area) {
  QString painted = PaintedText();
  // An empty result, for example from cText set to "", leaves the standard bar as it is drawn.
  if (painted.isEmpty()) return;
  // An invalid colour, which is how text_color_ starts, falls back to the palette.
  QColor color = text_color_.isValid() ? text_color_ : widget()->palette().color(QPalette::WindowText);
  painter.setPen(color);
  painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, painted);
}
