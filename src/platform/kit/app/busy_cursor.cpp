#include "platform/kit/app/busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace kit {

BusyCursor::BusyCursor() {
  if (QGuiApplication::instance() == nullptr) return;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  shown_ = true;
}

BusyCursor::~BusyCursor() {
  if (shown_) QGuiApplication::restoreOverrideCursor();
}

}  // namespace kit
