#include "platform/kit/forms/x_container.h"

#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include "platform/kit/app/error_handler.h"
#include "platform/kit/forms/x_imagelist.h"

namespace kit {
namespace {

// A panel's window: lays its docked controls out again when resized.
class PanelWidget final : public QFrame {
 public:
  PanelWidget(std::weak_ptr<xbase::Object> control, QWidget* parent) : QFrame(parent), control_(std::move(control)) {}

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QFrame::resizeEvent(event);
    if (auto self = std::static_pointer_cast<XControl>(control_.lock())) RunAtBoundary([&] { self->LayoutDocked(); });
  }

 private:
  std::weak_ptr<xbase::Object> control_;
};

class GroupBoxWidget final : public QGroupBox {
 public:
  GroupBoxWidget(std::weak_ptr<xbase::Object> control, QWidget* parent)
      : QGroupBox(parent), control_(std::move(control)) {
    setMouseTracking(true);
  }

 protected:
  void mouseMoveEvent(QMouseEvent* event) override {
    QGroupBox::mouseMoveEvent(event);
    if (auto self = std::static_pointer_cast<XGroupBox>(control_.lock())) {
      QPoint position = event->position().toPoint();
      RunAtBoundary([&] { self->MouseMoved(position); });
    }
  }
  void leaveEvent(QEvent* event) override {
    QGroupBox::leaveEvent(event);
    if (auto self = std::static_pointer_cast<XGroupBox>(control_.lock())) RunAtBoundary([&] { self->MouseLeft(); });
  }
  void resizeEvent(QResizeEvent* event) override {
    QGroupBox::resizeEvent(event);
    if (auto self = std::static_pointer_cast<XGroupBox>(control_.lock())) RunAtBoundary([&] { self->LayoutDocked(); });
  }

 private:
  std::weak_ptr<xbase::Object> control_;
};

}  // namespace

XPanel::XPanel(std::shared_ptr<const xbase::ClassInfo> info) : XControl(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> XPanel::Class() {
  static const auto info = xbase::ClassBuilder<XPanel>("XPANEL", XControl::Class()).Build();
  return info;
}

QWidget* XPanel::MakeWidget(QWidget* parent) { return new PanelWidget(weak_from_this(), parent); }

XReBar::XReBar(std::shared_ptr<const xbase::ClassInfo> info)
    : XPanel(std::move(info)), image_list_(std::make_shared<XImageList>()) {
  set_align(Align::kTop);
}

std::shared_ptr<const xbase::ClassInfo> XReBar::Class() {
  static const auto info = xbase::ClassBuilder<XReBar>("XREBAR", XPanel::Class()).Build();
  return info;
}

QWidget* XReBar::MakeWidget(QWidget* parent) {
  auto* band = new QFrame(parent);
  band->setFrameShape(QFrame::StyledPanel);
  band->setFrameShadow(QFrame::Raised);
  return band;
}

XGroupBox::XGroupBox(std::shared_ptr<const xbase::ClassInfo> info) : XControl(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> XGroupBox::Class() {
  static const auto info = xbase::ClassBuilder<XGroupBox>("XGROUPBOX", XControl::Class()).Build();
  return info;
}

QWidget* XGroupBox::MakeWidget(QWidget* parent) { return new GroupBoxWidget(weak_from_this(), parent); }

void XGroupBox::LayoutDocked() {
  auto* box = qobject_cast<QGroupBox*>(widget());
  if (box == nullptr) return;
  // Inside the frame, below the title.
  QStyleOptionGroupBox option;
  option.initFrom(box);
  option.text = box->title();
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  const QRect inside = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, box);
  (void)LayoutDockedControls(*this, inside.isValid() ? inside : box->contentsRect());
}

void XGroupBox::SetText(const QString& text) {
  if (auto* box = qobject_cast<QGroupBox*>(widget())) box->setTitle(text);
}

}  // namespace kit
