/*
 * Wraps a QPushButton as a scriptable control. Class registers the type under a name with a
 * callable "Click" method. MakeWidget builds the window and routes its clicked signal to Click.
 * Click raises OnClick and then, for a nonzero modal result, ends the owning form. XGlassBtn keeps
 * all of that and only restyles the window.
 */
#include "platform/kit/controls/x_button.h"

#include <QPushButton>

#include "platform/kit/app/error_handler.h"
#include "platform/kit/forms/x_form.h"

namespace kit {

XButton::XButton(std::shared_ptr<const xbase::ClassInfo> info) : XControl(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> XButton::Class() {
  // Built once, on the first call. The registered "Click" ignores its arguments and answers an
  // empty value.
  static const auto info = xbase::ClassBuilder<XButton>("XBUTTON", XControl::Class())
                               .Method("Click",
                                       [](xbase::Object& self, std::span<const xbase::Value>) {
                                         static_cast<XButton&>(self).Click();
                                         return xbase::Value();
                                       })
                               .Build();
  return info;
}

QWidget* XButton::MakeWidget(QWidget* parent) {
  auto* button = new QPushButton(parent);
  // Keeps Qt from making this button the default just because it has the focus, so Enter goes only
  // to a button chosen with SetDefault.
  button->setAutoDefault(false);
  // The connection holds only a weak reference, so the window never keeps the object alive, and a
  // click after the object is gone does nothing.
  std::weak_ptr<xbase::Object> weak_self = weak_from_this();
  QObject::connect(button, &QPushButton::clicked, button, [weak_self] {
    auto self = std::static_pointer_cast<XButton>(weak_self.lock());
    if (self) RunAtBoundary([&] { self->Click(); });
  });
  return button;
}

void XButton::SetText(const QString& text) {
  if (auto* button = qobject_cast<QPushButton*>(widget())) button->setText(text);
}

QString XButton::text() const {
  auto* button = qobject_cast<QPushButton*>(widget());
  return button ? button->text() : QString();
}

void XButton::SetDefault(bool is_default) {
  if (auto* button = qobject_cast<QPushButton*>(widget())) button->setDefault(is_default);
}

void XButton::Click() {
  // Holds the object alive through the handler, which may drop the last other reference before
  // modal_result_ is read.
  auto keep_alive = shared_from_this();
  RaiseEvent("OnClick");
  // Zero means no modal result, so the click only raises the event.
  if (modal_result_ != 0) {
    if (XForm* owner_form = form()) owner_form->EndModal(modal_result_);
  }
}

XGlassBtn::XGlassBtn(std::shared_ptr<const xbase::ClassInfo> info) : XButton(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> XGlassBtn::Class() {
  static const auto info = xbase::ClassBuilder<XGlassBtn>("XGLASSBTN", XButton::Class()).Build();
  return info;
}

QWidget* XGlassBtn::MakeWidget(QWidget* parent) {
  // The base window is reused with its click connection; only a style sheet is added.
  QWidget* button = XButton::MakeWidget(parent);
  button->setStyleSheet(QStringLiteral(
      "QPushButton { border: 1px solid #5a7fa8; border-radius: 4px; padding: 3px 10px;"
      " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfeff, stop:0.49 #dde9f6,"
      " stop:0.5 #c6dbf0, stop:1 #e4eef9); }"
      "QPushButton:hover { border-color: #2f6db3; }"
      // The border replaces the style's focus mark: the focused button shows its own.
      "QPushButton:focus { border: 2px solid #2f6db3; }"
      "QPushButton:pressed { background: #b9d1ea; }"
      "QPushButton:disabled { color: #8a8a8a; border-color: #b8b8b8; background: #efefef; }"));
  return button;
}

}  // namespace kit
