/*
 * Converts the arguments of a dataset method called by name into C++ values, and wraps C++ results
 * back into script values. Each reader takes the argument span, an index and the method's name.
 * Arg answers a shared nil for an index past the end, so a missing argument and an explicit nil
 * both fall back to the default. A value of the wrong type goes through Wrong, which raises and
 * never returns, so a reader hands back only values of the right type.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/xbase/error.h"
#include "platform/xbase/value.h"
#include "screen/data/tdataset.h"

// Readers for the arguments of the datasets' methods called by name. A missing or nil argument
// takes the default; one of another type raises an argument error naming the method.
namespace dataset_args {

using Args = std::span<const xbase::Value>;

inline const xbase::Value& Arg(Args args, size_t index) {
  // A function-local static, so the reference handed back for a missing index stays valid after
  // the call returns.
  static const xbase::Value nil{};
  return index < args.size() ? args[index] : nil;
}

// Declared noreturn, so readers can call it on a bad value and need no return after it.
[[noreturn]] inline void Wrong(std::string_view method) {
  xbase::Raise(xbase::ErrorCode::kArgument, "Argument error", method);
}

inline std::optional<bool> OptBool(Args args, size_t index, std::string_view method) {
  const xbase::Value& value = Arg(args, index);
  if (value.is_nil()) return std::nullopt;
  if (!value.is_logical()) Wrong(method);
  return value.logical();
}

inline bool Bool(Args args, size_t index, bool fallback, std::string_view method) {
  return OptBool(args, index, method).value_or(fallback);
}

inline std::optional<double> OptNumber(Args args, size_t index, std::string_view method) {
  const xbase::Value& value = Arg(args, index);
  if (value.is_nil()) return std::nullopt;
  if (!value.is_number()) Wrong(method);
  return value.number();
}

inline int64_t Integer(Args args, size_t index, int64_t fallback, std::string_view method) {
  const std::optional<double> number = OptNumber(args, index, method);
  if (!number) return fallback;
  // Both bounds are exclusive and NaN fails both comparisons, so NaN and anything at or beyond
  // ±4e9 raise instead of overflowing. A fraction is cut toward zero: 2.9 gives 2 and -2.9 gives
  // -2.
  if (!(*number > -4e9 && *number < 4e9)) Wrong(method);
  return int64_t(*number);
}

inline std::optional<std::string> OptText(Args args, size_t index, std::string_view method) {
  const xbase::Value& value = Arg(args, index);
  if (value.is_nil()) return std::nullopt;
  if (!value.is_text()) Wrong(method);
  return value.text();
}

inline std::string Text(Args args, size_t index, std::string_view fallback, std::string_view method) {
  return OptText(args, index, method).value_or(std::string(fallback));
}

// A dataset argument (nil: null).
inline TDataSet* DataSetArg(Args args, size_t index, std::string_view method) {
  const xbase::Value& value = Arg(args, index);
  if (value.is_nil()) return nullptr;
  // An object that is not a TDataSet raises, just like a value of another type.
  TDataSet* dataset = value.is_object() ? dynamic_cast<TDataSet*>(&value.object()) : nullptr;
  if (dataset == nullptr) Wrong(method);
  return dataset;
}

// A block as a record test (nil: none). A block that answers anything but true fails it.
inline TDataSet::RecordTest TestArg(Args args, size_t index, std::string_view method) {
  const xbase::Value& value = Arg(args, index);
  if (value.is_nil()) return {};
  if (!value.is_block()) Wrong(method);
  // The lambda captures its own copy of the block reference, so the test keeps it for as long as
  // the test is held.
  xbase::BlockRef block = value.block_ref();
  return [block] {
    const xbase::Value result = block->Call({});
    // A nil or non-logical answer counts as false rather than as an argument error.
    return result.is_logical() && result.logical();
  };
}

inline xbase::Value Logical(bool value) { return xbase::Value::Logical(value); }
inline xbase::Value Number(double value) { return xbase::Value::Number(value); }
inline xbase::Value Text(std::string text) { return xbase::Value::Text(std::move(text)); }

}  // namespace dataset_args
