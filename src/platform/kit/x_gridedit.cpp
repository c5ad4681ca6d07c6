#include "platform/kit/x_gridedit.h"

#include <QKeyEvent>

#include "platform/kit/error_handler.h"
#include "platform/kit/plain_text.h"
#include "platform/kit/x_browse.h"

namespace kit {

XGridEdit::XGridEdit(XBrowse& browse, QWidget* parent) : QLineEdit(parent), browse_(browse) {
  setFrame(false);
}

void XGridEdit::SetReason(const QString& reason) { setToolTip(PlainToolTip(reason)); }

void XGridEdit::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) {
    event->accept();
    ending_ = true;
    RunAtBoundary([&] { browse_.CancelEdit(key == Qt::Key_Escape, VirtualKeyFromEvent(*event).virtual_key); });
    ending_ = false;
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void XGridEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (ending_ || !isVisible()) return;
  RunAtBoundary([&] { browse_.CancelEdit(false, 0); });
}

}  // namespace kit
