#include "helpers/vtoolsarray.h"

#include <mutex>
#include <optional>
#include <vector>

#include "helpers/vfiledebuger.h"
#include "helpers/vtoolsarray_lists.h"
#include "platform/xbase/collation.h"
#include "platform/xbase/convert.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/value_walk.h"

namespace {

using xbase::Array;
using xbase::Value;

Value CompiledBlock(std::string_view text, const xbase::Registry* registry) {
  xbase::CompileOptions options;
  options.registry = registry != nullptr ? registry : &xbase::SafeRegistry();
  const xbase::Expression expression = xbase::Expression::Compile(text, options);
  return Value::FromBlock(xbase::MakeNativeBlock([expression](std::span<const Value>) { return expression.Evaluate(); }));
}

// <0, 0, >0; nothing when the two cannot be compared.
std::optional<int> Compare(const Value& a, const Value& b) {
  if (a.type() != b.type()) return std::nullopt;
  switch (a.type()) {
    case xbase::Type::kNumber:
      return a.number() < b.number() ? -1 : a.number() > b.number() ? 1 : 0;
    case xbase::Type::kText:
      return xbase::CollateCompare(a.text(), b.text());
    case xbase::Type::kDate:
      return a.date() < b.date() ? -1 : a.date() > b.date() ? 1 : 0;
    case xbase::Type::kTimestamp:
      return a.timestamp() < b.timestamp() ? -1 : a.timestamp() > b.timestamp() ? 1 : 0;
    case xbase::Type::kLogical:
      return int(a.logical()) - int(b.logical());
    default:
      return std::nullopt;
  }
}

std::mutex stack_mutex;
std::vector<Value>& Stack() {
  static std::vector<Value> stack;
  return stack;
}

}  // namespace

namespace helpers {

bool ArrayMatch(const Value& element, const Value& wanted) {
  if (wanted.is_text()) return element.is_text() && element.text().starts_with(wanted.text());
  return element.Identical(wanted);
}

bool IsEmptyValue(const Value& value) {
  switch (value.type()) {
    case xbase::Type::kNil:
      return true;
    case xbase::Type::kText:
      return value.text().find_first_not_of(" \t\r\n") == std::string::npos;
    case xbase::Type::kNumber:
      return value.number() == 0;
    case xbase::Type::kDate:
      return value.date().empty();
    case xbase::Type::kTimestamp:
      return value.timestamp().empty();
    case xbase::Type::kLogical:
      return !value.logical();
    case xbase::Type::kArray:
      return value.array().empty();
    case xbase::Type::kHash:
      return value.hash().size() == 0;
    default:
      return false;
  }
}

}  // namespace helpers

Value VLIST2BLOCKARRAY(std::string_view cList, std::string_view cDelimiter, const xbase::Registry* registry) {
  Value blocks = Value::NewArray();
  for (const std::string& piece : VLIST2ARRAY(cList, cDelimiter)) {
    blocks.array().push_back(CompiledBlock(piece, registry));
  }
  return blocks;
}

Value VARRAY2BLOCKARRAY(const Array& aList, std::string_view cLeft, const xbase::Registry* registry) {
  Value blocks = Value::NewArray();
  for (const Value& element : aList) {
    if (!element.is_text()) xbase::Raise(xbase::ErrorCode::kArgument, "Argument error", "VARRAY2BLOCKARRAY", {element});
    blocks.array().push_back(CompiledBlock(std::string(cLeft) + element.text(), registry));
  }
  return blocks;
}

namespace {

void WriteList(const Array& aList, std::string_view cSep, xbase::NestingPath& path, std::string& out) {
  const xbase::NestingPath::Step step(path, aList);
  for (size_t i = 0; i < aList.size(); ++i) {
    const Value& element = aList[i];
    if (element.is_array()) {
      WriteList(element.array(), cSep, path, out);
      out += "\r\n";
      continue;
    }
    try {
      out += xbase::TextForm(element);
    } catch (const xbase::Error&) {
      // A hash, block or object has no text form: the whole array is written as the debug
      // output writes it.
      Value whole = Value::NewArray();
      whole.array() = aList;
      out += DebugText(std::span<const Value>(&whole, 1));
    }
    if (i + 1 < aList.size()) out += cSep;
  }
}

}  // namespace

std::string VARRAY2LIST(const Array& aList, std::string_view cSep) {
  xbase::NestingPath path("VARRAY2LIST");
  std::string out;
  WriteList(aList, cSep, path, out);
  return out;
}

int64_t VAAPPEND(Array& aArray, const Value& xData) {
  if (helpers::IsEmptyValue(xData)) return 0;
  for (size_t i = 0; i < aArray.size(); ++i) {
    if (helpers::ArrayMatch(aArray[i], xData)) return int64_t(i) + 1;
  }
  xbase::RefuseSelfHolding(aArray, xData, "VAAPPEND");
  aArray.push_back(xData);
  return int64_t(aArray.size());
}

Value VARRAYUNIQUE(const Array& aElements) {
  Value unique = Value::NewArray();
  for (const Value& element : aElements) {
    if (element.is_array()) {
      if (!element.array().empty()) VAAPPEND(unique.array(), element.array().front());
    } else {
      VAAPPEND(unique.array(), element);
    }
  }
  return unique;
}

Array VAINSERT(const Array& aArray, const Value& xElement, int64_t nPos) {
  Array result = aArray;
  if (result.empty()) {
    result.push_back(xElement);
    return result;
  }
  if (nPos < 1) nPos = 1;
  if (nPos > int64_t(result.size())) return result;
  result.insert(result.begin() + (nPos - 1), xElement);
  return result;
}

void VAASSIGN(Array& aArray, int64_t nPos, const Value& aData) {
  if (nPos >= 1 && nPos <= int64_t(aArray.size())) {
    aArray[size_t(nPos - 1)] = xbase::DeepCopy(aData);
  } else if (nPos == int64_t(aArray.size()) + 1) {
    aArray.push_back(xbase::DeepCopy(aData));
  }
}

Value VAGET(const Array& aArray, const Value& xData) {
  if (xData.is_nil()) return {};
  for (const Value& element : aArray) {
    if (helpers::ArrayMatch(element, xData)) return element;
  }
  return {};
}

void VADELETE(Array& aArray, const Value& xData) {
  for (size_t i = 0; i < aArray.size(); ++i) {
    if (helpers::ArrayMatch(aArray[i], xData)) {
      aArray.erase(aArray.begin() + int64_t(i));
      return;
    }
  }
}

void VADEL(Array& aArray, int64_t n) {
  if (n >= 1 && n <= int64_t(aArray.size())) aArray.erase(aArray.begin() + (n - 1));
}

Value VAMAX(const Array& aArray) {
  if (aArray.empty()) return Value::Integer(0);
  Value largest = aArray.front();
  for (size_t i = 1; i < aArray.size(); ++i) {
    const std::optional<int> order = Compare(aArray[i], largest);
    if (!order) break;
    if (*order > 0) largest = aArray[i];
  }
  return largest;
}

int64_t VACOUNT(const Array& aArray, const Value& xData, int64_t nPos) {
  int64_t count = 0;
  for (size_t i = size_t(std::max<int64_t>(nPos, 1) - 1); i < aArray.size(); ++i) {
    if (aArray[i].Identical(xData)) ++count;
  }
  return count;
}

Value VSTACK(int nAction, const Value& xData) {
  std::lock_guard lock(stack_mutex);
  std::vector<Value>& stack = Stack();
  switch (nAction) {
    case 1:
      stack.push_back(xData);
      return {};
    case 2: {
      if (stack.empty()) return {};
      Value top = std::move(stack.back());
      stack.pop_back();
      return top;
    }
    case 3:
      stack.clear();
      return {};
    case 4:
      return Value::Logical(stack.empty());
    default:
      return Value::Text("");
  }
}
