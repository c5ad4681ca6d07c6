/*
 * Adds a small trailing button to a one-line edit's QLineEdit and sends a click on it, or an
 * unmodified F2, to the edit's OnBtnClick event. XEditBtn attaches the button right after
 * XMaskEdit::Create has built the window.
 */
#include "platform/kit/controls/x_editbtn.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>

#include "platform/kit/app/error_handler.h"

namespace kit {

namespace edit_button {

void Attach(XEdit& edit) {
  auto* line = qobject_cast<QLineEdit*>(edit.widget());
  // A memo's window is a QPlainTextEdit, and a missing window is null; in both cases no button is
  // added.
  if (line == nullptr) return;
  QAction* button = line->addAction(line->style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                    QLineEdit::TrailingPosition);
  // SetPicture later finds the action by this name.
  button->setObjectName(QStringLiteral("EditButton"));
  // The action holds only a weak reference, so it never keeps the edit alive; once the edit is
  // gone, lock fails and a trigger does nothing.
  std::weak_ptr<xbase::Object> weak_edit = edit.weak_from_this();
  QObject::connect(button, &QAction::triggered, line, [weak_edit] {
    auto self = std::static_pointer_cast<XEdit>(weak_edit.lock());
    if (self) RunAtBoundary([&] { Click(*self); });
  });
}

bool KeyDown(XEdit& edit, const QKeyEvent& event) {
  // Shift+F2, Ctrl+F2 and other modified F2 presses are not consumed and fall through to the edit.
  if (event.key() != Qt::Key_F2 || event.modifiers() != Qt::NoModifier) return false;
  Click(edit);
  return true;
}

void Click(XEdit& edit) { edit.RaiseEvent("OnBtnClick"); }

void SetPicture(XEdit& edit, const QIcon& picture) {
  if (edit.widget() == nullptr || picture.isNull()) return;
  // Without Attach there is no action named EditButton, so nothing changes; a null icon keeps the
  // current picture.
  if (auto* button = edit.widget()->findChild<QAction*>(QStringLiteral("EditButton"))) button->setIcon(picture);
}

}  // namespace edit_button

XEditBtn::XEditBtn(std::shared_ptr<const xbase::ClassInfo> info) : XMaskEdit(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> XEditBtn::Class() {
  static const auto info = xbase::ClassBuilder<XEditBtn>("XEDITBTN", XMaskEdit::Class()).Build();
  return info;
}

void XEditBtn::Create(XControl& parent) {
  XMaskEdit::Create(parent);
  edit_button::Attach(*this);
}

// The F2 test runs first; a consumed F2 never reaches XMaskEdit::KeyDown, while any other key
// does.
bool XEditBtn::KeyDown(QKeyEvent& event) { return edit_button::KeyDown(*this, event) || XMaskEdit::KeyDown(event); }

}  // namespace kit
