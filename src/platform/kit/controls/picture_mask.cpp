/*
 * Reads a dBase picture into typing rules and applies them in three ways: Filter judges each
 * keystroke, Parse reads a finished text back into a value, and Format shows a value through
 * Transform. The constructor splits off the function part, whose E and ! letters set the separator
 * swap and upper case. For numbers, the constructor also counts the template's 9 and # positions
 * before and after the point. MaskedValue keeps the last value that parsed, so Commit either
 * replaces it or keeps it and records why.
 */
#include "platform/kit/controls/picture_mask.h"

#include <utility>

#include "platform/kit/app/qt_text.h"
#include "platform/xbase/transform.h"

namespace kit {

PictureMask::PictureMask(const QString& picture, Kind kind) : picture_(picture), kind_(kind) {
  QString rest = picture;
  if (rest.startsWith(QLatin1Char('@'))) {
    const qsizetype blank = rest.indexOf(QLatin1Char(' '));
    // The function letters run from after '@' up to the first blank. With no blank, the whole
    // picture is functions and the template is empty.
    const QString functions = rest.mid(1, blank < 0 ? -1 : blank - 1).toUpper();
    european_ = functions.contains(QLatin1Char('E'));
    upper_ = functions.contains(QLatin1Char('!'));
    rest = blank < 0 ? QString() : rest.mid(blank + 1);
  }
  template_ = rest;
  if (kind_ != Kind::kNumber) return;
  // The template's own separators are always written the English way; @E only swaps what
  // is shown and typed.
  bool after_point = false;
  int integer_digits = 0;
  for (QChar c : template_) {
    if (c == QLatin1Char('.')) {
      after_point = true;
    } else if (c == QLatin1Char('9') || c == QLatin1Char('#')) {
      if (after_point) {
        ++decimals_;
      } else {
        ++integer_digits;
      }
    }
  }
  // For "999,999.99" this counts 6 integer digits and 2 decimals, skipping the comma. A template
  // with no 9 or # leaves integer_digits_ at -1, meaning no limit.
  if (integer_digits > 0 || decimals_ > 0) integer_digits_ = integer_digits;
}

std::optional<QChar> PictureMask::Filter(QChar typed, const QString& text, int position) const {
  if (kind_ == Kind::kNumber) {
    const QChar decimal_point = european_ ? QLatin1Char(',') : QLatin1Char('.');
    std::optional<QChar> shown;
    if (typed.isDigit()) {
      shown = typed;
    } else if (typed == QLatin1Char('-') && position == 0) {
      shown = typed;
    } else if (typed == QLatin1Char('.') || typed == decimal_point) {
      // A separator is refused when the template limits digits but has no decimals, or when the
      // text already holds one.
      if ((integer_digits_ >= 0 && decimals_ == 0) || text.contains(decimal_point)) return std::nullopt;
      shown = decimal_point;
    }
    // Any other character is refused. With an unlimited template, whatever got this far is
    // accepted.
    if (!shown || integer_digits_ < 0) return shown;
    // The text as it would be, counted the way ParseNumber counts it.
    const QString after = text.left(position) + *shown + text.mid(position);
    const qsizetype point = after.indexOf(decimal_point);
    int integer_digits = 0;
    int decimals = 0;
    for (qsizetype i = 0; i < after.size(); ++i) {
      if (!after[i].isDigit()) continue;
      if (point >= 0 && i > point) {
        ++decimals;
      } else if (after[i] != QLatin1Char('0') || integer_digits > 0) {
        ++integer_digits;  // leading zeros take no room
      }
    }
    // With "999.99", typing 1 after "123" gives 4 integer digits and is refused. Typing it after
    // "0012" gives 3 and passes.
    if (integer_digits > integer_digits_ || decimals > decimals_) return std::nullopt;
    return shown;
  }
  QChar shown = upper_ ? typed.toUpper() : typed;
  if (template_.isEmpty()) return shown;
  // Past the end of a non-empty template nothing more fits, which is what limits the text's
  // length.
  if (position >= template_.size()) return std::nullopt;
  switch (template_[position].toUpper().unicode()) {
    case '9':
    case '#':
      if (!typed.isDigit()) return std::nullopt;
      break;
    case 'A':
      if (!typed.isLetter()) return std::nullopt;
      break;
    case 'N':
      if (!typed.isLetterOrNumber()) return std::nullopt;
      break;
    case '!':
      shown = typed.toUpper();
      break;
    // Any other template character, such as X, lets the character through, upper-cased only under
    // @!.
    default:
      break;
  }
  return shown;
}

QString PictureMask::Type(QString text, const QString& keys) const {
  for (QChar key : keys) {
    // The text grows only with what Filter accepts, so typing "ab1" against template "99" yields
    // "1".
    if (auto shown = Filter(key, text, int(text.size()))) text.append(*shown);
  }
  return text;
}

QString PictureMask::Format(const xbase::Value& value) const {
  return FromCp1252(xbase::Transform(value, ToCp1252(picture_)));
}

std::optional<xbase::Value> PictureMask::Parse(const QString& text, QString* reason) const {
  return kind_ == Kind::kNumber ? ParseNumber(text, reason) : ParseText(text, reason);
}

std::optional<xbase::Value> PictureMask::ParseNumber(const QString& text, QString* reason) const {
  const QChar decimal_point = european_ ? QLatin1Char(',') : QLatin1Char('.');
  const QChar thousands = european_ ? QLatin1Char('.') : QLatin1Char(',');
  QString digits;
  bool any_digit = false;
  bool negative = false;
  bool seen_point = false;
  int integer_digits = 0;
  int decimals = 0;
  const QString trimmed = text.trimmed();
  for (qsizetype i = 0; i < trimmed.size(); ++i) {
    const QChar c = trimmed[i];
    if (c.isDigit()) {
      digits.append(c);
      any_digit = true;
      if (seen_point) {
        ++decimals;
      } else if (c != QLatin1Char('0') || integer_digits > 0) {
        ++integer_digits;  // leading zeros take no room
      }
    } else if (c == QLatin1Char('-') && i == 0) {
      negative = true;
    } else if (c == decimal_point && !seen_point) {
      seen_point = true;
      digits.append(QLatin1Char('.'));
    } else if (c == thousands && !seen_point) {
      // Thousands separators before the decimal separator are dropped. After it, they fall through
      // to the error.
      continue;
    } else {
      *reason = QStringLiteral("«%1» no es un número válido").arg(trimmed);
      return std::nullopt;
    }
  }
  if (!any_digit) {
    // An empty or all-blank text reads as zero, with the template's decimals.
    if (trimmed.isEmpty()) return xbase::Value::Number(0, decimals_);
    *reason = QStringLiteral("«%1» no es un número válido").arg(trimmed);
    return std::nullopt;
  }
  if (integer_digits_ >= 0 && integer_digits > integer_digits_) {
    *reason = QStringLiteral("El número %1 no cabe en el formato %2").arg(trimmed, picture_);
    return std::nullopt;
  }
  if (integer_digits_ >= 0 && decimals > decimals_) {
    *reason = decimals_ == 0 ? QStringLiteral("El formato %1 no admite decimales").arg(picture_)
                             : QStringLiteral("El formato %1 admite %2 decimales como máximo")
                                   .arg(picture_)
                                   .arg(decimals_);
    return std::nullopt;
  }
  const double magnitude = digits.toDouble();
  // A limiting template fixes the value's decimals. Otherwise the value keeps the count typed, so
  // "3.25" gives 2.
  const int shown_decimals = integer_digits_ >= 0 ? decimals_ : decimals;
  return xbase::Value::Number(negative ? -magnitude : magnitude, shown_decimals);
}

std::optional<xbase::Value> PictureMask::ParseText(const QString& text, QString* reason) const {
  QString checked;
  for (QChar c : text) {
    const int position = int(checked.size());
    // Blanks fill the positions the user left empty.
    const auto shown = c == QLatin1Char(' ') ? std::optional<QChar>(c) : Filter(c, checked, position);
    if (!shown || (!template_.isEmpty() && position >= template_.size())) {
      *reason = QStringLiteral("«%1» no corresponde al formato %2").arg(text, picture_);
      return std::nullopt;
    }
    checked.append(*shown);
  }
  return TextValue(checked);
}

MaskedValue::MaskedValue(PictureMask mask, xbase::Value initial)
    : mask_(std::move(mask)), value_(std::move(initial)) {}

bool MaskedValue::Commit(const QString& text) {
  QString reason;
  auto parsed = mask_.Parse(text, &reason);
  if (!parsed) {
    // The message ends with the value that stays, as displayed, without surrounding blanks.
    reason_ = QStringLiteral("%1; se conserva %2").arg(reason, display().trimmed());
    return false;
  }
  value_ = std::move(*parsed);
  reason_.clear();
  return true;
}

void MaskedValue::SetValue(xbase::Value value) {
  value_ = std::move(value);
  reason_.clear();
}

}  // namespace kit
