#include "platform/dbf/key_extractor.h"

#include "platform/dbf/key_shapes.h"
#include "platform/xbase/ast.h"

namespace dbf {
namespace {

using shapes::Kind;
using shapes::Scalar;
using shapes::ShapePtr;

class ShapeKey final : public KeyExtractor {
 public:
  ShapeKey(ShapePtr shape, KeyType type, size_t length) : shape_(std::move(shape)), type_(type), length_(length) {}

  bool Key(std::string_view record, std::string& key) const override {
    if (type_ == KeyType::kCharacter) {
      key.clear();
      if (!shape_->Append(record, key)) return false;
      key.resize(length_, ' ');
      return true;
    }
    Scalar value;
    if (!shape_->Read(record, value)) return false;
    switch (type_) {
      case KeyType::kNumeric: key = NumericKey(value.number); break;
      case KeyType::kDate: key = DateKey(value.julian); break;
      case KeyType::kLogical: key.assign(1, value.logical ? 'T' : 'F'); break;
      case KeyType::kCharacter: break;
    }
    return true;
  }

 private:
  ShapePtr shape_;
  KeyType type_;
  size_t length_;
};

class DeletedCondition final : public ConditionExtractor {
 public:
  explicit DeletedCondition(bool deleted) : deleted_(deleted) {}
  bool Holds(std::string_view record) const override {
    return (!record.empty() && record[0] == kDeletedFlag) == deleted_;
  }

 private:
  bool deleted_;
};

Kind KindOf(KeyType type) {
  switch (type) {
    case KeyType::kCharacter: return Kind::kText;
    case KeyType::kNumeric: return Kind::kNumber;
    case KeyType::kDate: return Kind::kDate;
    case KeyType::kLogical: return Kind::kLogical;
  }
  return Kind::kText;
}

}  // namespace

std::unique_ptr<KeyExtractor> CompileKeyExtractor(std::string_view text, const std::vector<Field>& fields,
                                                  std::string_view alias, KeyType type, size_t length) {
  xbase::NodePtr tree = shapes::ParseExpressionOrNull(text);
  if (!tree) return nullptr;
  ShapePtr shape = shapes::CompileShape(*tree, fields, alias);
  if (!shape || shape->kind() != KindOf(type)) return nullptr;
  return std::make_unique<ShapeKey>(std::move(shape), type, length);
}

std::unique_ptr<ConditionExtractor> CompileConditionExtractor(std::string_view text, const std::vector<Field>& /*fields*/,
                                                              std::string_view /*alias*/) {
  xbase::NodePtr tree = shapes::ParseExpressionOrNull(text);
  if (!tree) return nullptr;
  const std::optional<bool> deleted = shapes::DeletedTest(*tree);
  if (!deleted) return nullptr;
  return std::make_unique<DeletedCondition>(*deleted);
}

}  // namespace dbf
