/*
 * Holds an XMaskEdit's value as a MaskedValue built from the picture and the value's kind (number
 * or text), and mirrors it into the QLineEdit. Typing is filtered character by character through
 * the mask. Enter, or losing the focus, commits the window's text back into the MaskedValue, and
 * the result is shown again.
 */
#include "platform/kit/controls/x_maskedit.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "platform/kit/app/plain_text.h"
#include "platform/kit/app/qt_text.h"

namespace kit {

namespace {

PictureMask::Kind KindOf(const xbase::Value& value) {
  // Any value that is not a number gets the text kind.
  return value.is_number() ? PictureMask::Kind::kNumber : PictureMask::Kind::kText;
}

}  // namespace

XMaskEdit::XMaskEdit(std::shared_ptr<const xbase::ClassInfo> info)
    : XEdit(std::move(info)), value_(PictureMask(QString(), PictureMask::Kind::kText), TextValue("")) {}

std::shared_ptr<const xbase::ClassInfo> XMaskEdit::Class() {
  static const auto info = xbase::ClassBuilder<XMaskEdit>("XMASKEDIT", XEdit::Class()).Build();
  return info;
}

void XMaskEdit::SetPicture(const QString& picture) {
  picture_ = picture;
  // The current value is built again under the new picture.
  Rebuild(value_.value());
}

void XMaskEdit::SetValue(const xbase::Value& value) { Rebuild(value); }

void XMaskEdit::ShowValue(const xbase::Value& value) {
  // Non-text values are shown as they are. A text loses its trailing blanks, for example "AB  "
  // becomes "AB".
  if (!value.is_text()) return SetValue(value);
  std::string text = value.text();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  SetValue(xbase::Value::Text(std::move(text)));
}

void XMaskEdit::Rebuild(const xbase::Value& value) {
  value_ = MaskedValue(PictureMask(picture_, KindOf(value)), value);
  Show();
}

void XMaskEdit::Show() {
  auto* edit = qobject_cast<QLineEdit*>(widget());
  if (edit == nullptr) return;
  QString shown = value_.display();
  // A text is typed into, not over, its template: the padding blanks would leave no room.
  if (value_.mask().kind() == PictureMask::Kind::kText) {
    qsizetype end = shown.size();
    while (end > 0 && shown[end - 1] == QLatin1Char(' ')) --end;
    shown.truncate(end);
  }
  // Calling setText only on a change keeps the cursor where it is when the text is already the
  // same.
  if (edit->text() != shown) edit->setText(shown);
  edit->setToolTip(PlainToolTip(value_.reason()));
}

bool XMaskEdit::Commit() {
  auto* edit = qobject_cast<QLineEdit*>(widget());
  if (edit == nullptr) return false;
  // Show follows even when the text is refused, so the window goes back to the value's display and
  // its reason appears in the tooltip.
  const bool taken = value_.Commit(edit->text());
  Show();
  return taken;
}

void XMaskEdit::Create(XControl& parent) {
  XEdit::Create(parent);
  Show();
}

void XMaskEdit::Blank() {
  const bool number = value_.mask().kind() == PictureMask::Kind::kNumber;
  // A number edit blanks to 0 with the current value's decimals; a text edit blanks to "".
  Rebuild(number ? xbase::Value::Number(0, value().decimals()) : TextValue(""));
}

bool XMaskEdit::KeyDown(QKeyEvent& event) {
  // Committing first means XEdit's own Enter handling sees the masked value already in place.
  if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) Commit();
  return XEdit::KeyDown(event);
}

QString XMaskEdit::FilterTyped(const QString& typed, int position) {
  // What the edit will hold around the typing: its text without the selection typed over.
  QString held;
  if (auto* edit = qobject_cast<QLineEdit*>(widget())) {
    held = edit->text();
    // Text typed over a selection replaces it, so the selection is removed before the mask judges
    // the typing.
    if (edit->hasSelectedText()) held.remove(edit->selectionStart(), edit->selectedText().size());
  }
  QString shown;
  for (QChar c : XEdit::FilterTyped(typed, position)) {
    // Each character is judged against the text as it will be with the characters accepted before
    // it already inserted. For example, "a1" typed at 0 into a digits-only mask refuses 'a' and
    // then tests '1' at position 0.
    const QString current = held.left(position) + shown + held.mid(position);
    if (auto accepted = value_.mask().Filter(c, current, position + int(shown.size()))) shown.append(*accepted);
  }
  return shown;
}

void XMaskEdit::FocusChanged(bool has_focus) {
  // Losing the focus commits the typed text; gaining it does nothing here.
  if (!has_focus) Commit();
}

}  // namespace kit
