#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/lock_scheme.h"
#include "platform/dbf/memo_file.h"
#include "platform/dbf/record_observer.h"
#include "platform/dbf/status.h"
#include "platform/dbf/table_header.h"
#include "platform/os/env.h"

namespace dbf {

enum class OpenMode {
  kShared,     // others may open it too; writes need a record or file lock
  kExclusive,  // nobody else may open it; no locks needed; pack and zap allowed
};

struct OpenOptions {
  OpenMode mode = OpenMode::kShared;
  bool read_only = false;
};

struct CreateOptions {
  // Replace an existing table of that name (only after taking it exclusively; its memo file and
  // its structural index go with it). Without it an existing table is kExists.
  bool replace_existing = false;
};

// One open table (.dbf) with its memo file (.fpt, named like the table, when it has memo fields).
//
// In a shared open nothing read from the file is cached except the structure: every record read
// goes to the file, so what another station wrote is seen at once, and in particular after a lock
// is taken, and the record count is read from the file each time it is asked for. An exclusive
// open, which nobody else can write, reads through a block cache (block_cache.h). Every write
// goes to the file before the call returns, so it is there before the lock is released.
//
// Record numbers start at 1. Locks are non-blocking tries (kLockRefused); the caller retries.
// Locks belong to this open: two Table objects on one file exclude each other, even in one
// process. Closing (destruction) releases every lock. Not thread-safe; one thread uses a table.
// Names a file (a mask as os::MatchesMask takes it, matched without regard to case) that a
// rebuild of a higher layer writes in a table's folder and removes when it ends, such as its
// temporary table: a writable exclusive open of a table of that folder removes one that a rebuild
// cut short left (never a file somebody holds open, nor the table's own files). Set at start-up.
void AddRebuildLeftoverMask(std::string mask);

class Table {
 public:
  // The swap of a rebuilt table over this one while the caller holds it (table_swap.h).
  friend Status ReplaceTable(Table& table, const std::string& rebuilt_path);
  friend Status ReplaceTable(Table& table, std::unique_ptr<Table> rebuilt);

  // Creates a table with these fields (and its empty memo file when it has memo fields). See
  // CreateOptions for replacing. The new file is written beside and renamed into place.
  static Status Create(os::Env* env, const std::string& path, const std::vector<FieldSpec>& fields,
                       const CreateOptions& options = {});
  // Creates a new table (kExists when a file of its name or its memo file's is there) in place,
  // with no file written beside, and answers it opened exclusively and writable: its files are
  // held from their first byte, so no other open reaches them and nobody's clean-up removes them
  // before the caller closes the table. For a table only its maker uses (a rebuild's temporary).
  static Status CreateHeld(os::Env* env, const std::string& path, const std::vector<FieldSpec>& fields,
                           std::unique_ptr<Table>& table);
  // kNotFound for a missing table or memo file, kInUseExclusive when a shared open is refused
  // because another holds it exclusively, kInUse when an exclusive open is refused because others
  // use it, kDamaged for anything that is not a sound table. Every error names the file.
  // A writable exclusive open removes what a pack, zap, swap or reindex cut short left beside
  // the table ("<table>.tmp", "<memo>.tmp", "<index>.tmp", in any case), and the files named by
  // AddRebuildLeftoverMask.
  static Status Open(os::Env* env, const std::string& path, const OpenOptions& options,
                     std::unique_ptr<Table>& table);

  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
  ~Table();

  const std::string& path() const { return path_; }
  // The memo file's path: the table's with the extension .fpt (.FPT when the table's is upper case).
  static std::string MemoPathFor(const std::string& table_path);
  // The structural index's path: the table's with the extension .cdx (.CDX likewise).
  static std::string IndexPathFor(const std::string& table_path);
  bool shared() const { return mode_ == OpenMode::kShared; }
  bool read_only() const { return read_only_; }
  // The structure as opened. Its record_count is the one last read; use RecordCount.
  const TableHeader& header() const { return header_; }
  const std::vector<Field>& fields() const { return header_.fields; }
  // The field of that name compared without regard to case; nullptr / -1 when there is none.
  const Field* FindField(std::string_view name) const;
  int FieldIndex(std::string_view name) const;

  // The number of records, as the file holds it now. In a shared open the header's date of the
  // last update is read with it (header().update_year, _month, _day).
  Status RecordCount(uint32_t& count);

  // The whole record buffer, delete flag in byte 0. kInvalidArgument for a number out of range.
  Status ReadRecord(uint32_t record_number, std::string& record);
  // `count` records from `first`, laid end to end, in one read.
  Status ReadRecords(uint32_t first, uint32_t count, std::string& records);
  // Writes a whole record buffer. requires (shared open): the record or the file locked.
  // Observers are told, under the lock, with the record as the file held it before.
  Status WriteRecord(uint32_t record_number, std::string_view record);
  // Reads the record afresh, lets `change` edit the buffer, writes it back (as WriteRecord).
  // When `change` fails nothing is written.
  Status UpdateRecord(uint32_t record_number, const std::function<Status(std::string& record)>& change);
  // Stores the bytes in one field (cut to its width or padded with blanks).
  Status WriteField(uint32_t record_number, size_t field_index, std::string_view bytes);
  Status Delete(uint32_t record_number);
  Status Recall(uint32_t record_number);

  // Appends a blank record (or the given record buffer) under the header lock and leaves it
  // locked; `record_number` is its number. kLockRefused when another open holds the header lock.
  // Whole or nothing: when the record cannot be written, counted and keyed in every index, it is
  // taken back and its lock released.
  // An exclusive open without observers keeps appended records in memory and writes them, then
  // the count, a few thousand at a time, and at Flush, before any other write and at closing:
  // a stop loses at most the records kept, and never leaves a count past the written records.
  // The records kept are read and counted as if written; a failure to write them is answered by
  // the call that writes them (and they are lost).
  Status Append(uint32_t& record_number);
  Status AppendRecord(std::string_view record, uint32_t& record_number);

  // The memo text of a memo field of a record buffer read from this table. kDamaged, naming the
  // memo file, the field and the record (when its number is given), for a reference or a length
  // that the memo file cannot hold.
  Status ReadMemo(std::string_view record, const Field& field, std::string& text, uint32_t record_number = 0);
  // Stores the text of a memo field and its new block reference in the record. Memo blocks are
  // allocated under the header lock: kLockRefused while another open appends (try again).
  // requires (shared open): the record or the file locked.
  Status WriteMemo(uint32_t record_number, size_t field_index, std::string_view text);

  // Record locks: several may be held at once. Locking a record already held is a no-op.
  // Read the record after taking its lock (ReadRecord, or a cursor's Refresh): only then is what
  // you read what the next writer will change.
  Status LockRecord(uint32_t record_number);
  Status UnlockRecord(uint32_t record_number);
  // True when this open may write the record: it holds the record's lock or the file lock, or
  // has the table exclusively.
  bool IsRecordLocked(uint32_t record_number) const;
  const std::set<uint32_t>& locked_records() const { return locked_records_; }
  // The file lock: every record at once, appends included. Taking it absorbs the record locks
  // held (they are released with it, as xBase engines do).
  Status LockFile();
  Status UnlockFile();
  bool file_locked() const { return file_locked_; }
  // Moves at every change this open makes to the records (writes, appends, pack, zap, swaps):
  // what was computed from them at one value is still right while it stands.
  uint64_t changes() const { return changes_; }

  // Releases the file lock and every record lock.
  Status UnlockAll();

  // Forces the table and memo file to the disk.
  Status Flush();

  // Rewrites the table without its deleted records / without any record. requires: exclusive
  // open. Crash-safe: the new file is written beside, flushed with its folder, and renamed over
  // the table, so a crash leaves the old table or the new one. Pack keeps the memo file as it is
  // (the kept records still point into it); zap replaces it with an empty one after the table.
  // Whole or nothing: when the observers cannot build their keys for the new table, the table
  // stays as it was. Observers get PrepareRewrite, CommitRewrite and FinishRewrite (or
  // AbandonRewrite) inside one change.
  Status Pack();
  Status Zap();

  // Sets or clears the flag (header byte 28, bit 0) saying that a structural index exists.
  Status SetStructuralIndexFlag(bool present);

  // Observers are told of every change (see record_observer.h); the table does not own them.
  void AddObserver(RecordObserver* observer);
  void RemoveObserver(RecordObserver* observer);

 private:
  Table(os::Env* env, std::string path, OpenMode mode, bool read_only);

  void CacheIfExclusive();
  Status LoadHeader();
  Status CheckWritable(uint32_t record_number) const;
  Status CheckRecordNumber(uint32_t record_number);
  Status WriteRecordBytes(uint32_t record_number, std::string_view record);
  Status WriteCountAndStamp(uint32_t record_count);
  Status AppendKept(std::string_view record, uint32_t& record_number);
  Status WritePendingAppends();
  Status TryHeaderLock(bool& taken);
  void ReleaseHeaderLock(bool taken);
  Status NotifyChanged(uint32_t record_number, std::string_view before, std::string_view after);
  // Brackets a change for the observers (see record_observer.h).
  Status BeginObservers();
  void EndObservers(bool whole);
  // Pack and zap: the table written beside (`records` of it) goes in place with the observers'
  // rebuilt keys, or, when either cannot be done, the table and its observers stay as they were.
  Status RewriteWith(std::unique_ptr<os::File> file, const std::string& beside_path, const TableHeader& header);
  Status CheckOpen() const;
  Status CheckRewritable(const char* operation) const;
  // Installs a table file written beside in place of this one and reopens it exclusively. When
  // the reopen fails the table is left closed (every call then answers kIo).
  // `replaced` says whether the new file took the table's place.
  Status SwapIn(std::unique_ptr<os::File> file, const std::string& beside_path, const TableHeader& header,
                bool& replaced);

  os::Env* env_;
  std::string path_;
  OpenMode mode_;
  bool read_only_;
  std::unique_ptr<os::File> file_;
  std::unique_ptr<MemoFile> memo_;
  TableHeader header_;
  // Chosen at open by whether the table has a structural index (see lock_scheme.h).
  LockScheme locks_ = IndexedTableLocks();
  std::string pending_appends_;  // appended records not yet written, end to end
  uint32_t written_count_ = 0;  // the records the file holds while some are kept
  std::set<uint32_t> locked_records_;
  bool file_locked_ = false;
  std::vector<RecordObserver*> observers_;
  uint64_t changes_ = 0;
};

}  // namespace dbf
