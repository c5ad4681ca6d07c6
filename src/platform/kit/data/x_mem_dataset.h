#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/data/x_dataset.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/value.h"

namespace kit {

class CalcFieldAreas;

// A dataset whose records live in memory: fields declared with a type, a width and an initial
// value, records appended, walked in the order they were added (record numbers 1, 2, ...),
// limited by a filter and the switch that hides deleted records. It has no orders: Seek answers
// false and scopes are ignored. Editing is the same as a table's: an edit buffer (Update refused
// after a move), or fast mode writing straight to the record. Nothing is locked; nothing is
// stored. Navigation at the ends behaves as XDbfDataSet's.
//
// Values are kept as a table would keep them: a C field's text padded with blanks (or cut) to its
// width, an N field's number with its width and decimals. Not thread-safe.
class XMemDataSet final : public XDataSet {
 public:
  explicit XMemDataSet(std::string alias = "MEMORY");
  ~XMemDataSet() override;

  // Declares a field: type C, N, F, D, L or M; `initial` (nil: blanks, 0, the empty date,
  // false, "") is what new records start with, and what records already there get. False with
  // last_error() for a name that is not a field name or is taken, an unknown type, or an initial
  // value of another type or too wide. Field objects (FieldByName) taken before are void after.
  bool AddField(std::string_view name, char type, uint32_t len, uint32_t dec = 0,
                const xbase::Value& initial = xbase::Value());
  // Removes every record.
  void Zap();
  // Puts the records in the order of `field`'s values (texts in the collation tags use, numbers,
  // dates, false before true), falling with `descending`; equal values keep their order. Record
  // numbers follow the new order; the dataset stays on the record it stood on. False for no such
  // field or an edit under way.
  bool SortBy(std::string_view field, bool descending = false);

  void GoTop() override;
  void GoBottom() override;
  int64_t Skip(int64_t count = 1) override;
  void GoTo(uint32_t record_number) override;
  bool Eof() const override { return current_ >= records_.size(); }
  bool Bof() const override { return bof_; }
  uint32_t RecNo() override { return uint32_t(current_ + 1); }
  uint32_t RecCount() override { return uint32_t(records_.size()); }
  bool Deleted() const override { return !Eof() && records_[current_].deleted; }
  uint64_t KeyCount() override;
  uint64_t KeyNo() override;
  bool KeyGoto(uint64_t key_number) override;

  bool Seek(const xbase::Value& value, bool soft = false, bool last = false) override;
  void SetScope(const xbase::Value&, const xbase::Value&, bool = true) override {}
  void ClearScope() override {}

  bool Locate(std::string_view condition) override;
  bool Continue() override;
  void SetHideDeleted(bool hide) { hide_deleted_ = hide; }
  // Undeletes the current record; false when it is not deleted.
  bool Recall();

  xbase::Value FieldGet(std::string_view name) override;
  void FieldPut(std::string_view name, const xbase::Value& value) override;

  bool FastEdit() override;
  bool FastAddNew() override;
  bool FastUpdate() override;
  bool fast() const override { return fast_; }

 protected:
  bool DoEdit(bool lock) override;
  bool DoAddNew() override;
  bool DoUpdate(bool& changed) override;
  void DoCancel() override;
  bool DoDelete() override;
  EditKind editing_kind() const override { return edit_state_; }

 private:
  class Areas;
  struct Row {
    std::vector<xbase::Value> values;
    bool deleted = false;
  };

  bool Visible(size_t index);
  bool Holds(const xbase::Expression& condition, size_t index);
  bool CompileCondition(std::string_view text, const char* what, xbase::Expression& compiled) override;
  size_t NextVisible(size_t from);
  // The last visible index before `before`, or records_.size() when there is none.
  size_t PreviousVisible(size_t before);
  bool ScanLocate(size_t from);
  // The value `value` becomes in field `index`; raises as FieldPut does.
  xbase::Value Coerce(size_t index, const xbase::Value& value);
  Row NewRow() const;
  int FieldIndexOf(std::string_view name) const;

  std::vector<FieldInfo> infos_;
  std::vector<xbase::Value> initial_;
  std::vector<Row> records_;
  size_t current_ = 0;  // records_.size() at the end
  bool bof_ = true;

  std::unique_ptr<Areas> areas_;
  std::unique_ptr<CalcFieldAreas> calc_areas_;
  bool hide_deleted_ = false;
  // The record a filter or condition is judging, which FieldGet answers meanwhile.
  bool judging_ = false;
  size_t judged_ = 0;

  EditKind edit_state_ = EditKind::kBrowse;
  size_t edit_record_ = 0;  // 1-based; 0 for a new record
  Row buffer_;
  bool fast_ = false;
  bool fast_new_ = false;
  size_t fast_record_ = 0;  // 1-based
};

}  // namespace kit
