#pragma once

#include <memory>

#include <QColor>
#include <QString>

#include "platform/kit/app/x_component.h"

namespace kit {

// A banner: a text on a vertical colour gradient, across the top of a window as a title. The
// text is white, centred and wraps at word breaks; the gradient runs from a steel blue at the
// top to navy at the bottom unless set otherwise. The font is the window's (widget()->setFont).
// It takes no focus.
//
// xbase member: cText.
class XBanner : public XControl {
 public:
  static constexpr QColor kDefaultFrom = QColor(70, 130, 180);
  static constexpr QColor kNavy = QColor(0, 0, 128);

  explicit XBanner(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void SetText(const QString& text);
  const QString& text() const { return text_; }
  void SetTextColor(const QColor& color);
  const QColor& text_color() const { return text_color_; }
  // The gradient from the top colour to the bottom one.
  void SetGradient(const QColor& from, const QColor& to);
  const QColor& gradient_from() const { return from_; }
  const QColor& gradient_to() const { return to_; }
  void SetAlignment(Qt::Alignment alignment);
  Qt::Alignment alignment() const { return alignment_; }

 protected:
  QWidget* MakeWidget(QWidget* parent) override;

 private:
  void Repaint();

  QString text_;
  QColor text_color_ = Qt::white;
  QColor from_ = kDefaultFrom;
  QColor to_ = kNavy;
  Qt::Alignment alignment_ = Qt::AlignCenter;
};

}  // namespace kit
