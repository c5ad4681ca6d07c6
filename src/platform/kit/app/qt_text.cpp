/*
 * Converts run-time texts and dates to and from Qt's types, passing the byte conversion to the
 * code-page helpers and the date parts to xbase.
 */
#include "platform/kit/app/qt_text.h"

#include "platform/os/codepage.h"
#include "platform/xbase/dates.h"

namespace kit {

QString FromCp1252(std::string_view text) { return QString::fromStdString(os::Cp1252ToUtf8(text)); }

std::string ToCp1252(const QString& text) { return os::Utf8ToCp1252(text.toStdString()); }

QDate ToQDate(xbase::Date date) {
  // The empty run-time date becomes the invalid QDate, the reverse of what FromQDate does.
  if (date.empty()) return QDate();
  int year = 0, month = 0, day = 0;
  xbase::SplitDate(date, year, month, day);
  return QDate(year, month, day);
}

xbase::Date FromQDate(const QDate& date) {
  return date.isValid() ? xbase::MakeDate(date.year(), date.month(), date.day()) : xbase::Date();
}

}  // namespace kit
