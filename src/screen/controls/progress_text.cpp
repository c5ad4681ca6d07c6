/*
 * Builds the caption a progress bar paints: either a whole percentage of value over maximum, or
 * the text with its %V and %T placeholders filled in.
 */
#include "screen/controls/progress_text.h"

#include <cmath>

#include "platform/kit/app/qt_text.h"
#include "platform/xbase/convert.h"

namespace {

QString TrimmedText(const xbase::Value& value) {
  try {
    return kit::FromCp1252(xbase::TextForm(value)).trimmed();
  } catch (...) {
    return QString();  // arrays, objects and blocks have no text form
  }
}

}  // namespace

QString ProgressText(const QString& text, const xbase::Value& value, const xbase::Value& maximum) {
  if (text.isEmpty()) return text;
  if (text == QStringLiteral("%")) {
    if (!value.is_number() || !maximum.is_number()) return QStringLiteral("100%");
    if (maximum.number() == 0) return QStringLiteral("0 %");
    // The percentage is truncated toward zero, so 37 of 40 gives 92.5, shown as "92 %".
    double percent = std::trunc(value.number() / maximum.number() * 100);
    return QString::number(static_cast<long long>(percent)) + QStringLiteral(" %");
  }
  QString painted = text;
  // A value without a text form empties its placeholder.
  painted.replace(QStringLiteral("%V"), TrimmedText(value));
  painted.replace(QStringLiteral("%T"), TrimmedText(maximum));
  return painted;
}
