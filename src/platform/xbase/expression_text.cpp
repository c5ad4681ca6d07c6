/*
 * Turns a value into expression text that compiles back to that value. Write dispatches on the
 * type and recurses into arrays and hashes, opening one NestingPath step per level so the depth
 * stays bounded; texts go through WriteText and WritePiece, numbers through WriteNumber, and a
 * value with no literal form raises kArgument with sub-code 1099.
 */
#include "platform/xbase/expression_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/value_walk.h"

namespace xbase {
namespace {

constexpr int kMaxDepth = 64;

// One piece of text, delimited by a character it does not contain.
bool WritePiece(std::string_view piece, std::string& out) {
  // Tried in this order: "" unless the text holds ", then '' unless it holds ', then [] unless it
  // holds ]. Only the closing character is checked, so a text with [ but no ] fits inside [].
  // Example: He said "hi" becomes 'He said "hi"'.
  const char* kDelimiters[] = {"\"\"", "''", "[]"};
  for (const char* pair : kDelimiters) {
    if (piece.find(pair[1]) == std::string_view::npos) {
      out += pair[0];
      out.append(piece);
      out += pair[1];
      return true;
    }
  }
  return false;
}

void WriteText(std::string_view text, std::string& out) {
  if (WritePiece(text, out)) return;
  // Holds ", ' and ]: cut before each character that closes the current piece's delimiter.
  bool first = true;
  while (!text.empty()) {
    size_t length = 0;
    bool has_double = false, has_single = false, has_bracket = false;
    while (length < text.size()) {
      const char c = text[length];
      const bool next_double = has_double || c == '"', next_single = has_single || c == '\'';
      const bool next_bracket = has_bracket || c == ']';
      if (next_double && next_single && next_bracket) break;
      has_double = next_double;
      has_single = next_single;
      has_bracket = next_bracket;
      ++length;
    }
    if (!first) out += " + ";
    WritePiece(text.substr(0, length), out);
    text.remove_prefix(length);
    first = false;
  }
}

void WriteNumber(const Value& value, std::string& out) {
  const double number = value.number();
  if (!std::isfinite(number)) Raise(ErrorCode::kArgument, "Argument error", "expression text", {value}, 1099);
  char buffer[400];
  // The value's own decimals come first, so 12.5 with 2 decimals is written 12.50.
  std::snprintf(buffer, sizeof buffer, "%.*f", value.decimals(), number);
  // Example: 0.1 held with 0 decimals prints "0", which reads back as 0, so the loop widens the
  // decimals until the text reads back as 0.1.
  if (std::strtod(buffer, nullptr) != number) {
    // The decimals shown do not hold the whole value: write the digits that do.
    for (int decimals = value.decimals() + 1; decimals <= 340; ++decimals) {
      std::snprintf(buffer, sizeof buffer, "%.*f", decimals, number);
      if (std::strtod(buffer, nullptr) == number) break;
    }
  }
  std::string_view digits(buffer);
  if (digits[0] == '-') {
    out += "-";
    digits.remove_prefix(1);
  }
  out.append(digits);
}

void Write(const Value& value, std::string& out, NestingPath& path) {
  // The step lives for this call, so each level of recursion counts one level of nesting on the
  // path.
  const NestingPath::Step step(path, value);
  switch (value.type()) {
    case Type::kNil: out += "NIL"; return;
    case Type::kText: WriteText(value.text(), out); return;
    case Type::kNumber: WriteNumber(value, out); return;
    case Type::kLogical: out += value.logical() ? ".T." : ".F."; return;
    case Type::kDate:
      out += value.date().empty() ? std::string("StoD(\"\")") : "StoD(\"" + DateToKey(value.date()) + "\")";
      return;
    case Type::kTimestamp:
      out += value.timestamp().empty() ? std::string("HB_StoT(\"\")")
                                       : "HB_StoT(\"" + TimestampToKey(value.timestamp()) + "\")";
      return;
    case Type::kArray: {
      out += "{";
      const Array& array = value.array();
      for (size_t i = 0; i < array.size(); ++i) {
        if (i > 0) out += ", ";
        Write(array[i], out, path);
      }
      out += "}";
      return;
    }
    case Type::kHash: {
      out += "HB_Hash(";
      bool first = true;
      // Keys are written as text literals, each followed by its value: HB_Hash("k", v, ...).
      for (const auto& [key, element] : value.hash().entries()) {
        if (!first) out += ", ";
        WriteText(key, out);
        out += ", ";
        Write(element, out, path);
        first = false;
      }
      out += ")";
      return;
    }
    case Type::kBlock:
      // A block with source text is written as that text; a block without any falls through to the
      // error below, as an object does.
      if (!value.block().source().empty()) {
        out.append(value.block().source());
        return;
      }
      break;
    case Type::kObject:
      break;
  }
  Raise(ErrorCode::kArgument, "Argument error", "expression text", {value}, 1099);
}

}  // namespace

std::string ToExpressionText(const Value& value) {
  std::string out;
  // Nesting is limited to 64 levels.
  NestingPath path("expression text", kMaxDepth);
  Write(value, out, path);
  return out;
}

}  // namespace xbase
