#pragma once

#include <memory>

#include <QPoint>
#include <QString>

#include "platform/kit/x_component.h"

namespace kit {

// A plain panel that holds controls.
class XPanel : public XControl {
 public:
  explicit XPanel(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();
  bool IsContainer() const override { return true; }

 protected:
  QWidget* MakeWidget(QWidget* parent) override;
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
