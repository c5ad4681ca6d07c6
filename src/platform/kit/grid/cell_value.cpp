/*
 * Converts the text typed into a grid cell's editor into a value of the cell's type. Numbers and
 * plain text go through a PictureMask built from the column's picture, dates through
 * xbase::TextToDate, and logicals through TypedTextIsTrue, which cannot fail.
 */
#include "platform/kit/grid/cell_value.h"

#include "platform/kit/app/qt_text.h"
#include "platform/kit/controls/picture_mask.h"
#include "platform/xbase/convert.h"
#include "platform/xbase/dates.h"

namespace kit {
namespace {

bool TypedTextIsTrue(const QString& text) {
  const QString trimmed = text.trimmed();
  if (xbase::TextIsTrue(ToCp1252(trimmed))) return true;
  bool number = false;
  // A comma counts as the decimal point, so "0,5" reads as 0.5 and is true, while "abc" does not
  // parse and is false.
  const double value = QString(trimmed).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&number);
  return number && value != 0;
}

}  // namespace

std::optional<xbase::Value> CellValueFromText(const QString& text, xbase::Type type, const QString& picture,
                                              QString* reason) {
  switch (type) {
    case xbase::Type::kNumber:
      return PictureMask(picture, PictureMask::Kind::kNumber).Parse(text, reason);
    case xbase::Type::kDate: {
      const std::string typed = ToCp1252(text.trimmed());
      const xbase::Date date = xbase::TextToDate(typed);
      // Only text that is not blank can fail; blank text gives the empty date.
      if (date.empty() && !typed.empty()) {
        *reason = QStringLiteral("«%1» no es una fecha válida").arg(text.trimmed());
        return std::nullopt;
      }
      return xbase::Value::FromDate(date);
    }
    case xbase::Type::kLogical:
      return xbase::Value::Logical(TypedTextIsTrue(text));
    default:
      return PictureMask(picture, PictureMask::Kind::kText).Parse(text, reason);
  }
}

}  // namespace kit
