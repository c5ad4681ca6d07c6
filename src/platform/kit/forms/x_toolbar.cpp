/*
 * Wraps a QToolBar as a control aligned to the top of its form, with each of its buttons as a
 * QAction of that bar. XToolButton::Create adds the action to tool_bar(), so the bar's window must
 * exist first; the bar then holds the button in its buttons list. Text, visibility and enabling go
 * to the action and do nothing before Create.
 */
#include "platform/kit/forms/x_toolbar.h"

#include <QAction>
#include <QToolBar>

#include "platform/kit/app/error_handler.h"

namespace kit {

XToolButton::XToolButton(std::shared_ptr<const xbase::ClassInfo> info) : XComponent(std::move(info)) {}

XToolButton::~XToolButton() = default;

std::shared_ptr<const xbase::ClassInfo> XToolButton::Class() {
  static const auto info = xbase::ClassBuilder<XToolButton>("XTOOLBUTTON", XComponent::Class()).Build();
  return info;
}

// The action takes the enabled state set before Create. The click handler holds a weak reference,
// so a click after the button is gone does nothing. shared_from_this requires the button to be
// held by a std::shared_ptr.
void XToolButton::Create(XToolBar& bar, bool separator) {
  bar_ = &bar;
  separator_ = separator;
  QToolBar* tool_bar = bar.tool_bar();
  action_ = separator ? tool_bar->addSeparator() : tool_bar->addAction(QString());
  action_->setEnabled(enabled());
  std::weak_ptr<xbase::Object> weak_self = weak_from_this();
  QObject::connect(action_, &QAction::triggered, action_, [weak_self] {
    auto self = std::static_pointer_cast<XToolButton>(weak_self.lock());
    if (self) RunAtBoundary([&] { self->RaiseEvent("OnClick"); });
  });
  bar.AppendButton(std::static_pointer_cast<XToolButton>(shared_from_this()));
}

QWidget* XToolButton::button_widget() const {
  return bar_ != nullptr && action_ != nullptr ? bar_->tool_bar()->widgetForAction(action_) : nullptr;
}

void XToolButton::SetText(const QString& text) {
  if (action_ != nullptr) action_->setText(text);
}

void XToolButton::SetVisible(bool visible) {
  if (action_ != nullptr) action_->setVisible(visible);
}

bool XToolButton::visible() const { return action_ != nullptr && action_->isVisible(); }

void XToolButton::SetEnabled(bool enabled) {
  XComponent::SetEnabled(enabled);
  if (action_ != nullptr) action_->setEnabled(enabled);
}

XToolBar::XToolBar(std::shared_ptr<const xbase::ClassInfo> info) : XControl(std::move(info)) {
  set_align(Align::kTop);
}

std::shared_ptr<const xbase::ClassInfo> XToolBar::Class() {
  static const auto info = xbase::ClassBuilder<XToolBar>("XTOOLBAR", XControl::Class()).Build();
  return info;
}

QWidget* XToolBar::MakeWidget(QWidget* parent) {
  auto* bar = new QToolBar(parent);
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  return bar;
}

QToolBar* XToolBar::tool_bar() const { return qobject_cast<QToolBar*>(widget()); }

}  // namespace kit
