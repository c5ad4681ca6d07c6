// XDbfDataSet: fast mode, where assignments go straight to a locked record.
#include <string>

#include "platform/dbf/field_codec.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/xbase/error.h"

namespace kit {

bool XDbfDataSet::FastEdit() {
  EndFast();
  DoCancel();
  if (eof_) return Fail("FastEdit at the end of " + alias_);
  const uint32_t record_number = record_number_;
  const bool held = LockHeld(record_number);
  if (!held && !RecLock(record_number)) return false;
  if (record_number_ != record_number) StandOn(record_number);
  // What the record holds now, under the lock, is what the writes change.
  if (!table_->table().ReadRecord(record_number, record_).ok()) {
    if (!held) (void)table_->table().UnlockRecord(record_number);
    return Fail("Cannot read record " + std::to_string(record_number) + " of " + alias_ + " again");
  }
  fast_ = true;
  fast_new_ = false;
  fast_lock_held_ = held;
  fast_record_ = record_number;
  return true;
}

bool XDbfDataSet::FastAddNew() {
  EndFast();
  DoCancel();
  uint32_t record_number = 0;
  if (!AppendBlank(record_number)) return false;
  fast_ = true;
  fast_new_ = true;
  fast_lock_held_ = table_->table().file_locked() || !table_->table().shared();
  fast_record_ = record_number;
  StandOn(record_number);
  bof_ = false;
  return true;
}

void XDbfDataSet::FastPut(size_t index, const xbase::Value& value) {
  dbf::Table& table = table_->table();
  const dbf::Field& field = table.fields()[index];
  dbf::Status status;
  if (field.type == dbf::FieldType::kMemo) {
    if (!value.is_text()) xbase::Raise(xbase::ErrorCode::kDataType, "Value of another type than field " + field.name);
    // Fast mode writes as it goes: what came before is written, so this wait is not given up.
    status = RetryOnTable([&] { return table.WriteMemo(fast_record_, index, value.text()); },
                          LockSubject::Kind::kTable, /*may_give_up=*/false);
  } else {
    std::string record = dbf::BlankRecord(table.header());
    EncodeField(index, value, record);
    status = table.WriteField(fast_record_, index, dbf::FieldBytes(field, record));
  }
  if (!status.ok()) xbase::Raise(xbase::ErrorCode::kWrite, status.ToString(), field.name);
  if (!eof_ && record_number_ == fast_record_) (void)table.ReadRecord(fast_record_, record_);
}

void XDbfDataSet::EndFast() {
  if (!fast_) return;
  fast_ = false;
  dbf::Table& table = table_->table();
  if (!fast_lock_held_ && table.shared() && !table.file_locked()) (void)table.UnlockRecord(fast_record_);
}

bool XDbfDataSet::FastUpdate() {
  if (!fast_) return Fail("FastUpdate without a fast edit of " + alias_);
  const NavigateOp op = fast_new_ ? NavigateOp::kAppended : NavigateOp::kSaved;
  EndFast();
  // The cursor learns of the record's new keys.
  if (!eof_) StandOn(record_number_);
  NotifyNow(op);
  return true;
}

}  // namespace kit
