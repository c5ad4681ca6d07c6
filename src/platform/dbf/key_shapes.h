#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/table_header.h"
#include "platform/xbase/ast.h"

namespace dbf::shapes {

// The common shapes of expressions over a record, compiled into direct reads of the record
// buffer (key_extractor.h lists them). A shape gives byte for byte what the evaluator gives for
// the same text, or declines the record (false) and leaves it to the evaluator.

enum class Kind { kText, kNumber, kDate, kLogical };

// What a scalar shape gives: the parts of a value the key encodings read.
struct Scalar {
  double number = 0;
  int32_t julian = 0;  // 0 the empty date
  bool logical = false;
};

// A stretch of a text shape's result that is a copy: of a field's bytes as they lie, of a date
// field's stored YYYYMMDD (when they name a day that exists), or of a constant text.
struct TextPiece {
  enum class From { kField, kDateDigits, kConstant };
  From from = From::kField;
  uint32_t offset = 0;  // in the record (kField, kDateDigits)
  uint32_t length = 0;
  std::string constant;  // kConstant
};

// Whether eight bytes are the YYYYMMDD of a day that exists.
bool IsDayDigits(const char* bytes);

// One node of a compiled shape. Text shapes append their text; the others fill a Scalar. Every
// answer of false hands the record to the evaluator.
class Shape {
 public:
  explicit Shape(Kind kind) : kind_(kind) {}
  virtual ~Shape() = default;
  Kind kind() const { return kind_; }
  virtual bool Append(std::string_view /*record*/, std::string& /*text*/) const { return false; }
  virtual bool Read(std::string_view /*record*/, Scalar& /*value*/) const { return false; }
  // Appends the pieces whose copies, end to end, are what Append gives for any record that holds
  // every piece's bytes and whose date pieces name days; false when the shape is not only copies.
  virtual bool Pieces(std::vector<TextPiece>& /*pieces*/) const { return false; }

 private:
  Kind kind_;
};

using ShapePtr = std::unique_ptr<Shape>;

// The shape of `node` over these fields (named as the evaluator binds them: by name, FIELD->name
// or alias->name with `alias`), or null when it is not one of the compiled forms.
ShapePtr CompileShape(const xbase::Node& node, const std::vector<Field>& fields, std::string_view alias);

// Deleted() (false when negated: !Deleted()), or nullopt for anything else.
std::optional<bool> DeletedTest(const xbase::Node& node);

// A text written in the expression: a string, or strings joined with +.
std::optional<std::string> ConstantText(const xbase::Node& node);

// Whether the call `node` calls the same function the evaluator calls for `name` (abbreviations
// included).
bool CallsFunction(const xbase::Node& node, std::string_view name);

// The parsed text, or null when it does not parse.
xbase::NodePtr ParseExpressionOrNull(std::string_view text);

}  // namespace dbf::shapes
