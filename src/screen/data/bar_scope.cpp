// The filter bar's conditions that a scope of the grid's order can stand for.

#include "screen/data/bar_scope.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/xbase/dates.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/expression_text.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text1252.h"

namespace {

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
  std::string text(column.typed);
  xbase::UpperInPlace(text);
  const bool leading = !text.empty() && text.front() == '%';
  const bool trailing = text.size() > 1 && text.back() == '%';
  if (leading) text.erase(0, 1);
  if (trailing && !text.empty()) text.pop_back();
  const std::string_view first = std::string_view(text).substr(0, text.find(';'));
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
  const std::string sign = FilterCellSign(column.typed, true);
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
  const std::string sign = FilterCellSign(column.typed, false);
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

}  // namespace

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
