/*
 * Registers the array functions of the standard library: creating, growing, filling, scanning,
 * sorting, evaluating, inserting and deleting. Two helpers shape the numeric arguments: Size
 * truncates and bounds a length, and Range turns 1-based start and count arguments into a clamped
 * 0-based half-open range. Of the functions that call a code block, AScan works on a copy of the
 * array, ASort sorts a separate part and writes it back, and AEval rechecks the size on each pass,
 * so a block that changes the array cannot push them out of range. Functions that change an array
 * in place answer the array argument, except AAdd, which answers the added value.
 */
#include <algorithm>
#include <cmath>

#include "platform/xbase/collation.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/operators.h"
#include "platform/xbase/standard_functions.h"
#include "platform/xbase/value_walk.h"

namespace xbase {
namespace {

// Arrays larger than this are refused (kLimit) rather than exhausting memory.
constexpr double kMaxArrayLength = 4.0 * 1024 * 1024;

size_t Size(Call& call, size_t index) {
  // Truncated toward zero: 3.9 gives 3; -2 or more than 4 Mi elements raise kLimit with sub-code
  // 1131.
  const double size = std::trunc(call.Number(index));
  if (size < 0 || size > kMaxArrayLength) Raise(ErrorCode::kLimit, "Array too large", UpperName(call.name()), {}, 1131);
  return size_t(size);
}

// The 0-based range [first, end) of an array chosen by 1-based start and count arguments.
void Range(Call& call, size_t size, size_t start_index, size_t& first, size_t& end) {
  // Example with 5 elements: start 2, count 10 gives first 1, last 11, end 5, that is elements 2
  // to 5. A start below 1 begins at the first element, a start past the end gives an empty range,
  // a missing count runs to the end, and a negative count gives an empty range.
  const double start = std::trunc(call.NumberOr(start_index, 1));
  const double count = call.NumberOr(start_index + 1, double(size));
  first = start < 1 ? 0 : size_t(std::min(start - 1, double(size)));
  const double last = double(first) + std::max(0.0, std::trunc(count));
  end = size_t(std::min(last, double(size)));
}

Value NewArray(Call& call, size_t dimension) {
  const size_t size = Size(call, dimension);
  Value array = Value::NewArray(size);
  // Each further non-NIL argument adds a dimension, with a separate subarray for every element:
  // Array(2, 3) gives two arrays of three elements each. A NIL argument stops the nesting there.
  if (dimension + 1 < call.count() && !call.arg(dimension + 1).is_nil()) {
    for (Value& element : array.array()) element = NewArray(call, dimension + 1);
  }
  return array;
}

// The default order of ASort: values of one type by value (texts by the collation); values of
// different types by type.
bool DefaultLess(const Value& left, const Value& right) {
  // Values of different types order by the Type enumeration, so a sorted mixed array groups its
  // values by type.
  if (left.type() != right.type()) return left.type() < right.type();
  if (left.is_text()) return CollateCompare(left.text(), right.text()) < 0;
  if (left.is_number() || left.is_date() || left.is_logical() || left.is_timestamp()) {
    Value less = left;
    // ApplyBinary leaves its result in its first operand, so it works on a copy of left.
    ApplyBinary(Op::kLess, less, right, true);
    return less.logical();
  }
  // Arrays, hashes, blocks, objects and NIL never compare less, and the merge keeps equal elements
  // in their order.
  return false;
}

// A merge sort: a block that orders inconsistently yields some order, never a fault.
template <class Less>
void MergeSort(Array& array, size_t first, size_t end, Less less) {
  // Bottom-up merge: runs of width 1, 2, 4 and so on are merged into the buffer and moved back.
  // Indexes depend only on the widths, never on what less answers, so an inconsistent block
  // changes the order but stays in range.
  std::vector<Value> buffer(end - first);
  for (size_t width = 1; width < end - first; width *= 2) {
    for (size_t low = first; low < end; low += 2 * width) {
      const size_t middle = std::min(low + width, end), high = std::min(low + 2 * width, end);
      size_t i = low, j = middle, k = 0;
      while (i < middle && j < high) buffer[k++] = less(array[j], array[i]) ? array[j++] : array[i++];
      while (i < middle) buffer[k++] = array[i++];
      while (j < high) buffer[k++] = array[j++];
      for (size_t n = 0; n < k; ++n) array[low + n] = std::move(buffer[n]);
    }
  }
}

// Only a logical true counts; any other block result is false.
bool IsTrueResult(const Value& value) { return value.is_logical() && value.logical(); }

}  // namespace

void AddArrayFunctions(StandardFunctions& f) {
  f.Add("Array", kVariadic, [](Call& c) {
    // Array() with no dimension is an argument error.
    if (c.count() == 0) c.ArgumentError();
    c.result() = NewArray(c, 0);
  });
  f.Add("AAdd", 2, [](Call& c) {
    Array& array = c.ArrayArg(0);
    // Checked before the push, so a raise leaves the array unchanged.
    RefuseSelfHolding(c.arg(0), c.arg(1), "AADD");
    array.push_back(c.arg(1));
    c.result() = c.arg(1);
  });
  f.Add("ASize", 2, [](Call& c) {
    // Growing adds default Values at the end; shrinking drops elements from the end.
    c.ArrayArg(0).resize(Size(c, 1));
    c.result() = c.arg(0);
  });
  f.Add("AClone", 1, [](Call& c) { c.result() = c.arg(0).is_array() ? DeepCopy(c.arg(0)) : Value(); });
  f.Add("ATail", 1, [](Call& c) {
    const Array& array = c.ArrayArg(0);
    c.result() = array.empty() ? Value() : array.back();
  });
  f.Add("AFill", 4, [](Call& c) {
    Array& array = c.ArrayArg(0);
    size_t first, end;
    Range(c, array.size(), 2, first, end);
    // Checked only when something will be written.
    if (first < end) RefuseSelfHolding(c.arg(0), c.arg(1), "AFILL");
    for (size_t i = first; i < end; ++i) array[i] = c.arg(1);
    c.result() = c.arg(0);
  });
  f.Add("AScan", 4, [](Call& c) {
    const Array array = c.ArrayArg(0);  // a copy: the block may change the array
    const Value& target = c.arg(1);
    size_t first, end;
    Range(c, array.size(), 2, first, end);
    for (size_t i = first; i < end; ++i) {
      bool found;
      // A block target gets the element and its 1-based index; a plain target matches only
      // elements of its type, compared with kEqual under the context's SET EXACT, or inexact
      // without a context.
      if (target.is_block()) {
        const Value arguments[] = {array[i], Value::Integer(int64_t(i + 1))};
        found = IsTrueResult(target.block().Call(arguments));
      } else if (array[i].type() != target.type()) {
        found = false;
      } else {
        Value equal = array[i];
        ApplyBinary(Op::kEqual, equal, target, c.context() ? c.context()->exact : false);
        found = equal.logical();
      }
      // Answers the 1-based position of the first match, or 0 when nothing matches.
      if (found) return c.result().SetNumber(double(i + 1));
    }
    c.result().SetNumber(0);
  });
  f.Add("ASort", 4, [](Call& c) {
    Array& array = c.ArrayArg(0);
    size_t first, end;
    // ASort's arguments are the array, start, count and an optional block, so the range starts at
    // argument 1 and the block is argument 3.
    Range(c, array.size(), 1, first, end);
    const Value order = c.arg(3);
    // Sorted apart: the block may even resize the array while it runs.
    Array part(array.begin() + std::ptrdiff_t(first), array.begin() + std::ptrdiff_t(end));
    if (order.is_block()) {
      // The block gets (left, right) and answers whether left goes before right.
      MergeSort(part, 0, part.size(), [&](const Value& left, const Value& right) {
        const Value arguments[] = {left, right};
        return IsTrueResult(order.block().Call(arguments));
      });
    } else {
      MergeSort(part, 0, part.size(), DefaultLess);
    }
    // Written back only where the array still has room, since the block may have shrunk it.
    for (size_t i = 0; i < part.size() && first + i < array.size(); ++i) array[first + i] = std::move(part[i]);
    c.result() = c.arg(0);
  });
  f.Add("AEval", 4, [](Call& c) {
    const Value array = c.arg(0);
    if (!array.is_array() || !c.arg(1).is_block()) c.ArgumentError();
    size_t first, end;
    Range(c, array.array().size(), 2, first, end);
    // The size is rechecked on each pass, since the block may shrink the array.
    for (size_t i = first; i < end && i < array.array().size(); ++i) {
      const Value arguments[] = {array.array()[i], Value::Integer(int64_t(i + 1))};
      c.arg(1).block().Call(arguments);
    }
    c.result() = array;
  });
  f.Add("AIns", 2, [](Call& c) {
    Array& array = c.ArrayArg(0);
    const double position = std::trunc(c.Number(1));
    // Positions outside 1 to the size do nothing. The length stays: a default Value goes in and
    // the last element drops off, so {1, 2, 3} at 2 gives {1, NIL, 2}.
    if (position >= 1 && position <= double(array.size())) {
      array.insert(array.begin() + std::ptrdiff_t(position - 1), Value());
      array.pop_back();
    }
    c.result() = c.arg(0);
  });
  f.Add("ADel", 2, [](Call& c) {
    Array& array = c.ArrayArg(0);
    const double position = std::trunc(c.Number(1));
    // The length stays: {1, 2, 3} at 2 gives {1, 3} and a default Value at the end.
    if (position >= 1 && position <= double(array.size())) {
      array.erase(array.begin() + std::ptrdiff_t(position - 1));
      array.emplace_back();
    }
    c.result() = c.arg(0);
  });
}

}  // namespace xbase
