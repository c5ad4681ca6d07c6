#pragma once

#include <memory>

#include <QPixmap>
#include <QString>

#include "platform/kit/app/picture_layout.h"
#include "platform/kit/app/x_component.h"

namespace kit {

// An image: a picture drawn inside the control's bounds, smoothly scaled, on a transparent
// background (the parent shows through). At natural size in the top left corner until a layout
// is set: kStretch fills the bounds, kFit keeps the proportions, and the zoom scales the natural
// size. It takes no focus.
class XImage : public XControl {
 public:
  explicit XImage(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // The program's picture called `name` (kit::Picture); an unknown name shows nothing.
  void SetPicture(const QString& name);
  void SetPicture(const QPixmap& picture);
  const QPixmap& picture() const { return picture_; }
  const QString& picture_name() const { return picture_name_; }
  void SetLayout(PictureLayout layout);
  PictureLayout layout() const { return layout_; }
  // Percent of the natural size, for kTopLeft and kCenter.
  void SetZoom(int percent);
  int zoom() const { return zoom_percent_; }

 protected:
  QWidget* MakeWidget(QWidget* parent) override;

 private:
  void Repaint();

  QPixmap picture_;
  QString picture_name_;
  PictureLayout layout_ = PictureLayout::kTopLeft;
  int zoom_percent_ = 100;
};

}  // namespace kit
