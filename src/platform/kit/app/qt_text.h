#pragma once

#include <string>
#include <string_view>

#include <QDate>
#include <QString>

#include "platform/xbase/value.h"

namespace kit {

// Texts of the run time are code-page-1252 bytes; Qt's are Unicode. These convert at the edge.
QString FromCp1252(std::string_view text);
std::string ToCp1252(const QString& text);
inline xbase::Value TextValue(const QString& text) { return xbase::Value::Text(ToCp1252(text)); }

// Days of the run time and Qt's; the empty date is the invalid QDate and back.
QDate ToQDate(xbase::Date date);
xbase::Date FromQDate(const QDate& date);

}  // namespace kit
