#pragma once

#include <cstdint>
#include <string_view>

#include "platform/os/status.h"

namespace dbf {

class RecordSource;

// Told of every change to a table's records while the lock that guards the change is held, in
// the order the changes reach the file. The indexes of a table are observers: they keep their
// keys right on append, field write, delete and recall, and build them again on pack and zap.
//
// Every change is bracketed: BeginChange before the table is written, EndChange after the
// observers were told. An observer whose change did not end whole (`whole` false: the table and
// the observer may disagree) repairs itself later; the index marks itself for that (see
// cdx_page_file.h), so a process stopped anywhere in between is repaired the same way.
class RecordObserver {
 public:
  virtual ~RecordObserver() = default;

  virtual os::Status BeginChange() { return os::Status::Ok(); }
  virtual void EndChange(bool /*whole*/) {}

  // A record changed. `before` is the record as the file held it (empty for an append), `after`
  // as it is now written (empty when an append is taken back); both are whole record buffers,
  // the delete flag ('*' or ' ') in byte 0. A failure is reported to the caller of the write,
  // which takes the change back.
  virtual os::Status RecordChanged(uint32_t record_number, std::string_view before, std::string_view after) = 0;

  // Record numbers change wholesale (pack, zap). PrepareRewrite builds everything for `records`,
  // the table as it will be, without putting it in use; CommitRewrite puts it in use just before
  // the new table takes the old one's place; then FinishRewrite drops what the old table needed,
  // or, when the table stays as it was, AbandonRewrite goes back to it.
  virtual os::Status PrepareRewrite(RecordSource& /*records*/) { return os::Status::Ok(); }
  virtual os::Status CommitRewrite() { return os::Status::Ok(); }
  virtual void FinishRewrite() {}
  virtual void AbandonRewrite() {}

  // The table was forced to the disk.
  virtual os::Status Flushed() { return os::Status::Ok(); }
};

}  // namespace dbf
