#include "platform/dbf/record_condition.h"

#include <string>

#include "platform/dbf/key_shapes.h"
#include "platform/xbase/collation.h"
#include "platform/xbase/dates.h"

namespace dbf {
namespace {

using shapes::Kind;
using shapes::Scalar;
using shapes::Shape;
using shapes::ShapePtr;
using Verdict = RecordCondition::Verdict;
using Part = RecordCondition::Part;
using PartPtr = std::unique_ptr<Part>;
using xbase::Node;
using xbase::NodeKind;
using xbase::Token;

class NumberConstant final : public Shape {
 public:
  explicit NumberConstant(double number) : Shape(Kind::kNumber), number_(number) {}
  bool Read(std::string_view, Scalar& value) const override {
    value.number = number_;
    return true;
  }

 private:
  double number_;
};

class DateConstant final : public Shape {
 public:
  explicit DateConstant(int32_t julian) : Shape(Kind::kDate), julian_(julian) {}
  bool Read(std::string_view, Scalar& value) const override {
    value.julian = julian_;
    return true;
  }

 private:
  int32_t julian_;
};

Verdict VerdictOf(bool holds) { return holds ? Verdict::kYes : Verdict::kNo; }

// Texts as the evaluator compares them with SET EXACT off.
bool TextHolds(Token op, std::string_view left, std::string_view right) {
  switch (op) {
    case Token::kExactEqual: return left == right;
    case Token::kEqual: return left.substr(0, right.size()) == right && left.size() >= right.size();
    case Token::kNotEqual: return !(left.substr(0, right.size()) == right && left.size() >= right.size());
    case Token::kDollar: return !left.empty() && right.find(left) != std::string_view::npos;
    default: break;
  }
  const int order = xbase::CollateCompare(left.substr(0, right.size()), right);
  switch (op) {
    case Token::kLess: return order < 0;
    case Token::kLessEqual: return order <= 0;
    case Token::kGreater: return order > 0;
    default: return order >= 0;
  }
}

template <typename T>
bool OrderHolds(Token op, T left, T right) {
  switch (op) {
    case Token::kEqual:
    case Token::kExactEqual: return left == right;
    case Token::kNotEqual: return left != right;
    case Token::kLess: return left < right;
    case Token::kLessEqual: return left <= right;
    case Token::kGreater: return left > right;
    default: return left >= right;
  }
}

class Comparison final : public Part {
 public:
  Comparison(Token op, ShapePtr left, ShapePtr right) : op_(op), left_(std::move(left)), right_(std::move(right)) {}
  Verdict Judge(std::string_view record) const override {
    if (left_->kind() == Kind::kText) {
      left_text_.clear();
      right_text_.clear();
      if (!left_->Append(record, left_text_) || !right_->Append(record, right_text_)) return Verdict::kAsk;
      return VerdictOf(TextHolds(op_, left_text_, right_text_));
    }
    Scalar left, right;
    if (!left_->Read(record, left) || !right_->Read(record, right)) return Verdict::kAsk;
    if (left_->kind() == Kind::kDate) return VerdictOf(OrderHolds(op_, left.julian, right.julian));
    return VerdictOf(OrderHolds(op_, left.number, right.number));
  }

 private:
  Token op_;
  ShapePtr left_, right_;
  mutable std::string left_text_, right_text_;
};

class LogicalPart final : public Part {
 public:
  explicit LogicalPart(ShapePtr shape) : shape_(std::move(shape)) {}
  Verdict Judge(std::string_view record) const override {
    Scalar value;
    if (!shape_->Read(record, value)) return Verdict::kAsk;
    return VerdictOf(value.logical);
  }

 private:
  ShapePtr shape_;
};

class DeletedPart final : public Part {
 public:
  explicit DeletedPart(bool deleted) : deleted_(deleted) {}
  Verdict Judge(std::string_view record) const override {
    return VerdictOf((!record.empty() && record[0] == kDeletedFlag) == deleted_);
  }

 private:
  bool deleted_;
};

class NotPart final : public Part {
 public:
  explicit NotPart(PartPtr inner) : inner_(std::move(inner)) {}
  Verdict Judge(std::string_view record) const override {
    switch (inner_->Judge(record)) {
      case Verdict::kYes: return Verdict::kNo;
      case Verdict::kNo: return Verdict::kYes;
      default: return Verdict::kAsk;
    }
  }

 private:
  PartPtr inner_;
};

// Both sides compiled, so neither can fail: the answer is the evaluator's whatever it evaluates
// first.
class EitherPart final : public Part {
 public:
  EitherPart(PartPtr left, PartPtr right, bool both) : left_(std::move(left)), right_(std::move(right)), both_(both) {}
  Verdict Judge(std::string_view record) const override {
    const Verdict left = left_->Judge(record);
    if (left == Verdict::kAsk) return left;
    if (both_ ? left == Verdict::kNo : left == Verdict::kYes) return left;
    return right_->Judge(record);
  }

 private:
  PartPtr left_, right_;
  bool both_;  // .AND.; else .OR.
};

class ConditionCompiler {
 public:
  ConditionCompiler(const std::vector<Field>& fields, std::string_view alias) : fields_(fields), alias_(alias) {}

  PartPtr Compile(const Node& node) {
    switch (node.kind) {
      case NodeKind::kList: return node.children.size() == 1 ? Compile(*node.children[0]) : nullptr;
      case NodeKind::kAnd:
      case NodeKind::kOr: {
        PartPtr left = Compile(*node.children[0]);
        PartPtr right = left ? Compile(*node.children[1]) : nullptr;
        if (!right) return nullptr;
        return std::make_unique<EitherPart>(std::move(left), std::move(right), node.kind == NodeKind::kAnd);
      }
      case NodeKind::kUnary: {
        if (node.token != Token::kNot) return nullptr;
        PartPtr inner = Compile(*node.children[0]);
        if (!inner) return nullptr;
        return std::make_unique<NotPart>(std::move(inner));
      }
      case NodeKind::kBinary: return CompareParts(node);
      case NodeKind::kCall: {
        const std::optional<bool> deleted = shapes::DeletedTest(node);
        if (!deleted) return nullptr;
        return std::make_unique<DeletedPart>(*deleted);
      }
      case NodeKind::kName:
      case NodeKind::kAliasField: {
        ShapePtr shape = shapes::CompileShape(node, fields_, alias_);
        if (!shape || shape->kind() != Kind::kLogical) return nullptr;
        return std::make_unique<LogicalPart>(std::move(shape));
      }
      default: return nullptr;
    }
  }

 private:
  // A value: a shape, or a number or date written in the text.
  ShapePtr Operand(const Node& node) {
    if (node.kind == NodeKind::kList && node.children.size() == 1) return Operand(*node.children[0]);
    if (node.kind == NodeKind::kNumber) return std::make_unique<NumberConstant>(node.number);
    if (node.kind == NodeKind::kUnary && (node.token == Token::kMinus || node.token == Token::kPlus) &&
        node.children[0]->kind == NodeKind::kNumber) {
      const double number = node.children[0]->number;
      return std::make_unique<NumberConstant>(node.token == Token::kPlus || number == 0 ? number : -number);
    }
    if (node.kind == NodeKind::kCall && node.children.size() == 1 && shapes::CallsFunction(node, "StoD")) {
      const std::optional<std::string> text = shapes::ConstantText(*node.children[0]);
      if (!text) return nullptr;
      return std::make_unique<DateConstant>(xbase::KeyToDate(*text).julian);
    }
    return shapes::CompileShape(node, fields_, alias_);
  }

  PartPtr CompareParts(const Node& node) {
    switch (node.token) {
      case Token::kEqual: case Token::kExactEqual: case Token::kNotEqual: case Token::kLess:
      case Token::kLessEqual: case Token::kGreater: case Token::kGreaterEqual: case Token::kDollar:
        break;
      default: return nullptr;
    }
    ShapePtr left = Operand(*node.children[0]);
    ShapePtr right = left ? Operand(*node.children[1]) : nullptr;
    if (!right || left->kind() != right->kind() || left->kind() == Kind::kLogical) return nullptr;
    if (node.token == Token::kDollar && left->kind() != Kind::kText) return nullptr;
    return std::make_unique<Comparison>(node.token, std::move(left), std::move(right));
  }

  const std::vector<Field>& fields_;
  std::string_view alias_;
};

// The conditions joined with .AND. at the top of the text, in the order they are evaluated.
void Conjuncts(const Node& node, std::vector<const Node*>& out) {
  if (node.kind == NodeKind::kList && node.children.size() == 1) return Conjuncts(*node.children[0], out);
  if (node.kind == NodeKind::kAnd) {
    Conjuncts(*node.children[0], out);
    Conjuncts(*node.children[1], out);
    return;
  }
  out.push_back(&node);
}

}  // namespace

RecordCondition::Verdict RecordCondition::Judge(std::string_view record) const {
  // The evaluator shows a record only when every condition gives true: a compiled false is its
  // answer whatever the others give (a failing one hides the record too).
  Verdict verdict = whole_ ? Verdict::kYes : Verdict::kAsk;
  for (const auto& part : parts_) {
    const Verdict answer = part->Judge(record);
    if (answer == Verdict::kNo) return answer;
    if (answer == Verdict::kAsk) verdict = answer;
  }
  return verdict;
}

std::unique_ptr<RecordCondition> CompileRecordCondition(std::string_view text, const std::vector<Field>& fields,
                                                        std::string_view alias) {
  xbase::NodePtr tree = shapes::ParseExpressionOrNull(text);
  if (!tree) return nullptr;
  std::vector<const Node*> conjuncts;
  Conjuncts(*tree, conjuncts);
  ConditionCompiler compiler(fields, alias);
  std::vector<std::unique_ptr<RecordCondition::Part>> parts;
  bool whole = true;
  for (const Node* conjunct : conjuncts) {
    PartPtr part = compiler.Compile(*conjunct);
    if (part) {
      parts.push_back(std::move(part));
    } else {
      whole = false;
    }
  }
  if (parts.empty()) return nullptr;
  return std::make_unique<RecordCondition>(std::move(parts), whole);
}

}  // namespace dbf
