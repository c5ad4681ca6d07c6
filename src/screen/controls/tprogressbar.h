#pragma once

#include <memory>

#include <QColor>
#include <QString>

#include "platform/kit/controls/x_progressbar.h"

// The system's progress bar: over the standard bar it paints ProgressText(cText, value,
// maximum), centred on one line in nClrText. cText defaults to "%" (the percentage), nClrText
// to the window-text colour; an empty cText paints nothing.
class TProgressBar : public kit::XProgressBar {
 public:
  explicit TProgressBar(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  const QString& text() const { return text_; }
  void SetText(const QString& text);
  void SetTextColor(const QColor& color);
  // The text painted now.
  QString PaintedText() const;
  void PaintOver(QPainter& painter, const QRect& area) override;

 private:
  QString text_ = QStringLiteral("%");
  QColor text_color_;  // invalid: the palette's window-text colour
};
