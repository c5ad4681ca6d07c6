#include "platform/dbf/expression_key.h"

#include <algorithm>

#include "platform/dbf/field_codec.h"
#include "platform/dbf/key_extractor.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_records.h"
#include "platform/dbf/table_work_areas.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/registry.h"

namespace dbf {
namespace {

std::string_view KeyTypeName(KeyType type) {
  switch (type) {
    case KeyType::kCharacter: return "Character";
    case KeyType::kNumeric: return "Numeric";
    case KeyType::kDate: return "Date";
    case KeyType::kLogical: return "Logical";
  }
  return "?";
}

Status ExpressionError(const std::string& text, std::string_view what) {
  return Status::Error(ErrorKind::kInvalidArgument, "", "expression \"" + text + "\": " + std::string(what));
}

// A blank record of these fields: every byte a blank, binary fields zero.
std::string BlankRecordOf(const std::vector<Field>& fields) {
  TableHeader header;
  header.fields = fields;
  header.record_length = 1;
  for (const Field& field : fields) header.record_length = std::max(header.record_length, field.offset + field.length);
  return BlankRecord(header);
}

class ExpressionKeySource final : public KeySource {
 public:
  ExpressionKeySource(const std::vector<Field>& fields, Table* table, const std::string& alias)
      : view_(fields, table, alias), alias_(alias) {}

  // Compiles both texts and takes the key's type from a blank record, and its length too unless
  // `stored_length` (a character key's length in the file) is given.
  Status Compile(const std::string& key_text, const std::string& for_text, size_t stored_length) {
    const xbase::CompileOptions options{&xbase::SafeRegistry(), &view_};
    const std::string blank = BlankRecordOf(view_.fields());
    const std::string* current = &key_text;
    try {
      key_ = xbase::Expression::Compile(key_text, options);
      current = &for_text;
      if (!for_text.empty()) condition_ = xbase::Expression::Compile(for_text, options);
      // A blank record numbered 1, so that a key made of RecNo() has a type.
      view_.set_record(blank, 1);
      if (!condition_.empty()) condition_.Evaluate(context_, condition_value_);
      current = &key_text;
      key_.Evaluate(context_, key_value_);
    } catch (const xbase::Error& error) {
      view_.set_record({});
      return ExpressionError(*current, error.what());
    }
    view_.set_record({});
    if (!condition_.empty() && !condition_value_.is_logical())
      return ExpressionError(for_text, "the condition gives " + std::string(xbase::TypeName(condition_value_.type())) +
                                           ", not Logical");
    switch (key_value_.type()) {
      case xbase::Type::kText:
        type_ = KeyType::kCharacter;
        length_ = stored_length != 0 ? stored_length : key_value_.text().size();
        if (length_ == 0 || length_ > kMaxKeyLength)
          return ExpressionError(key_text, "a key of " + std::to_string(length_) + " bytes (1 to " +
                                               std::to_string(kMaxKeyLength) + " allowed)");
        break;
      case xbase::Type::kNumber: type_ = KeyType::kNumeric; length_ = 8; break;
      case xbase::Type::kDate: type_ = KeyType::kDate; length_ = 8; break;
      case xbase::Type::kLogical: type_ = KeyType::kLogical; length_ = 1; break;
      default:
        return ExpressionError(key_text, "a key cannot be of type " + std::string(xbase::TypeName(key_value_.type())));
    }
    // The common shapes read the record directly; the evaluator stays for the rest.
    key_extractor_ = CompileKeyExtractor(key_text, view_.fields(), alias_, type_, length_);
    if (!for_text.empty()) condition_extractor_ = CompileConditionExtractor(for_text, view_.fields(), alias_);
    return Status::Ok();
  }

  KeyType type() const override { return type_; }
  size_t length() const override { return length_; }

  Status Evaluate(std::string_view record, std::string& key, bool& included) override {
    return EvaluateRecord(0, record, key, included);
  }

  bool EvaluatesBytes() const override { return key_extractor_ && (condition_.empty() || condition_extractor_); }

  bool EvaluateBytes(std::string_view record, std::string& key, bool& included) const override {
    if (!EvaluatesBytes()) return false;
    const bool holds = !condition_extractor_ || condition_extractor_->Holds(record);
    if (holds && !key_extractor_->Key(record, key)) return false;
    included = holds;
    return true;
  }

  Status EvaluateRecord(uint32_t record_number, std::string_view record, std::string& key, bool& included) override {
    bool condition_done = condition_.empty();
    included = true;
    if (condition_extractor_) {
      included = condition_extractor_->Holds(record);
      condition_done = true;
    }
    if (condition_done && !included) return Status::Ok();
    // A record whose bytes the extractor declines goes to the evaluator whole.
    const bool key_tried = condition_done && key_extractor_;
    if (key_tried && key_extractor_->Key(record, key)) return Status::Ok();
    view_.set_record(record, record_number);
    const xbase::Expression* current = &condition_;
    try {
      if (!condition_done) {
        condition_.Evaluate(context_, condition_value_);
        if (!condition_value_.is_logical())
          return ExpressionError(condition_.text(), "the condition gives " +
                                                        std::string(xbase::TypeName(condition_value_.type())));
        included = condition_value_.logical();
      }
      if (!included) return Status::Ok();
      if (!key_tried && key_extractor_ && key_extractor_->Key(record, key)) return Status::Ok();
      current = &key_;
      key_.Evaluate(context_, key_value_);
    } catch (const xbase::Error& error) {
      return ExpressionError(current->text(), error.what());
    }
    return Encode(key);
  }

 private:
  Status Encode(std::string& key) const {
    switch (type_) {
      case KeyType::kCharacter:
        if (!key_value_.is_text()) break;
        key.assign(key_value_.text(), 0, std::min(length_, key_value_.text().size()));
        key.resize(length_, ' ');
        return Status::Ok();
      case KeyType::kNumeric:
        if (!key_value_.is_number()) break;
        key = NumericKey(key_value_.number());
        return Status::Ok();
      case KeyType::kDate:
        if (!key_value_.is_date()) break;
        key = DateKey(key_value_.date().julian);
        return Status::Ok();
      case KeyType::kLogical:
        if (!key_value_.is_logical()) break;
        key.assign(1, key_value_.logical() ? 'T' : 'F');
        return Status::Ok();
    }
    return ExpressionError(key_.text(), "gives " + std::string(xbase::TypeName(key_value_.type())) +
                                            ", the tag holds " + std::string(KeyTypeName(type_)) + " keys");
  }

  RecordView view_;
  std::string alias_;
  std::unique_ptr<KeyExtractor> key_extractor_;
  std::unique_ptr<ConditionExtractor> condition_extractor_;
  xbase::EvalContext context_;
  xbase::Expression key_;
  xbase::Expression condition_;
  xbase::Value key_value_;
  xbase::Value condition_value_;
  KeyType type_ = KeyType::kCharacter;
  size_t length_ = 0;
};

}  // namespace

Status NewExpressionKeySource(const std::string& key_expression, const std::string& for_expression,
                              const std::vector<Field>& fields, Table* table, const std::string& alias,
                              std::unique_ptr<KeySource>& source, size_t key_length) {
  auto compiled = std::make_unique<ExpressionKeySource>(fields, table, alias);
  if (Status status = compiled->Compile(key_expression, for_expression, key_length); !status.ok()) return status;
  source = std::move(compiled);
  return Status::Ok();
}

KeyBinder ExpressionKeyBinder(std::vector<Field> fields, Table* table, std::string alias) {
  return [fields = std::move(fields), table, alias = std::move(alias)](
             const TagDefinition& definition, size_t key_length, std::unique_ptr<KeySource>& source) {
    return NewExpressionKeySource(definition.key_expression, definition.for_expression, fields, table, alias, source,
                                  key_length);
  };
}

KeyBinder ExpressionKeyBinder(Table& table) {
  return ExpressionKeyBinder(table.fields(), &table, DefaultAlias(table.path()));
}

Status AddExpressionTag(CdxIndex& index, Table& table, const TagDefinition& definition,
                        const BuildProgress& progress) {
  std::unique_ptr<KeySource> source;
  if (Status status = NewExpressionKeySource(definition.key_expression, definition.for_expression, table.fields(),
                                             &table, DefaultAlias(table.path()), source);
      !status.ok()) {
    return Status::Error(status.kind(), index.path(), "tag " + definition.name + ": " + status.message());
  }
  TableRecords records(table);
  return index.AddTag(definition, std::move(source), records, progress);
}

}  // namespace dbf
