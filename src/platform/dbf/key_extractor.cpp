#include "platform/dbf/key_extractor.h"

#include <algorithm>
#include <cstring>

#include "platform/dbf/key_shapes.h"
#include "platform/xbase/ast.h"

namespace dbf {
namespace {

using shapes::Kind;
using shapes::Scalar;
using shapes::ShapePtr;
using shapes::TextPiece;

class ShapeKey final : public KeyExtractor {
 public:
  ShapeKey(ShapePtr shape, KeyType type, size_t length) : shape_(std::move(shape)), type_(type), length_(length) {
    std::vector<TextPiece> pieces;
    if (type_ == KeyType::kCharacter && shape_->Pieces(pieces)) PlanCopies(pieces);
  }

  bool Key(std::string_view record, std::string& key) const override {
    if (copies_ && record.size() >= record_end_ && Copy(record, key)) return true;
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
  // The pieces as they land in the key, cut at its length.
  void PlanCopies(std::vector<TextPiece>& pieces) {
    size_t at = 0;
    for (TextPiece& piece : pieces) {
      if (piece.from != TextPiece::From::kConstant)
        record_end_ = std::max(record_end_, size_t(piece.offset) + piece.length);
      if (at >= length_) continue;  // past the key, but a date there still has to name a day
      piece.length = uint32_t(std::min<size_t>(piece.length, length_ - at));
      at += piece.length;
    }
    for (TextPiece& piece : pieces) {
      if (piece.from == TextPiece::From::kDateDigits) dates_.push_back(piece.offset);
    }
    pieces_ = std::move(pieces);
    copied_ = at;
    copies_ = true;
  }

  // The key made of the record's bytes as they lie; false when a date's digits do not name a
  // day, which the shape reads as the evaluator does.
  bool Copy(std::string_view record, std::string& key) const {
    for (const uint32_t offset : dates_) {
      if (!shapes::IsDayDigits(record.data() + offset)) return false;
    }
    key.resize(length_);
    char* out = key.data();
    size_t at = 0;
    for (const TextPiece& piece : pieces_) {
      if (at >= copied_) break;
      const char* from = piece.from == TextPiece::From::kConstant ? piece.constant.data() : record.data() + piece.offset;
      std::memcpy(out + at, from, piece.length);
      at += piece.length;
    }
    std::memset(out + copied_, ' ', length_ - copied_);
    return true;
  }

  ShapePtr shape_;
  KeyType type_;
  size_t length_;
  bool copies_ = false;           // a character key made only of copies (pieces_)
  std::vector<TextPiece> pieces_;
  std::vector<uint32_t> dates_;   // the date pieces' offsets, each eight bytes
  size_t record_end_ = 0;         // the bytes a record holds for every piece to be copied
  size_t copied_ = 0;             // the key's bytes the pieces fill; blanks follow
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
