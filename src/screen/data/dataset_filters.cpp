#include "screen/data/dataset_filters.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/xbase/dates.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/expression_text.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/registry.h"
#include "platform/xbase/text1252.h"
#include "platform/xbase/value.h"
#include "screen/data/vrenfield.h"

namespace {

std::string UpperFilterText(std::string_view text) {
  std::string upper(text);
  xbase::UpperInPlace(upper);
  return upper;
}

// The literal of a value, in parentheses when it is not one literal (a text holding all three
// delimiters comes back as pieces joined with +), so that it stays one operand.
std::string Operand(const xbase::Value& value) {
  std::string literal = xbase::ToExpressionText(value);
  if (value.is_text() && literal.size() != value.text().size() + 2) return "(" + literal + ")";
  return literal;
}

std::string TextOperand(std::string_view text) { return Operand(xbase::Value::Text(text)); }

std::vector<std::string_view> SplitAt(std::string_view text, std::string_view delimiter) {
  std::vector<std::string_view> pieces;
  if (delimiter.empty()) return {text};
  for (;;) {
    size_t at = text.find(delimiter);
    if (at == std::string_view::npos) break;
    pieces.push_back(text.substr(0, at));
    text.remove_prefix(at + delimiter.size());
  }
  pieces.push_back(text);
  return pieces;
}

void JoinTo(std::string& expression, std::string_view joiner, const std::string& piece) {
  if (piece.empty()) return;
  if (!expression.empty()) {
    expression += ' ';
    expression += joiner;
    expression += ' ';
  }
  expression += piece;
}

std::string RangeCondition(std::string_view field, std::string_view low, std::string_view high) {
  auto first_chars = [&](std::string_view bound) {
    return "Upper(Left(" + std::string(field) + ", " + std::to_string(bound.size()) + "))";
  };
  return "(" + first_chars(low) + " >= " + TextOperand(UpperFilterText(low)) + " .And. " + first_chars(high) +
         " <= " + TextOperand(UpperFilterText(high)) + ")";
}

// One piece (no range): the pattern filled with it, or the default contains test.
std::string PieceCondition(std::string_view field, std::string_view pattern, std::string_view piece) {
  if (piece.empty()) return "";
  if (pattern.empty()) return FillPattern(ContainsPattern(field), UpperFilterText(piece));
  return FillPattern(pattern, piece);
}

// The comparison sign at the start of a typed text: "<", "<=", "<>" (when `allow_unequal`),
// ">", ">=", or "" for none.
std::string LeadingSign(std::string_view typed, bool allow_unequal) {
  if (typed.empty() || (typed[0] != '<' && typed[0] != '>')) return "";
  std::string sign(1, typed[0]);
  if (typed.size() > 1 && (typed[1] == '=' || (allow_unequal && typed[0] == '<' && typed[1] == '>'))) {
    sign += typed[1];
  }
  return sign;
}

std::string TextColumnCondition(const ColumnFilter& column) {
  std::string text = UpperFilterText(column.typed);
  const bool leading = !text.empty() && text.front() == '%';
  const bool trailing = text.size() > 1 && text.back() == '%';
  std::string pattern;
  if (leading && !trailing) {
    pattern = EndsPattern(column.field);
  } else if (trailing && !leading) {
    pattern = BeginsPattern(column.field);
  } else {
    pattern = ContainsPattern(column.field);
  }
  if (leading) text.erase(0, 1);
  if (trailing && !text.empty()) text.pop_back();
  std::string condition = GETFILTEREXPRESSION(text, column.field, ";", ".And.", pattern);
  return condition.empty() ? "" : "(" + condition + ")";
}

std::string NumberColumnCondition(const ColumnFilter& column) {
  std::string sign = LeadingSign(column.typed, true);
  std::string_view rest = std::string_view(column.typed).substr(sign.size());
  if (sign.empty()) sign = "=";
  return column.field + " " + sign + " " + Operand(xbase::TextToNumber(rest));
}

std::string DateColumnCondition(const ColumnFilter& column) {
  std::string sign = LeadingSign(column.typed, false);
  std::string_view rest = std::string_view(column.typed).substr(sign.size());
  if (sign.empty()) sign = "=";
  return column.field + " " + sign + " " + Operand(xbase::Value::FromDate(xbase::TextToDate(rest)));
}

std::string LogicalColumnCondition(const ColumnFilter& column) {
  const bool wanted = column.typed.empty() || xbase::UpperByte(static_cast<unsigned char>(column.typed[0])) != 'N';
  return wanted ? column.field : "!" + column.field;
}

std::string ColumnCondition(const ColumnFilter& column) {
  if (!column.filter_eval.empty()) return FillPattern(column.filter_eval, column.typed);
  if (column.field.empty()) return "";
  switch (column.field_type) {
    case 'C':
    case 'M':
    case 'V':
      return TextColumnCondition(column);
    case 'N':
    case 'F':
    case 'I':
    case 'Y':
    case 'B':
      return NumberColumnCondition(column);
    case 'D':
      return DateColumnCondition(column);
    case 'L':
      return LogicalColumnCondition(column);
    default:
      return "";
  }
}

// The expression without blanks, upper-cased.
std::string SqueezedUpper(std::string_view text) {
  std::string squeezed;
  for (char c : text) {
    if (c != ' ') squeezed += c;
  }
  xbase::UpperInPlace(squeezed);
  return squeezed;
}

// A bound a scope compares as the condition does: the condition compares the field's first
// characters, as many as the bound has, also with the trailing blanks trimmed.
bool ScopeBound(std::string_view bound, bool trailing_blank_allowed) {
  if (bound.empty() || (!trailing_blank_allowed && bound.back() == ' ')) return false;
  return std::none_of(bound.begin(), bound.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::optional<BarScope> TextColumnScope(const ColumnFilter& column) {
  std::string text = UpperFilterText(column.typed);
  const bool leading = !text.empty() && text.front() == '%';
  const bool trailing = text.size() > 1 && text.back() == '%';
  if (leading) text.erase(0, 1);
  if (trailing && !text.empty()) text.pop_back();
  const std::string_view first = SplitAt(text, ";").front();
  if (size_t colon = first.find(':'); colon != std::string_view::npos) {
    const std::string_view top = first.substr(0, colon), bottom = first.substr(colon + 1);
    if (!ScopeBound(top, false) || !ScopeBound(bottom, false)) return std::nullopt;
    return BarScope{0, xbase::Value::Text(top), xbase::Value::Text(bottom)};
  }
  if (!trailing || leading || text.find_first_of(";,") != std::string::npos || !ScopeBound(text, true)) {
    return std::nullopt;
  }
  return BarScope{0, xbase::Value::Text(text), xbase::Value::Text(text)};
}

// A typed comparison as bounds of the value: "=" both, ">=" the bottom open, "<=" the top open;
// a strict one moves its bound by `step` (a value to the next one the field can hold).
template <typename T, typename Step>
std::optional<std::pair<std::optional<T>, std::optional<T>>> ComparisonBounds(std::string_view sign, T value,
                                                                              Step step) {
  if (sign.empty() || sign == "=") return std::pair{std::optional<T>(value), std::optional<T>(value)};
  if (sign == "<>") return std::nullopt;
  const bool strict = sign.size() == 1;
  if (sign[0] == '>') {
    std::optional<T> bound = strict ? step(value, true) : std::optional<T>(value);
    if (!bound) return std::nullopt;
    return std::pair{bound, std::optional<T>()};
  }
  std::optional<T> bound = strict ? step(value, false) : std::optional<T>(value);
  if (!bound) return std::nullopt;
  return std::pair{std::optional<T>(), bound};
}

// StrZero(number, width, decimals) as the function gives it; nullopt when the key does not hold
// the number exactly (too wide, or more decimals than the key).
std::optional<std::string> StrZeroKey(double number, int width, int decimals) {
  const std::string literal = xbase::ToExpressionText(xbase::Value::Number(number, decimals));
  const xbase::Value key = xbase::EvaluateText("StrZero(" + literal + ", " + std::to_string(width) + ", " +
                                               std::to_string(decimals) + ")");
  if (!key.is_text() || key.text().find('*') != std::string::npos) return std::nullopt;
  if (xbase::TextToNumber(key.text()).number() != number) return std::nullopt;
  return key.text();
}

std::optional<BarScope> NumberColumnScope(const ColumnFilter& column, const std::string& key) {
  const std::string field = SqueezedUpper(column.field);
  const bool bare = key == field;
  const bool zeros = column.length > 0 && key == "STRZERO(" + field + "," + std::to_string(column.length) + "," +
                                                     std::to_string(column.decimals) + ")";
  if (!bare && !zeros) return std::nullopt;
  const std::string sign = LeadingSign(column.typed, true);
  double number = xbase::TextToNumber(std::string_view(column.typed).substr(sign.size())).number();
  if (number == 0) number = 0;  // -0 is 0
  if (bare) {
    auto next = [](double value, bool up) -> std::optional<double> {
      return std::nextafter(value, up ? HUGE_VAL : -HUGE_VAL);
    };
    const auto bounds = ComparisonBounds<double>(sign, number, next);
    if (!bounds) return std::nullopt;
    auto value = [](const std::optional<double>& bound) { return bound ? xbase::Value::Number(*bound) : xbase::Value(); };
    return BarScope{0, value(bounds->first), value(bounds->second)};
  }
  // The field holds whole multiples of 10^-decimals: the next one up or down.
  const double scale = std::pow(10.0, column.decimals);
  if (!StrZeroKey(number, column.length, column.decimals)) return std::nullopt;
  auto next = [&](double value, bool up) -> std::optional<double> {
    const double moved = (std::round(value * scale) + (up ? 1 : -1)) / scale;
    return moved == 0 ? 0.0 : moved;
  };
  const auto bounds = ComparisonBounds<double>(sign, number, next);
  if (!bounds) return std::nullopt;
  const auto& [low, high] = *bounds;
  // Negative keys sort before the others, in the order of their figures: only the numbers up to
  // a bound below zero lie together (from its key to the last key beginning with "-").
  if (low && *low < 0 && (!high || *high != *low)) return std::nullopt;
  std::optional<std::string> top, bottom;
  if (low && !(top = StrZeroKey(*low, column.length, column.decimals))) return std::nullopt;
  if (high && !(bottom = StrZeroKey(*high, column.length, column.decimals))) return std::nullopt;
  if (!low && high && *high < 0) {
    top = bottom;
    bottom = "-";
  }
  auto value = [](const std::optional<std::string>& bound) { return bound ? xbase::Value::Text(*bound) : xbase::Value(); };
  return BarScope{0, value(top), value(bottom)};
}

std::optional<BarScope> DateColumnScope(const ColumnFilter& column, const std::string& key) {
  const std::string field = SqueezedUpper(column.field);
  const bool bare = key == field;
  if (!bare && key != "DTOS(" + field + ")") return std::nullopt;
  const std::string sign = LeadingSign(column.typed, false);
  const xbase::Date date = xbase::TextToDate(std::string_view(column.typed).substr(sign.size()));
  if (date.empty()) return std::nullopt;
  auto next = [](xbase::Date value, bool up) -> std::optional<xbase::Date> {
    const int32_t moved = value.julian + (up ? 1 : -1);
    if (moved < xbase::kFirstJulianDay || moved > xbase::kLastJulianDay) return std::nullopt;
    return xbase::Date{moved};
  };
  const auto bounds = ComparisonBounds<xbase::Date>(sign, date, next);
  if (!bounds) return std::nullopt;
  auto value = [bare](const std::optional<xbase::Date>& bound) {
    if (!bound) return xbase::Value();
    return bare ? xbase::Value::FromDate(*bound) : xbase::Value::Text(xbase::DateToKey(*bound));
  };
  return BarScope{0, value(bounds->first), value(bounds->second)};
}

bool IsTimestamp(char type) { return type == 'T' || type == '@'; }

}  // namespace

std::string ContainsPattern(std::string_view field) {
  return std::string(kFilterPlaceholder) + " $ Upper(" + std::string(field) + ")";
}

std::string BeginsPattern(std::string_view field) {
  return "Left(Upper(" + std::string(field) + "), Len(" + std::string(kFilterPlaceholder) + ")) == " +
         std::string(kFilterPlaceholder);
}

std::string EndsPattern(std::string_view field) {
  return "Right(RTrim(Upper(" + std::string(field) + ")), Len(" + std::string(kFilterPlaceholder) + ")) == " +
         std::string(kFilterPlaceholder);
}

std::string FillPattern(std::string_view pattern, std::string_view value) {
  const std::string operand = TextOperand(value);
  std::string filled;
  for (;;) {
    size_t at = pattern.find(kFilterPlaceholder);
    if (at == std::string_view::npos) break;
    filled += pattern.substr(0, at);
    filled += operand;
    pattern.remove_prefix(at + kFilterPlaceholder.size());
  }
  filled += pattern;
  return filled;
}

std::string GETFILTEREXPRESSION(std::string_view cVal, std::string_view cField, std::string_view cDelimiter,
                                std::string_view cOperator, std::string_view cFilter) {
  std::string expression;
  for (std::string_view piece : SplitAt(cVal, cDelimiter)) {
    if (size_t colon = piece.find(':'); colon != std::string_view::npos) {
      JoinTo(expression, cOperator, RangeCondition(cField, piece.substr(0, colon), piece.substr(colon + 1)));
      break;
    }
    if (piece.find(',') != std::string_view::npos) {
      std::string alternatives;
      for (std::string_view part : SplitAt(piece, ",")) {
        JoinTo(alternatives, ".Or.", PieceCondition(cField, cFilter, part));
      }
      if (!alternatives.empty()) JoinTo(expression, cOperator, "(" + alternatives + ")");
      continue;
    }
    JoinTo(expression, cOperator, PieceCondition(cField, cFilter, piece));
  }
  return expression;
}

std::string BuildColumnFilter(std::string_view org_filter, const std::vector<ColumnFilter>& columns) {
  std::string expression;
  if (!org_filter.empty()) expression = "(" + std::string(org_filter) + ")";
  for (const ColumnFilter& column : columns) {
    if (column.typed.empty()) continue;
    JoinTo(expression, ".AND.", ColumnCondition(column));
  }
  return expression;
}

std::optional<BarScope> OrderedColumnScope(const std::vector<ColumnFilter>& columns, std::string_view key_expression) {
  const std::string key = SqueezedUpper(key_expression);
  for (size_t i = 0; i < columns.size(); ++i) {
    const ColumnFilter& column = columns[i];
    if (column.typed.empty() || !column.filter_eval.empty() || column.field.empty()) continue;
    std::optional<BarScope> scope;
    switch (column.field_type) {
      case 'C':
        if (key == "UPPER(" + SqueezedUpper(column.field) + ")") scope = TextColumnScope(column);
        break;
      case 'N':
      case 'F':
        scope = NumberColumnScope(column, key);
        break;
      case 'D':
        scope = DateColumnScope(column, key);
        break;
      default:
        break;
    }
    if (!scope) continue;
    scope->column = i;
    return scope;
  }
  return std::nullopt;
}

std::string SeekKeyExpression(std::string_view field, char type, int length, int decimals) {
  const std::string name(field);
  switch (type) {
    case 'C':
    case 'M':
    case 'G':
    case 'V':
      return "Upper( " + name + " )";
    case 'N':
    case 'F':
    case 'I':
    case 'Y':
    case 'B':
      return "StrZero( " + name + ", " + std::to_string(length) + ", " + std::to_string(decimals) + " )";
    case 'D':
      return "Dtos( " + name + " )";
    case 'L':
      return "iif( " + name + ",'1', '0' )";
    default:
      return IsTimestamp(type) ? "HB_TtoS( " + name + " )" : "";
  }
}

std::string SeekValueText(std::string_view field, char type, std::string_view typed) {
  const std::string text = UpperFilterText(typed);
  const std::string name(field);
  switch (type) {
    case 'N':
    case 'F':
    case 'I':
    case 'Y':
    case 'B': {
      std::string digits;
      for (char c : text) {
        if ((c >= '0' && c <= '9') || c == '.') digits += c;
      }
      return digits;
    }
    case 'D':
      return "Left( Dtoc( " + name + " ), " + std::to_string(text.size()) + " ) == " + TextOperand(text);
    case 'L':
      return !text.empty() && std::string_view("1YTSO").find(text) != std::string_view::npos ? "1" : "0";
    default:
      if (IsTimestamp(type)) {
        return "Left( HB_TtoC( " + name + " ), " + std::to_string(text.size()) + " ) == " + TextOperand(text);
      }
      return text;
  }
}

void RegisterDataSetFunctions() {
  using xbase::Call;
  using xbase::Safety;
  xbase::RegisterFunction("GETFILTEREXPRESSION", 5, Safety::kSafe, [](Call& call) {
    call.result() = xbase::Value::Text(GETFILTEREXPRESSION(call.Text(0), call.Text(1), call.TextOr(2, ";"),
                                                           call.TextOr(3, ".And."), call.TextOr(4, "")));
  });
  xbase::RegisterFunction("VRENFIELD", 2, Safety::kFullOnly, [](Call& call) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const xbase::Value& pair : call.ArrayArg(1)) {
      if (!pair.is_array() || pair.array().size() < 2 || !pair.array()[0].is_text() || !pair.array()[1].is_text()) {
        call.ArgumentError();
      }
      pairs.emplace_back(pair.array()[0].text(), pair.array()[1].text());
    }
    VRENFIELD(call.Text(0), pairs);
  });
}
