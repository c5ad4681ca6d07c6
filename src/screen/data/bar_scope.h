#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/xbase/value.h"
#include "screen/data/dataset_filters.h"

// A condition of the filter bar that a scope of the order can stand for: the keys from `top` to
// `bottom` (texts compared over their own length, or numbers or dates; NIL an open end).
struct BarScope {
  size_t column = 0;  // the column's index in the list
  xbase::Value top, bottom;
};
// The first column whose condition a scope of an order on `key_expression` holds exactly:
// - a text field ordered by "Upper(F)" (any case and spacing) with a typed "x%" (begins with x:
//   x to x) or a range "a:m" leading the typed text (A to M). Both are upper-cased as the
//   condition is; a bound that is empty, holds a byte below the blank or ends with a blank does
//   not fit, nor does a prefix holding a ";", "," or ":". A key of the bare field compares case
//   and does not fit.
// - a number field ordered by "StrZero(F, len, dec)" (its own width and decimals) or by the bare
//   field, and a date field ordered by "DtoS(F)" or by the bare field, with a typed "=", "<",
//   "<=", ">" or ">=" comparison (one end open but for "="). Under StrZero a negative number's
//   key sorts before the others and the further from zero the later, so a bound only fits where
//   the keys of the wanted numbers lie together: ">=" and ">" from zero up, "<=" and "<" any,
//   "=" any; a bound with more decimals than the field's, or wider than it, does not fit. A
//   strict bound becomes the next value the field can hold (the next day for dates). The empty
//   date does not fit.
// A column with its own pattern never fits. None: nullopt, every condition stays a filter.
std::optional<BarScope> OrderedColumnScope(const std::vector<ColumnFilter>& columns, std::string_view key_expression);
