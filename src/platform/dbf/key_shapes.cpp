#include "platform/dbf/key_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/dbf/field_codec.h"
#include "platform/dbf/work_area.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/names.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/parser.h"
#include "platform/xbase/registry.h"
#include "platform/xbase/text1252.h"

namespace dbf::shapes {
namespace {

using xbase::Node;
using xbase::NodeKind;

class TextField final : public Shape {
 public:
  explicit TextField(const Field& field) : Shape(Kind::kText), field_(field) {}
  bool Append(std::string_view record, std::string& text) const override {
    text.append(FieldBytes(field_, record));
    return true;
  }
  bool Pieces(std::vector<TextPiece>& pieces) const override {
    pieces.push_back({TextPiece::From::kField, field_.offset, field_.length, {}});
    return true;
  }

 private:
  Field field_;
};

// A date field as the evaluator reads it (a field cut short is left to the evaluator to raise).
bool ReadDateField(const Field& field, std::string_view record, CalendarDate& date) {
  return ReadDate(field, record, date).ok();
}

class DateField final : public Shape {
 public:
  explicit DateField(const Field& field) : Shape(Kind::kDate), field_(field) {}
  const Field& field() const { return field_; }
  bool Read(std::string_view record, Scalar& value) const override {
    CalendarDate date;
    if (!ReadDateField(field_, record, date)) return false;
    value.julian = date.empty() ? 0 : xbase::MakeDate(date.year, date.month, date.day).julian;
    return true;
  }

 private:
  Field field_;
};

class NumberField final : public Shape {
 public:
  explicit NumberField(const Field& field) : Shape(Kind::kNumber), field_(field) {}
  const Field& field() const { return field_; }
  bool Read(std::string_view record, Scalar& value) const override {
    return ReadNumber(field_, record, value.number).ok();
  }

 private:
  Field field_;
};

class LogicalField final : public Shape {
 public:
  explicit LogicalField(const Field& field) : Shape(Kind::kLogical), field_(field) {}
  bool Read(std::string_view record, Scalar& value) const override {
    value.logical = ReadLogical(field_, record).value_or(false);
    return true;
  }

 private:
  Field field_;
};

// The stored YYYYMMDD of a date field when it is eight digits naming a day that exists (the
// bytes DtoS() gives for it), or an empty view.
std::string_view StoredDateDigits(const Field& field, std::string_view record) {
  const std::string_view bytes = FieldBytes(field, record);
  if (bytes.size() != 8) return {};
  return IsDayDigits(bytes.data()) ? bytes : std::string_view();
}

// DtoS(): eight digits, or eight blanks for the empty date. A stored day that exists is copied
// as it lies; anything else is read as the evaluator reads it.
class DateText final : public Shape {
 public:
  explicit DateText(const Field& field) : Shape(Kind::kText), field_(field) {}
  bool Append(std::string_view record, std::string& text) const override {
    if (const std::string_view digits = StoredDateDigits(field_, record); !digits.empty()) {
      text.append(digits);
      return true;
    }
    CalendarDate date;
    if (!ReadDateField(field_, record, date)) return false;
    if (date.empty()) {
      text.append(8, ' ');
      return true;
    }
    char digits[8];
    const int parts[] = {date.year / 100, date.year % 100, date.month, date.day};
    for (int i = 0; i < 4; ++i) {
      digits[2 * i] = static_cast<char>('0' + parts[i] / 10);
      digits[2 * i + 1] = static_cast<char>('0' + parts[i] % 10);
    }
    text.append(digits, 8);
    return true;
  }
  bool Pieces(std::vector<TextPiece>& pieces) const override {
    if (field_.length != 8) return false;
    pieces.push_back({TextPiece::From::kDateDigits, field_.offset, 8, {}});
    return true;
  }

 private:
  Field field_;
};

// Str() of a numeric field: with no width, the field's own width and decimals.
class NumberText final : public Shape {
 public:
  NumberText(const Field& field, int width, int decimals)
      : Shape(Kind::kText), field_(field), width_(width), decimals_(decimals) {}
  bool Append(std::string_view record, std::string& text) const override {
    double number = 0;
    if (!ReadNumber(field_, record, number).ok()) return false;
    if (width_ > 0) {
      text.append(xbase::FormatNumber(number, width_, decimals_));
    } else {
      xbase::Value value;
      value.SetNumber(number, int(field_.decimals), int(field_.length));
      text.append(xbase::FormatNumber(value));
    }
    return true;
  }

 private:
  Field field_;
  int width_;  // 0: the field's own
  int decimals_;
};

class UpperText final : public Shape {
 public:
  explicit UpperText(ShapePtr inner) : Shape(Kind::kText), inner_(std::move(inner)) {}
  bool Append(std::string_view record, std::string& text) const override {
    const size_t start = text.size();
    if (!inner_->Append(record, text)) return false;
    for (size_t i = start; i < text.size(); ++i)
      text[i] = static_cast<char>(xbase::UpperByte(static_cast<unsigned char>(text[i])));
    return true;
  }

 private:
  ShapePtr inner_;
};

class LeftText final : public Shape {
 public:
  LeftText(ShapePtr inner, size_t count) : Shape(Kind::kText), inner_(std::move(inner)), count_(count) {}
  bool Append(std::string_view record, std::string& text) const override {
    const size_t start = text.size();
    if (!inner_->Append(record, text)) return false;
    text.resize(start + std::min(count_, text.size() - start));
    return true;
  }

 private:
  ShapePtr inner_;
  size_t count_;
};

class RightText final : public Shape {
 public:
  RightText(ShapePtr inner, size_t count) : Shape(Kind::kText), inner_(std::move(inner)), count_(count) {}
  bool Append(std::string_view record, std::string& text) const override {
    const size_t start = text.size();
    if (!inner_->Append(record, text)) return false;
    const size_t keep = std::min(count_, text.size() - start);
    text.erase(start, text.size() - start - keep);
    return true;
  }

 private:
  ShapePtr inner_;
  size_t count_;
};

// RTrim() and Trim(): the trailing blanks removed.
class RTrimmedText final : public Shape {
 public:
  explicit RTrimmedText(ShapePtr inner) : Shape(Kind::kText), inner_(std::move(inner)) {}
  bool Append(std::string_view record, std::string& text) const override {
    const size_t start = text.size();
    if (!inner_->Append(record, text)) return false;
    size_t end = text.size();
    while (end > start && text[end - 1] == ' ') --end;
    text.resize(end);
    return true;
  }

 private:
  ShapePtr inner_;
};

class TextLiteral final : public Shape {
 public:
  explicit TextLiteral(std::string text) : Shape(Kind::kText), text_(std::move(text)) {}
  bool Append(std::string_view, std::string& text) const override {
    text.append(text_);
    return true;
  }
  bool Pieces(std::vector<TextPiece>& pieces) const override {
    pieces.push_back({TextPiece::From::kConstant, 0, uint32_t(text_.size()), text_});
    return true;
  }

 private:
  std::string text_;
};

class JoinedText final : public Shape {
 public:
  explicit JoinedText(std::vector<ShapePtr> parts) : Shape(Kind::kText), parts_(std::move(parts)) {}
  bool Append(std::string_view record, std::string& text) const override {
    for (const ShapePtr& part : parts_) {
      if (!part->Append(record, text)) return false;
    }
    return true;
  }
  bool Pieces(std::vector<TextPiece>& pieces) const override {
    for (const ShapePtr& part : parts_) {
      if (!part->Pieces(pieces)) return false;
    }
    return true;
  }

 private:
  std::vector<ShapePtr> parts_;
};

// Reads the tree the parser makes and builds the shape, or gives up (null) at the first node
// that is not one of the compiled forms.
class ShapeCompiler {
 public:
  ShapeCompiler(const std::vector<Field>& fields, std::string_view alias) : fields_(fields), alias_(alias) {}

  ShapePtr Compile(const Node& node) {
    switch (node.kind) {
      case NodeKind::kName:
      case NodeKind::kAliasField: return FieldShape(node);
      case NodeKind::kText: return std::make_unique<TextLiteral>(node.text);
      case NodeKind::kCall: return CallShape(node);
      case NodeKind::kBinary: return node.token == xbase::Token::kPlus ? JoinShape(node) : nullptr;
      case NodeKind::kList: return node.children.size() == 1 ? Compile(*node.children[0]) : nullptr;
      default: return nullptr;
    }
  }

  // Deleted() (negated: !Deleted()), or null.
  std::optional<bool> DeletedTest(const Node& node) {
    if (node.kind == NodeKind::kList && node.children.size() == 1) return DeletedTest(*node.children[0]);
    if (node.kind == NodeKind::kUnary && node.token == xbase::Token::kNot) {
      std::optional<bool> inner = DeletedTest(*node.children[0]);
      if (inner) return !*inner;
      return std::nullopt;
    }
    if (node.kind == NodeKind::kCall && node.children.empty() && IsFunction(node, "Deleted")) return true;
    return std::nullopt;
  }

  // The same function the evaluator calls for this name (abbreviations included).
  static bool IsFunction(const Node& node, std::string_view name) {
    const xbase::FunctionEntry* wanted = xbase::SafeRegistry().Find(name);
    return wanted != nullptr && xbase::SafeRegistry().Find(node.text) == wanted;
  }

 private:
  const Field* FindNamedField(const Node& node) const {
    if (node.kind == NodeKind::kAliasField) {
      const std::string alias = xbase::UpperName(node.alias);
      if (alias != "FIELD" && !xbase::NameEqual()(alias_, node.alias)) return nullptr;
    }
    const int index = FindFieldIndex(fields_, node.text);
    return index < 0 ? nullptr : &fields_[size_t(index)];
  }

  ShapePtr FieldShape(const Node& node) const {
    const Field* field = FindNamedField(node);
    if (!field) return nullptr;
    switch (field->type) {
      case FieldType::kCharacter: return std::make_unique<TextField>(*field);
      case FieldType::kDate: return std::make_unique<DateField>(*field);
      case FieldType::kNumeric:
      case FieldType::kFloat: return std::make_unique<NumberField>(*field);
      case FieldType::kLogical: return std::make_unique<LogicalField>(*field);
      default: return nullptr;
    }
  }


  // A whole number written in the text: a number, or Len() of a text written in it.
  static std::optional<double> Literal(const Node& node) {
    if (node.kind == NodeKind::kList && node.children.size() == 1) return Literal(*node.children[0]);
    if (node.kind == NodeKind::kCall && node.children.size() == 1 && IsFunction(node, "Len")) {
      const std::optional<std::string> text = ConstantText(*node.children[0]);
      if (!text) return std::nullopt;
      return double(text->size());
    }
    if (node.kind != NodeKind::kNumber) return std::nullopt;
    return std::trunc(node.number);
  }

  ShapePtr CallShape(const Node& node) {
    const auto& args = node.children;
    if (IsFunction(node, "DtoS") && args.size() == 1) {
      ShapePtr date = Compile(*args[0]);
      if (!date || date->kind() != Kind::kDate) return nullptr;
      return std::make_unique<DateText>(static_cast<const DateField&>(*date).field());
    }
    if (IsFunction(node, "Str") && !args.empty() && args.size() <= 3) {
      ShapePtr number = Compile(*args[0]);
      if (!number || number->kind() != Kind::kNumber) return nullptr;
      const Field& field = static_cast<const NumberField&>(*number).field();
      if (args.size() == 1) return std::make_unique<NumberText>(field, 0, 0);
      const std::optional<double> width = Literal(*args[1]);
      const std::optional<double> decimals = args.size() == 3 ? Literal(*args[2]) : std::optional<double>(0);
      if (!width || !decimals) return nullptr;
      // Out-of-range widths fall back to the number's own, as Str() does.
      if (*width < 1 || *width > 255 || *decimals < 0 || *decimals > 30)
        return std::make_unique<NumberText>(field, 0, 0);
      return std::make_unique<NumberText>(field, int(*width), int(*decimals));
    }
    if (IsFunction(node, "Upper") && args.size() == 1) {
      ShapePtr text = Compile(*args[0]);
      if (!text || text->kind() != Kind::kText) return nullptr;
      return std::make_unique<UpperText>(std::move(text));
    }
    if ((IsFunction(node, "Left") || IsFunction(node, "Right")) && args.size() == 2) {
      ShapePtr text = Compile(*args[0]);
      const std::optional<double> count = Literal(*args[1]);
      if (!text || text->kind() != Kind::kText || !count) return nullptr;
      const size_t kept = *count <= 0 ? 0 : size_t(std::min(*count, 65536.0));
      if (IsFunction(node, "Right")) return std::make_unique<RightText>(std::move(text), kept);
      return std::make_unique<LeftText>(std::move(text), kept);
    }
    if ((IsFunction(node, "RTrim") || IsFunction(node, "Trim")) && args.size() == 1) {
      ShapePtr text = Compile(*args[0]);
      if (!text || text->kind() != Kind::kText) return nullptr;
      return std::make_unique<RTrimmedText>(std::move(text));
    }
    return nullptr;
  }

  ShapePtr JoinShape(const Node& node) {
    std::vector<ShapePtr> parts;
    for (const auto& child : node.children) {
      ShapePtr part = Compile(*child);
      if (!part || part->kind() != Kind::kText) return nullptr;
      parts.push_back(std::move(part));
    }
    return std::make_unique<JoinedText>(std::move(parts));
  }

  const std::vector<Field>& fields_;
  std::string_view alias_;
};

}  // namespace

bool IsDayDigits(const char* bytes) {
  // Eight digits: every byte 0x30 to 0x3F, and none of them past '9' (six more carry out of the
  // low half).
  uint64_t word;
  std::memcpy(&word, bytes, 8);
  constexpr uint64_t kHighHalves = 0xF0F0F0F0F0F0F0F0, kZeros = 0x3030303030303030, kSixes = 0x0606060606060606;
  if ((word & kHighHalves) != kZeros || ((word - kZeros + kSixes) & kHighHalves) != 0) return false;
  auto digit = [bytes](size_t i) { return bytes[i] - '0'; };
  const int year = digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3);
  const int month = digit(4) * 10 + digit(5), day = digit(6) * 10 + digit(7);
  // Most days need only the check that a month has at least 28 of them.
  if (year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= 28) return true;
  return IsValidDate({year, month, day});
}

ShapePtr CompileShape(const Node& node, const std::vector<Field>& fields, std::string_view alias) {
  return ShapeCompiler(fields, alias).Compile(node);
}

std::optional<bool> DeletedTest(const Node& node) { return ShapeCompiler({}, {}).DeletedTest(node); }

std::optional<std::string> ConstantText(const Node& node) {
  switch (node.kind) {
    case NodeKind::kText: return node.text;
    case NodeKind::kList: return node.children.size() == 1 ? ConstantText(*node.children[0]) : std::nullopt;
    case NodeKind::kBinary: {
      if (node.token != xbase::Token::kPlus) return std::nullopt;
      std::optional<std::string> left = ConstantText(*node.children[0]);
      std::optional<std::string> right = left ? ConstantText(*node.children[1]) : std::nullopt;
      if (!right) return std::nullopt;
      return *left + *right;
    }
    default: return std::nullopt;
  }
}

bool CallsFunction(const Node& node, std::string_view name) { return ShapeCompiler::IsFunction(node, name); }

xbase::NodePtr ParseExpressionOrNull(std::string_view text) {
  try {
    return xbase::Parse(text);
  } catch (const xbase::Error&) {
    return nullptr;
  }
}

}  // namespace dbf::shapes
