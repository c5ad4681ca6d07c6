/*
 * Adds a kit button and an F3 action to the masked edit. Create attaches the button once the
 * masked edit is built. KeyDown checks F3 first, then the button's keys, then the masked edit's
 * own. ClickF3 commits the typed text, hands the value to OnBtnClickF3 and takes back any answer
 * that is not nil.
 */
#include "screen/controls/teditbtn.h"

#include <QKeyEvent>

#include "platform/kit/controls/x_editbtn.h"

TEditBtn::TEditBtn(std::shared_ptr<const xbase::ClassInfo> info) : TMaskEdit(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TEditBtn::Class() {
  static const auto info = xbase::ClassBuilder<TEditBtn>("TEDITBTN", TMaskEdit::Class())
                               .Method("ClickF3",
                                       [](xbase::Object& self, std::span<const xbase::Value>) {
                                         static_cast<TEditBtn&>(self).ClickF3();
                                         return xbase::Value();
                                       })
                               .Build();
  return info;
}

void TEditBtn::Create(kit::XControl& parent) {
  TMaskEdit::Create(parent);
  kit::edit_button::Attach(*this);
}

bool TEditBtn::KeyDown(QKeyEvent& event) {
  // Only a bare F3 is taken; Shift+F3 or Ctrl+F3 go on to the button's and the masked edit's key
  // handling.
  if (event.key() == Qt::Key_F3 && event.modifiers() == Qt::NoModifier) {
    ClickF3();
    return true;
  }
  // The || stops at the first handler that takes the key, so the masked edit never sees a key the
  // button consumed.
  return kit::edit_button::KeyDown(*this, event) || TMaskEdit::KeyDown(event);
}

void TEditBtn::ClickF3() {
  Commit();
  const xbase::Value current = value();
  const xbase::Value answer = RaiseEvent("OnBtnClickF3", {&current, 1});
  if (!answer.is_nil()) SetValue(answer);
}
