#include "platform/xbase/operators.h"

#include <algorithm>
#include <cmath>

#include "platform/xbase/collation.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/numbers.h"

namespace xbase {
namespace {

struct OperatorInfo {
  Op op;
  std::string_view name;
  int sub_code;
};

constexpr OperatorInfo kOperators[] = {
    {Op::kAdd, "+", 1081},        {Op::kSubtract, "-", 1082},  {Op::kMultiply, "*", 1083},
    {Op::kDivide, "/", 1084},     {Op::kModulo, "%", 1085},    {Op::kPower, "^", 1088},
    {Op::kNegate, "-", 1080},     {Op::kNot, ".NOT.", 1077},   {Op::kEqual, "=", 1071},
    {Op::kExactEqual, "==", 1070}, {Op::kNotEqual, "<>", 1072}, {Op::kLess, "<", 1073},
    {Op::kLessEqual, "<=", 1074}, {Op::kGreater, ">", 1075},   {Op::kGreaterEqual, ">=", 1076},
    {Op::kContains, "$", 1109},
};

const OperatorInfo& InfoOf(Op op) {
  for (const OperatorInfo& info : kOperators) {
    if (info.op == op) return info;
  }
  return kOperators[0];
}

[[noreturn]] void Mismatch(Op op, const Value& left, const Value& right) {
  const OperatorInfo& info = InfoOf(op);
  Raise(ErrorCode::kArgument, "Argument error", info.name, {left, right}, info.sub_code);
}

std::string_view RightTrimmed(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool TextEquals(std::string_view left, std::string_view right, bool exact) {
  if (exact) return RightTrimmed(left) == RightTrimmed(right);
  return left.size() >= right.size() && left.substr(0, right.size()) == right;
}

int TextCompare(std::string_view left, std::string_view right, bool exact) {
  if (exact) return CollateCompare(RightTrimmed(left), RightTrimmed(right));
  if (left.size() > right.size()) left = left.substr(0, right.size());
  return CollateCompare(left, right);
}

// <0, 0, >0 for two values of one ordered type; raises otherwise.
int Compare(Op op, const Value& left, const Value& right, bool exact) {
  if (left.type() != right.type()) Mismatch(op, left, right);
  switch (left.type()) {
    case Type::kText: return TextCompare(left.text(), right.text(), exact);
    case Type::kNumber: return left.number() < right.number() ? -1 : left.number() > right.number() ? 1 : 0;
    case Type::kDate: return left.date().julian - right.date().julian;
    case Type::kLogical: return int(left.logical()) - int(right.logical());
    case Type::kTimestamp:
      return left.timestamp() < right.timestamp() ? -1 : left.timestamp() > right.timestamp() ? 1 : 0;
    default: Mismatch(op, left, right);
  }
}

bool Equals(Op op, const Value& left, const Value& right, bool exact) {
  if (left.is_nil() || right.is_nil()) return left.is_nil() && right.is_nil();
  if (left.type() != right.type()) Mismatch(op, left, right);
  if (left.is_text()) return op == Op::kExactEqual ? left.text() == right.text() : TextEquals(left.text(), right.text(), exact);
  return left.Identical(right);
}

double Checked(Op op, double result, const Value& left, const Value& right) {
  if (!std::isfinite(result)) {
    const OperatorInfo& info = InfoOf(op);
    Raise(ErrorCode::kNumericError, "Numeric error", info.name, {left, right}, info.sub_code);
  }
  return result;
}

// A date moved by a number of days; raises when the result leaves the years 1 to 9999.
Date MoveDate(Op op, Date date, double days, const Value& left, const Value& right) {
  if (date.empty()) return date;
  const double moved = double(date.julian) + std::trunc(days);
  if (!(moved >= kFirstJulianDay && moved <= kLastJulianDay)) {
    const OperatorInfo& info = InfoOf(op);
    Raise(ErrorCode::kNumericOverflow, "Numeric overflow", info.name, {left, right}, info.sub_code);
  }
  return Date{static_cast<int32_t>(moved)};
}

Timestamp MoveTimestamp(Op op, Timestamp timestamp, double days, const Value& left, const Value& right) {
  const double moved = double(timestamp.millis) + days * double(kMillisPerDay);
  if (!(moved >= double(kFirstJulianDay) * kMillisPerDay && moved <= double(kLastJulianDay + 1) * kMillisPerDay)) {
    const OperatorInfo& info = InfoOf(op);
    Raise(ErrorCode::kNumericOverflow, "Numeric overflow", info.name, {left, right}, info.sub_code);
  }
  return Timestamp{static_cast<int64_t>(std::llround(moved))};
}

bool ZeroDivisor(Op op, Value& left, const Value& right) {
  if (right.number() != 0) return false;
  if (!ZeroDivisionGivesZero()) {
    const OperatorInfo& info = InfoOf(op);
    Raise(ErrorCode::kZeroDivision, "Zero divisor", info.name, {left, right}, op == Op::kDivide ? 1340 : 1341);
  }
  left.SetNumber(0, op == Op::kDivide ? kSetDecimals : 0);
  return true;
}

void TextJoinFits(Op op, const Value& left, const Value& right) {
  if (double(left.text().size()) + double(right.text().size()) > kMaxTextLength) {
    Raise(ErrorCode::kStringOverflow, "String overflow", InfoOf(op).name, {}, 1234);
  }
}

void Add(Value& left, const Value& right) {
  if (left.is_number() && right.is_number()) {
    left.SetNumber(Checked(Op::kAdd, left.number() + right.number(), left, right), std::max(left.decimals(), right.decimals()));
  } else if (left.is_text() && right.is_text()) {
    TextJoinFits(Op::kAdd, left, right);
    left.text_buffer().append(right.text());
  } else if (left.is_date() && right.is_number()) {
    left.SetDate(MoveDate(Op::kAdd, left.date(), right.number(), left, right));
  } else if (left.is_number() && right.is_date()) {
    left.SetDate(MoveDate(Op::kAdd, right.date(), left.number(), left, right));
  } else if (left.is_timestamp() && right.is_number()) {
    left.SetTimestamp(MoveTimestamp(Op::kAdd, left.timestamp(), right.number(), left, right));
  } else {
    Mismatch(Op::kAdd, left, right);
  }
}

void Subtract(Value& left, const Value& right) {
  if (left.is_number() && right.is_number()) {
    left.SetNumber(Checked(Op::kSubtract, left.number() - right.number(), left, right),
                   std::max(left.decimals(), right.decimals()));
  } else if (left.is_text() && right.is_text()) {
    TextJoinFits(Op::kSubtract, left, right);
    std::string& text = left.text_buffer();
    const size_t kept = RightTrimmed(text).size();
    const size_t blanks = text.size() - kept;
    text.resize(kept);
    text.append(right.text());
    text.append(blanks, ' ');
  } else if (left.is_date() && right.is_number()) {
    left.SetDate(MoveDate(Op::kSubtract, left.date(), -right.number(), left, right));
  } else if (left.is_date() && right.is_date()) {
    left.SetNumber(double(left.date().julian) - double(right.date().julian));
  } else if (left.is_timestamp() && right.is_timestamp()) {
    left.SetNumber(double(left.timestamp().millis - right.timestamp().millis) / kMillisPerDay, kSetDecimals);
  } else if (left.is_timestamp() && right.is_number()) {
    left.SetTimestamp(MoveTimestamp(Op::kSubtract, left.timestamp(), -right.number(), left, right));
  } else {
    Mismatch(Op::kSubtract, left, right);
  }
}

void Arithmetic(Op op, Value& left, const Value& right) {
  if (!left.is_number() || !right.is_number()) Mismatch(op, left, right);
  const double x = left.number(), y = right.number();
  switch (op) {
    case Op::kMultiply:
      left.SetNumber(Checked(op, x * y, left, right), std::min(left.decimals() + right.decimals(), 15));
      break;
    case Op::kDivide:
      if (!ZeroDivisor(op, left, right)) left.SetNumber(Checked(op, x / y, left, right), kSetDecimals);
      break;
    case Op::kModulo:
      if (!ZeroDivisor(op, left, right)) {
        left.SetNumber(Checked(op, std::fmod(x, y), left, right), std::max(left.decimals(), right.decimals()));
      }
      break;
    default:
      left.SetNumber(Checked(op, std::pow(x, y), left, right), kSetDecimals);
      break;
  }
}

}  // namespace

void ApplyBinary(Op op, Value& left, const Value& right, bool exact) {
  switch (op) {
    case Op::kAdd: Add(left, right); return;
    case Op::kSubtract: Subtract(left, right); return;
    case Op::kMultiply: case Op::kDivide: case Op::kModulo: case Op::kPower:
      Arithmetic(op, left, right);
      return;
    case Op::kEqual: case Op::kExactEqual:
      left.SetLogical(Equals(op, left, right, exact));
      return;
    case Op::kNotEqual:
      left.SetLogical(!Equals(op, left, right, exact));
      return;
    case Op::kLess: left.SetLogical(Compare(op, left, right, exact) < 0); return;
    case Op::kLessEqual: left.SetLogical(Compare(op, left, right, exact) <= 0); return;
    case Op::kGreater: left.SetLogical(Compare(op, left, right, exact) > 0); return;
    case Op::kGreaterEqual: left.SetLogical(Compare(op, left, right, exact) >= 0); return;
    case Op::kContains:
      if (left.is_text() && right.is_text()) {
        left.SetLogical(!left.text().empty() && right.text().find(left.text()) != std::string::npos);
      } else if (left.is_text() && right.is_hash()) {
        left.SetLogical(right.hash().Find(left.text()) != nullptr);
      } else {
        Mismatch(op, left, right);
      }
      return;
    default:
      Mismatch(op, left, right);
  }
}

void ApplyUnary(Op op, Value& operand) {
  const OperatorInfo& info = InfoOf(op);
  if (op == Op::kNegate && operand.is_number()) {
    operand.SetNumber(operand.number() == 0 ? 0.0 : -operand.number(), operand.decimals(), operand.width());
  } else if (op == Op::kNot && operand.is_logical()) {
    operand.SetLogical(!operand.logical());
  } else {
    Raise(ErrorCode::kArgument, "Argument error", info.name, {operand}, info.sub_code);
  }
}

std::string_view OperatorName(Op op) { return InfoOf(op).name; }

bool IsFoldable(Op op) {
  return op != Op::kEqual && op != Op::kNotEqual && op != Op::kDivide && op != Op::kModulo && op != Op::kLess &&
         op != Op::kLessEqual && op != Op::kGreater && op != Op::kGreaterEqual;
}

}  // namespace xbase
