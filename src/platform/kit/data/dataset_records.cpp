// XDbfDataSet: key positions, Locate and Continue, Delete and Recall.
#include <optional>
#include <string>

#include "platform/dbf/cdx_tag.h"
#include "platform/kit/data/dbf_dataset.h"

namespace kit {

uint64_t XDbfDataSet::KeyCount() {
  dbf::CdxTag* tag = CurrentTag();
  if (!Filtering()) {
    if (tag == nullptr) return RecCount();
    uint64_t count = 0;
    if (!tag->KeyCount(count).ok()) return 0;
    return count;
  }
  // The filter and the deleted switch are judged record by record, as navigation does. The
  // cursor is left elsewhere; the next move brings it back to the current record.
  uint64_t count = 0;
  for (cursor_->First(); cursor_->Valid(); cursor_->Next()) {
    if (Visible()) ++count;
  }
  return count;
}

uint64_t XDbfDataSet::KeyNo() {
  dbf::CdxTag* tag = CurrentTag();
  if (!Filtering() && tag == nullptr) return eof_ ? 0 : record_number_;
  if (!Resync()) return 0;
  if (!Filtering()) {
    uint64_t number = 0;
    if (!tag->KeyNumber(number).ok()) return 0;
    return number;
  }
  if (!Visible()) return 0;
  uint64_t number = 0;
  for (; cursor_->Valid(); cursor_->Previous()) {
    if (Visible()) ++number;
  }
  return number;
}

bool XDbfDataSet::KeyGoto(uint64_t key_number) {
  Notice notice(*this, NavigateOp::kKeyPosition);
  notice.SetParams(xbase::Value::Integer(int64_t(key_number)));
  auto no_place = [&] {
    notice.Withdraw();
    return Fail("No key number " + std::to_string(key_number) + " in " + alias_);
  };
  if (key_number == 0) return no_place();
  dbf::CdxTag* tag = CurrentTag();
  if (!Filtering() && tag == nullptr) {
    if (key_number > RecCount()) return no_place();
    GoTo(uint32_t(key_number));
    return true;
  }
  if (!Filtering()) {
    if (!tag->GoToKeyNumber(key_number).ok() || tag->eof()) return no_place();
    StandOn(tag->record_number());
    bof_ = false;
    return true;
  }
  cursor_->First();
  SeekVisible(true);
  for (uint64_t place = 1; place < key_number && cursor_->Valid(); ++place) {
    cursor_->Next();
    SeekVisible(true);
  }
  if (!cursor_->Valid()) return no_place();
  Settle();
  bof_ = false;
  return true;
}

bool XDbfDataSet::Locate(std::string_view condition) {
  Notice notice(*this, NavigateOp::kLocate);
  if (!CompileLocate(condition, notice)) return false;
  cursor_->First();
  const bool found = ScanLocate();
  notice.SetParams(xbase::Value::Text(std::string(condition)), xbase::Value::Logical(found));
  return found;
}

bool XDbfDataSet::Continue() {
  Notice notice(*this, NavigateOp::kContinue);
  if (locate_.empty()) return Fail("Continue without a Locate in " + alias_);
  if (eof_) return false;
  if (Resync()) {
    cursor_->Next();
  } else {
    cursor_->First();
  }
  const bool found = ScanLocate();
  notice.SetParams(xbase::Value::Logical(found));
  return found;
}

bool XDbfDataSet::ScanLocate() {
  SeekVisible(true);
  while (cursor_->Valid() && !Holds(locate_)) {
    cursor_->Next();
    SeekVisible(true);
  }
  const bool found = cursor_->Valid();
  areas_.SetFound(area_, found);
  Settle();
  bof_ = false;
  return found;
}

bool XDbfDataSet::LockHeld(uint32_t record_number) const {
  const dbf::Table& table = table_->table();
  return table.file_locked() || table.locked_records().count(record_number) > 0 || !table.shared();
}

bool XDbfDataSet::DoDelete() {
  if (eof_) return Fail("Delete at the end of " + alias_);
  dbf::Table& table = table_->table();
  const uint32_t record_number = record_number_;
  const bool held = LockHeld(record_number);
  if (!held && !RecLock(record_number)) return false;
  dbf::Status status = table.Delete(record_number);
  if (!held) (void)table.UnlockRecord(record_number);
  if (!status.ok()) return Fail(status.ToString());
  StandOn(record_number);
  return true;
}

bool XDbfDataSet::Recall(bool top) {
  Notice notice(*this, NavigateOp::kReload);
  const bool hide_deleted = hide_deleted_;
  hide_deleted_ = false;
  const uint32_t remembered = eof_ ? 0 : record_number_;
  dbf::CdxTag* tag = CurrentTag();
  std::optional<std::string> scope_top;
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

  hide_deleted_ = hide_deleted;
  if (lift) tag->SetScope(scope_top, tag->scope_bottom());
  if (remembered != 0) {
    StandOn(remembered);
  } else {
    StandAtEnd();
  }
  bof_ = false;
  if (!recalled) notice.Withdraw();
  return recalled;
}

}  // namespace kit
