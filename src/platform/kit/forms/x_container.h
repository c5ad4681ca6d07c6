#pragma once

#include <memory>

#include <QPoint>
#include <QString>

#include "platform/kit/app/x_component.h"

namespace kit {

class XImageList;

// A plain panel that holds controls.
class XPanel : public XControl {
 public:
  explicit XPanel(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();
  bool IsContainer() const override { return true; }

 protected:
  QWidget* MakeWidget(QWidget* parent) override;
};

// The band across the top of a frame window that holds its tool bar: docked at the top at the
// height given with SetBounds, raised, with a 16 x 16 image list of its own. Its bands are fixed:
// a control placed in it keeps the bounds it is given.
class XReBar : public XPanel {
 public:
  explicit XReBar(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();
  std::shared_ptr<XImageList> image_list() const { return image_list_; }

 protected:
  QWidget* MakeWidget(QWidget* parent) override;

 private:
  std::shared_ptr<XImageList> image_list_;
};

// A framed box with a title that holds controls. MouseMoved and MouseLeft report the mouse
// over the box (in the box's coordinates) and its leaving, for subclasses that react to them.
class XGroupBox : public XControl {
 public:
  explicit XGroupBox(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();
  bool IsContainer() const override { return true; }
  void SetText(const QString& text);
  void LayoutDocked() override;

  virtual void MouseMoved(QPoint) {}
  virtual void MouseLeft() {}

 protected:
  QWidget* MakeWidget(QWidget* parent) override;
};

}  // namespace kit
