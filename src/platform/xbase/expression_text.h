#pragma once

#include <string>

#include "platform/xbase/value.h"

namespace xbase {

// Writes a value as expression text that compiles back to exactly that value. Every builder of
// expressions (filters, seeks, saved states, joined conditions) uses it to put a value typed by
// a user into an expression: the value only ever becomes a literal, never expression text.
// - text: "..." or '...' or [...], whichever delimiter the text lacks; a text holding all three
//   is written as pieces joined with +;
// - number: its digits with its decimals (12.50), or with as many digits as the exact value
//   needs; date: StoD("yyyymmdd") (StoD("") for the empty date); timestamp:
//   HB_StoT("yyyymmddhhmmssfff"); logical: .T. / .F.; nil: NIL;
// - array: {a, b}; hash: HB_Hash("k", v, ...); a compiled block: its own text.
// Objects, native blocks and arrays holding themselves raise kArgument; arrays nested deeper
// than 64 levels raise kComplexity.
std::string ToExpressionText(const Value& value);

}  // namespace xbase
