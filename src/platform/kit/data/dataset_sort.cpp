// XDbfDataSet: Sort, a sorted copy of the records shown into a new table.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/dbf/field_codec.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/xbase/collation.h"
#include "platform/xbase/error.h"

namespace kit {
namespace {

// One record held in memory while sorting: the values of the sort fields, the raw record bytes,
// and the text of each memo.
struct SortedRecord {
  std::vector<xbase::Value> key;
  std::string record;
  std::vector<std::string> memos;  // one per memo field, in field order
};

// Three-way compare. Text uses the collation; numbers, dates and logicals compare by value. For
// logicals, false against true gives 0 - 1 = -1. Values of different types compare equal, so
// stable_sort keeps such records in the order they were read.
int CompareValues(const xbase::Value& left, const xbase::Value& right) {
  if (left.is_text() && right.is_text()) return xbase::CollateCompare(left.text(), right.text());
  if (left.is_number() && right.is_number()) return (left.number() > right.number()) - (left.number() < right.number());
  if (left.is_date() && right.is_date()) return (left.date() > right.date()) - (left.date() < right.date());
  if (left.is_logical() && right.is_logical()) return int(left.logical()) - int(right.logical());
  return 0;
}

}  // namespace

// Sort checks its arguments, reads every visible record into memory, sorts there, then creates the
// target and writes the records in sorted order. The dataset ends on the record it stood on
// before.
bool XDbfDataSet::Sort(const std::string& target_path, const std::vector<std::string>& fields, bool descending) {
  dbf::Table& table = table_->table();
  if (fields.empty()) return Fail("Sort needs at least one field");
  for (const std::string& name : fields) {
    if (table.FieldIndex(name) < 0) return Fail("No field " + name + " in " + alias_ + " to sort on");
  }
  // The target must not exist yet: Table::Create would otherwise make a table over an existing
  // file.
  if (env_->FileExists(target_path)) return Fail("Sort would overwrite " + target_path);
  std::vector<size_t> memo_fields;
  std::vector<dbf::FieldSpec> specs;
  // The target gets the same field layout. The positions of memo fields are noted so that their
  // texts can be carried over.
  for (size_t i = 0; i < table.fields().size(); ++i) {
    const dbf::Field& field = table.fields()[i];
    specs.push_back({field.name, field.type, field.length, field.decimals});
    if (field.type == dbf::FieldType::kMemo) memo_fields.push_back(i);
  }

  std::vector<SortedRecord> records;
  {
    // The walk is nobody's business: the dataset comes back and nothing is told.
    Notice quiet(*this, NavigateOp::kRefreshCurrent);
    quiet.Withdraw();
    const uint32_t stood_on = RecNo();
    try {
      // GoTop and Skip honour the current order, the filter and the hiding of deleted records.
      // Only the records the dataset shows are copied.
      for (GoTop(); !eof_; Skip()) {
        SortedRecord sorted;
        for (const std::string& name : fields) sorted.key.push_back(FieldGet(name));
        sorted.record = record_;
        for (size_t index : memo_fields) {
          std::string text;
          if (dbf::Status status = table.ReadMemo(record_, table.fields()[index], text); !status.ok()) {
            // Every early exit puts the dataset back on its old record first.
            GoTo(stood_on);
            return Fail(status.ToString());
          }
          sorted.memos.push_back(std::move(text));
        }
        records.push_back(std::move(sorted));
      }
    } catch (const xbase::Error& error) {
      GoTo(stood_on);
      return Fail("Sort of " + alias_ + ": " + error.object().description);
    }
    GoTo(stood_on);
  }
  // Keys are compared field by field in the order given; the first field that differs decides.
  // descending reverses every field. With fields {A, B}, B only matters where A ties. Full ties
  // keep their read order.
  std::stable_sort(records.begin(), records.end(), [&](const SortedRecord& left, const SortedRecord& right) {
    for (size_t i = 0; i < left.key.size(); ++i) {
      const int order = CompareValues(left.key[i], right.key[i]);
      if (order != 0) return descending ? order > 0 : order < 0;
    }
    return false;
  });

  if (dbf::Status status = dbf::Table::Create(env_, target_path, specs); !status.ok()) return Fail(status.ToString());
  std::unique_ptr<dbf::Table> target;
  // A failed open leaves status set, so the loop below never runs and the error is reported.
  dbf::Status status = dbf::Table::Open(env_, target_path, {dbf::OpenMode::kExclusive, false}, target);
  for (size_t r = 0; status.ok() && r < records.size(); ++r) {
    std::string record = records[r].record;
    // Memo references point into this table's memo file: the texts are written anew.
    for (size_t index : memo_fields) dbf::PutFieldBytes(target->fields()[index], record, "");
    uint32_t record_number = 0;
    status = target->AppendRecord(record, record_number);
    for (size_t m = 0; status.ok() && m < memo_fields.size(); ++m) {
      // Empty memo texts are not written, so their field stays blank.
      if (!records[r].memos[m].empty()) status = target->WriteMemo(record_number, memo_fields[m], records[r].memos[m]);
    }
  }
  if (status.ok() && target) status = target->Flush();
  if (!status.ok()) return Fail(status.ToString());
  return true;
}

}  // namespace kit
