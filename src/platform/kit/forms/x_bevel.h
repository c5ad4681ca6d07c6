#pragma once

#include <memory>

#include <QColor>
#include <QPixmap>

#include "platform/kit/app/picture_layout.h"
#include "platform/kit/app/x_component.h"

namespace kit {

// A bevel: a panel that holds controls, filled with a colour (the style's window colour until
// one is set) and, over it, an optional background picture, with a sunken, raised or no frame.
class XBevel : public XControl {
 public:
  enum class Border { kNone, kLowered, kRaised };

  explicit XBevel(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();
  bool IsContainer() const override { return true; }

  void SetColor(const QColor& color);
  // The fill; invalid while the style's colour is used.
  const QColor& color() const { return color_; }
  void SetBorder(Border border);
  Border border() const { return border_; }
  // The picture drawn over the fill; an empty pixmap removes it. See kit::Picture for pictures
  // by name.
  void SetBackgroundPicture(const QPixmap& picture, PictureLayout layout = PictureLayout::kStretch);
  const QPixmap& background_picture() const { return picture_; }
  PictureLayout background_layout() const { return layout_; }

 protected:
  QWidget* MakeWidget(QWidget* parent) override;

 private:
  void Repaint();

  QColor color_;
  Border border_ = Border::kLowered;
  QPixmap picture_;
  PictureLayout layout_ = PictureLayout::kStretch;
};

}  // namespace kit
