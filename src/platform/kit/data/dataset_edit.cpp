// XDbfDataSet: field access, the edit buffer, appends and locks.
#include <cctype>
#include <filesystem>
#include <string>

#include "platform/dbf/field_codec.h"
#include "platform/dbf/work_area.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"

namespace kit {
// Table fields are looked up first, so a calculated field with a table field's name is never
// reached here. A table field is decoded from one of three records: the judged record while
// judging_ is set, the edit buffer when from_buffer holds, else the current record_.
xbase::Value XDbfDataSet::FieldGet(std::string_view name) {
  int index = table_->table().FieldIndex(name);
  if (index < 0) {
    const int calc = CalcFieldIndex(name);
    if (calc < 0) xbase::Raise(xbase::ErrorCode::kNoVariable, "No field " + std::string(name) + " in " + alias_);
    return calc_fields()[size_t(calc)].getter(*this);
  }
  // The buffer is read for a new record, and for an edited one while the dataset stands on it.
  const bool from_buffer = !judging_ && (edit_state_ == EditKind::kNew ||
                                         (edit_state_ == EditKind::kEdit && !eof_ && record_number_ == edit_record_));
  if (from_buffer) {
    // A memo assigned in this edit exists only in put_memos_ until WriteBuffer stores it, so it is
    // answered from there; other memos are read through the work area.
    if (auto memo = put_memos_.find(size_t(index)); memo != put_memos_.end()) return xbase::Value::Text(memo->second);
  }
  // A temporary work area lets dbf::ReadFieldValue decode the field from whichever record bytes
  // are chosen below.
  dbf::WorkArea area;
  area.alias = alias_;
  area.fields = &table_->table().fields();
  area.table = &table_->table();
  if (judging_) {
    area.record = judged_record_;
    area.record_number = judged_number_;
  } else {
    area.record = from_buffer ? buffer_ : record_;
    area.record_number = from_buffer ? edit_record_ : record_number_;
  }
  xbase::Value value;
  dbf::ReadFieldValue(area, size_t(index), value);
  return value;
}

// Encodes `value` into the field's bytes inside `record`, a whole record image. The value must
// match the field: text for character, number for numeric and float, date for date, logical for
// logical; any other field type is refused before the type check runs.
void XDbfDataSet::EncodeField(size_t index, const xbase::Value& value, std::string& record) {
  const dbf::Field& field = table_->table().fields()[index];
  bool type_ok = false;
  switch (field.type) {
    case dbf::FieldType::kCharacter:
      if ((type_ok = value.is_text())) dbf::PutFieldBytes(field, record, value.text());
      break;
    case dbf::FieldType::kNumeric:
    case dbf::FieldType::kFloat:
      // Only a number of the right type is written; one too wide for the field raises kDataWidth
      // rather than a type error.
      if ((type_ok = value.is_number()) && !dbf::WriteNumber(field, record, value.number()).ok()) {
        xbase::Raise(xbase::ErrorCode::kDataWidth, "Number too wide for field " + field.name);
      }
      break;
    case dbf::FieldType::kDate:
      if ((type_ok = value.is_date())) {
        dbf::CalendarDate date;
        // An empty date leaves the CalendarDate at its default values, which WriteDate then
        // writes.
        if (!value.date().empty()) xbase::SplitDate(value.date(), date.year, date.month, date.day);
        if (!dbf::WriteDate(field, record, date).ok()) {
          xbase::Raise(xbase::ErrorCode::kDataType, "Date out of range for field " + field.name);
        }
      }
      break;
    case dbf::FieldType::kLogical:
      if ((type_ok = value.is_logical())) dbf::WriteLogical(field, record, value.logical());
      break;
    default:
      xbase::Raise(xbase::ErrorCode::kUnsupported, "Field " + field.name + " cannot be assigned");
  }
  if (!type_ok) xbase::Raise(xbase::ErrorCode::kDataType, "Value of another type than field " + field.name);
}

// Inside an edit, assignments go to buffer_ and are also kept per field in put_fields_ (the
// encoded bytes) or put_memos_ (the text), so WriteBuffer later changes only the assigned fields
// of the record as it stands then. Outside an edit only fast mode on its own record is accepted.
void XDbfDataSet::FieldPut(std::string_view name, const xbase::Value& value) {
  int index = table_->table().FieldIndex(name);
  if (index < 0) {
    if (CalcFieldIndex(name) >= 0) {
      xbase::Raise(xbase::ErrorCode::kReadOnly, "A calculated field cannot be assigned", std::string(name));
    }
    xbase::Raise(xbase::ErrorCode::kNoVariable, "No field " + std::string(name) + " in " + alias_);
  }
  if (!editing()) {
    // Fast mode writes only to the record it locked, and only while standing on it.
    if (fast_ && !eof_ && record_number_ == fast_record_) return FastPut(size_t(index), value);
    xbase::Raise(xbase::ErrorCode::kUnlocked, "Field assignment outside an edit of " + alias_);
  }
  const dbf::Field& field = table_->table().fields()[size_t(index)];
  if (field.type == dbf::FieldType::kMemo) {
    if (!value.is_text()) xbase::Raise(xbase::ErrorCode::kDataType, "Value of another type than field " + field.name);
    put_memos_[size_t(index)] = value.text();
    return;
  }
  EncodeField(size_t(index), value, buffer_);
  // put_fields_ keeps a copy of the bytes just encoded; a second assignment to the same field
  // replaces the first.
  put_fields_[size_t(index)] = std::string(dbf::FieldBytes(field, buffer_));
}

// Any fast edit or open edit ends first. With `lock`, a lock already held is reused and left in
// place by DoCancel; a lock taken here is marked so that DoCancel releases it. The record is read
// again under the lock, so the buffer starts from its current contents.
bool XDbfDataSet::DoEdit(bool lock) {
  EndFast();
  DoCancel();
  if (eof_) return Fail("Edit at the end of " + alias_);
  // The record to edit is the one stood on now, whatever a wait for its lock lets run meanwhile.
  const uint32_t record_number = record_number_;
  if (lock) {
    const bool held = LockHeld(record_number);
    if (!held && !RecLock(record_number)) return false;
    // RecLock may wait, and what runs during the wait may move the dataset; it is brought back to
    // the record being edited.
    if (record_number_ != record_number) StandOn(record_number);
    if (!table_->table().ReadRecord(record_number, record_).ok()) {
      // On a failed read only a lock taken here is given back.
      if (!held) (void)table_->table().UnlockRecord(record_number);
      return Fail("Cannot read the record again");
    }
    edit_lock_taken_ = !held;
  }
  // Without `lock` the buffer starts from the record as last read.
  buffer_ = record_;
  edit_record_ = record_number;
  edit_state_ = EditKind::kEdit;
  return true;
}

bool XDbfDataSet::DoAddNew() {
  EndFast();
  DoCancel();
  buffer_ = dbf::BlankRecord(table_->table().header());
  // edit_record_ 0 marks a record with no number yet: DoCancel then unlocks nothing, and FieldGet
  // reads the buffer because of kNew alone.
  edit_record_ = 0;
  edit_state_ = EditKind::kNew;
  return true;
}

// Returns the dataset to browsing and forgets every pending assignment; no unlock is tried under a
// file lock or for a record without a number.
void XDbfDataSet::DoCancel() {
  // A lock the edit took goes with it: left behind, it would keep other stations waiting.
  if (edit_lock_taken_ && edit_record_ != 0 && !table_->table().file_locked()) {
    (void)table_->table().UnlockRecord(edit_record_);
  }
  edit_lock_taken_ = false;
  edit_state_ = EditKind::kBrowse;
  edit_record_ = 0;
  buffer_.clear();
  put_fields_.clear();
  put_memos_.clear();
}

// Writes the pending assignments to `record_number`: first the fields in one UpdateRecord, whose
// callback patches only the assigned fields into the record it is handed, then each memo. The
// first failure stops the rest and is reported through FailLock.
bool XDbfDataSet::WriteBuffer(uint32_t record_number) {
  dbf::Table& table = table_->table();
  dbf::Status status;
  if (!put_fields_.empty()) {
    status = table.UpdateRecord(record_number, [&](std::string& record) {
      for (const auto& [index, bytes] : put_fields_) dbf::PutFieldBytes(table.fields()[index], record, bytes);
      return dbf::Status::Ok();
    });
  }
  // Memo blocks are allocated under the header lock, which an append elsewhere may hold. The
  // record's fields are written already: this wait is not given up.
  for (auto memo = put_memos_.begin(); status.ok() && memo != put_memos_.end(); ++memo) {
    status = RetryOnTable([&] { return table.WriteMemo(record_number, memo->first, memo->second); },
                          LockSubject::Kind::kTable, /*may_give_up=*/false);
  }
  if (!status.ok()) return FailLock(status);
  return true;
}

bool XDbfDataSet::AppendBlank(uint32_t& record_number) {
  return AppendFilled(dbf::BlankRecord(table_->table().header()), record_number);
}

// Appends `record` whole, retrying while the append is refused. With a time-out of 0 the alert
// comes only after kAppendQuietPeriod of refusals, so brief contention stays silent. A given-up
// wait is reported through FailLock; any other failure reports alert_title.
bool XDbfDataSet::AppendFilled(const std::string& record, uint32_t& record_number) {
  const std::string alert_title = std::string(kAppendErrorText) + " " + alias_;
  // A waiter that shows its waits shows this one: no alert on top of it.
  auto alert = [&] {
    if (TimeOut() <= 0 && append_alert_ && !lock_waiter().shows_waits()) append_alert_(kAppendAlertText, alert_title);
  };
  dbf::Table& table = table_->table();
  dbf::Status status = RetryOnTable([&] { return table.AppendRecord(record, record_number); },
                                    LockSubject::Kind::kTable, /*may_give_up=*/true, {},
                                    AfterQuietPeriod(kAppendQuietPeriod, alert));
  if (status.kind() == dbf::ErrorKind::kGivenUp) return FailLock(status);
  if (!status.ok()) return Fail(alert_title);
  return true;
}

// Writes the open edit. An edited record must still be the one stood on and is locked again; a new
// one is appended already filled. `changed` is set once something has been written, even if the
// memo writes then fail.
bool XDbfDataSet::DoUpdate(bool& changed) {
  dbf::Table& table = table_->table();
  uint32_t record_number = edit_record_;
  if (edit_state_ == EditKind::kEdit) {
    // Having moved off the record ends the edit: the buffer no longer belongs to where the dataset
    // stands.
    if (eof_ || record_number_ != edit_record_) {
      DoCancel();
      return Fail(kMovedAwayText);
    }
    if (!RecLock(record_number)) {
      DoCancel();
      return false;
    }
  } else {
    // The filled record goes in with one append: its keys enter every tag once, and no station
    // ever reads it blank. Memos follow, as an edit's do.
    if (!AppendFilled(buffer_, record_number)) {
      DoCancel();
      return false;
    }
    // The fields went in with the append, so only memos are left for WriteBuffer.
    put_fields_.clear();
  }
  changed = true;
  bool written = WriteBuffer(record_number);
  // The record's lock is released after the write when the table is shared and not locked as a
  // whole.
  if (table.shared() && !table.file_locked()) (void)table.UnlockRecord(record_number);
  DoCancel();
  // StandOn makes the written record current, so a new record's number becomes record_number_.
  StandOn(record_number);
  bof_ = false;
  return written;
}

bool XDbfDataSet::RecLock(uint32_t record_number) {
  // Zero means the current record; with none (record_number_ also 0) it fails without trying.
  if (record_number == 0) record_number = record_number_;
  if (record_number == 0) return Fail("No record to lock in " + alias_);
  dbf::Table& table = table_->table();
  dbf::Status status = RetryOnTable([&] { return table.LockRecord(record_number); }, LockSubject::Kind::kRecord);
  if (!status.ok()) return FailLock(status);
  return true;
}

bool XDbfDataSet::RecUnlock(uint32_t record_number) {
  if (record_number == 0) record_number = record_number_;
  dbf::Status status = table_->table().UnlockRecord(record_number);
  if (!status.ok()) return Fail(status.ToString());
  return true;
}

bool XDbfDataSet::FilLock(int timeout_seconds) {
  // A negative time-out takes the dataset's TimeOut(); 0 or less then waits for ever, as RetryLock
  // counts it.
  if (timeout_seconds < 0) timeout_seconds = TimeOut();
  dbf::Table& table = table_->table();
  dbf::Status status =
      RetryOnTable([&] { return table.LockFile(); }, LockSubject::Kind::kTable, /*may_give_up=*/true, timeout_seconds);
  if (!status.ok()) return FailLock(status);
  return true;
}

// Wraps RetryLock with the dataset's waiter and a LockSubject naming the table by its file stem in
// upper case: a path ending in "Clients.dbf" gives "CLIENTS".
dbf::Status XDbfDataSet::RetryOnTable(const std::function<dbf::Status()>& attempt, LockSubject::Kind kind,
                                      bool may_give_up, std::optional<int> timeout_seconds,
                                      const std::function<void()>& after_refusal) {
  // One wait at a time: what runs during a wait (a timer, a repaint) never starts another here.
  if (waiting_for_lock()) {
    return dbf::Status::Error(dbf::ErrorKind::kLockRefused, path(), "the dataset is waiting for a lock");
  }
  LockSubject subject;
  subject.kind = kind;
  subject.table = std::filesystem::path(path()).stem().string();
  for (char& c : subject.table) c = char(std::toupper(static_cast<unsigned char>(c)));
  subject.may_give_up = may_give_up;
  ++lock_waits_;
  // lock_waits_ is raised for the wait and lowered by Done's destructor however RetryLock leaves,
  // an exception included, so the count never stays raised after a wait.
  struct Done {
    int& waits;
    ~Done() { --waits; }
  } done{lock_waits_};
  return RetryLock(attempt, timeout_seconds.value_or(TimeOut()), lock_waiter(), std::move(subject), after_refusal);
}

bool XDbfDataSet::FailLock(const dbf::Status& status) {
  Fail(status.ToString());
  // last_given_up_ tells a given-up wait apart from any other failure; every failure reported
  // through here sets it.
  last_given_up_ = status.kind() == dbf::ErrorKind::kGivenUp;
  return false;
}

bool XDbfDataSet::Unlock() {
  dbf::Status status = table_->table().UnlockAll();
  if (!status.ok()) return Fail(status.ToString());
  return true;
}

}  // namespace kit
