#pragma once

#include <string_view>

#include "platform/xbase/opcodes.h"
#include "platform/xbase/value.h"

namespace xbase {

// Texts longer than this (64 MB) are refused with kStringOverflow rather than exhausting memory:
// the text functions' lengths and the joins of "+" and "-".
inline constexpr double kMaxTextLength = 64.0 * 1024 * 1024;

// The operators of the language, shared by the evaluator and by constant folding. Each works in
// place: `left` receives the result, reusing its text buffer. Mismatched operand types raise
// kArgument naming the operator, with both operands as arguments.
//
// Text comparisons: `==` compares byte for byte. `=` with exact off holds when the left text
// begins with the right one ("ABC" = "AB", anything = ""); with exact on it compares the texts
// with trailing blanks removed. < <= > >= order texts by the collation of the index engine,
// comparing (exact off) only as many bytes as the right text has when the left is longer.
void ApplyBinary(Op op, Value& left, const Value& right, bool exact);
void ApplyUnary(Op op, Value& operand);

// The operator's text for messages: "+", "==", ".NOT." ...
std::string_view OperatorName(Op op);

// Whether `op` gives the same answer whatever the settings, so it may be folded.
bool IsFoldable(Op op);

}  // namespace xbase
