// XDbfDataSet: Locate and Continue, Delete and Recall.
#include <optional>
#include <string>

#include "platform/dbf/cdx_tag.h"
#include "platform/kit/data/dbf_dataset.h"

namespace kit {

// Nothing moves when CompileLocate fails: it returns false before the cursor is touched. Otherwise
// the scan starts again from the first record of the current order.
bool XDbfDataSet::Locate(std::string_view condition) {
  Notice notice(*this, NavigateOp::kLocate);
  if (!CompileLocate(condition, notice)) return false;
  cursor_->First();
  const bool found = ScanLocate();
  notice.SetParams(xbase::Value::Text(std::string(condition)), xbase::Value::Logical(found));
  return found;
}

// Continue needs the condition that Locate left in locate_. At the end it returns false without
// scanning.
bool XDbfDataSet::Continue() {
  Notice notice(*this, NavigateOp::kContinue);
  if (locate_.empty()) return Fail("Continue without a Locate in " + alias_);
  if (eof_) return false;
  // Resync is true when the cursor still stands on the current record, so the scan goes on after
  // it. Otherwise the current record is not in the order, for example because it was filtered out,
  // and the scan starts from the first record.
  if (Resync()) {
    cursor_->Next();
  } else {
    cursor_->First();
  }
  const bool found = ScanLocate();
  notice.SetParams(xbase::Value::Logical(found));
  return found;
}

// Records hidden by SeekVisible are stepped over until Holds(locate_) is true or the cursor runs
// out. Settle then puts the dataset on the match, or at the end on the blank record.
bool XDbfDataSet::ScanLocate() {
  Walk walk(*this);
  SeekVisible(true);
  while (cursor_->Valid() && !Holds(locate_)) {
    cursor_->Next();
    SeekVisible(true);
  }
  const bool found = cursor_->Valid();
  areas_.SetFound(area_, found);
  Settle();
  // A scan never leaves the dataset before the top, even when nothing matched.
  bof_ = false;
  return found;
}

// The record counts as locked when the whole file is locked, when this record is in the locked
// set, or when the table is open exclusive.
bool XDbfDataSet::LockHeld(uint32_t record_number) const {
  const dbf::Table& table = table_->table();
  return table.file_locked() || table.locked_records().count(record_number) > 0 || !table.shared();
}

bool XDbfDataSet::DoDelete() {
  if (eof_) return Fail("Delete at the end of " + alias_);
  dbf::Table& table = table_->table();
  const uint32_t record_number = record_number_;
  const bool held = LockHeld(record_number);
  // Only a lock taken here is released afterwards; a lock the caller already held stays.
  if (!held && !RecLock(record_number)) return false;
  dbf::Status status = table.Delete(record_number);
  if (!held) (void)table.UnlockRecord(record_number);
  if (!status.ok()) return Fail(status.ToString());
  // Rereading the record puts the deletion mark into record_, so Deleted() sees it.
  StandOn(record_number);
  return true;
}

// With top, Recall works on the first record of the order; without it, on the current record.
// Either way the dataset returns to the record it stood on, or to the end.
bool XDbfDataSet::Recall(bool top) {
  Notice notice(*this, NavigateOp::kReload);
  const bool hide_deleted = hide_deleted_;
  // Deleted records must be visible here, or GoTop would pass over the very record to recall.
  hide_deleted_ = false;
  // 0 stands for "at the end", because no record has number 0.
  const uint32_t remembered = eof_ ? 0 : record_number_;
  dbf::CdxTag* tag = CurrentTag();
  std::optional<std::string> scope_top;
  // Only the top scope is lifted, so that GoTop can reach records before it. The bottom scope
  // stays in place.
  const bool lift = top && tag != nullptr && (tag->scope_top() || tag->scope_bottom());
  if (lift) {
    scope_top = tag->scope_top();
    tag->SetScope(std::nullopt, tag->scope_bottom());
  }
  if (top) GoTop();

  bool recalled = false;
  if (!eof_ && Deleted()) {
    dbf::Table& table = table_->table();
    const uint32_t record_number = record_number_;
    const bool held = LockHeld(record_number);
    if (held || RecLock(record_number)) {
      dbf::Status status = table.Recall(record_number);
      if (status.ok()) status = table.Flush();
      // Released here: a lock left behind would keep other stations waiting on the record.
      if (!held) (void)table.UnlockRecord(record_number);
      recalled = status.ok();
      if (!recalled) Fail(status.ToString());
    }
  }

  // The hiding of deleted records and the top scope are put back before the old position is
  // restored.
  hide_deleted_ = hide_deleted;
  if (lift) tag->SetScope(scope_top, tag->scope_bottom());
  if (remembered != 0) {
    StandOn(remembered);
  } else {
    StandAtEnd();
  }
  bof_ = false;
  // With nothing recalled, no notice of the reload is sent.
  if (!recalled) notice.Withdraw();
  return recalled;
}

}  // namespace kit
