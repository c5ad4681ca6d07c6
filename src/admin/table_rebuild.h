#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbf/status.h"
#include "platform/dbf/table.h"
#include "platform/os/env.h"

// The rebuild of a table beside it, shared by the normalisation and the import: a new table is
// built as "dbtemp.dbf" in the table's folder (a leftover of that name, in any case, is removed
// first), records of one or more tables are copied into it by field name, and it is flushed and
// swapped in over the table the caller holds exclusively (dbf::ReplaceTable), which drops the
// old index. Until the swap nothing of the old table is touched; the temporary table stays held
// open from its creation to the swap, and goes with the object unless it was swapped in.

namespace admin {

// Tells the table engine that the temporary table's files ("dbtemp.*", in any case) are a
// rebuild's: an exclusive open of a table in a folder removes those a rebuild cut short left
// there (dbf::AddRebuildLeftoverMask). Called at start-up.
void RegisterRebuildLeftovers();

// What a copy into a rebuilt table found.
struct CopyReport {
  std::map<std::string, uint32_t> cut;         // new field -> values that did not fit
  std::vector<std::string> dropped;            // old fields with values and no new field
  std::map<std::string, uint32_t> not_digits;  // grown key field -> values kept as they were
  uint32_t grown_keys = 0;
  bool lost() const { return !cut.empty() || !dropped.empty(); }
  // The losses, one line each begun by CR LF: "Campo X eliminado", "Campo X: n valores recortados".
  std::string LossLines() const;
};

struct CopyOptions {
  // Per field of the new table: a key field ("Z", "K"), refilled with zeros when it grew and its
  // value is all digits.
  std::vector<bool> keys;
  bool oem_to_ansi = false;      // character and memo values come from code page 850
  bool same_type_only = false;   // a field of another type stays empty (else numbers and texts convert)
  bool report_dropped = false;   // count old fields with values that have no new field
  std::function<void()> process_events;
};

class TableRebuild {
 public:
  // The temporary table of `folder` (native, ending in "/"); its leftovers are removed.
  TableRebuild(os::Env* env, std::string folder);
  ~TableRebuild();
  TableRebuild(const TableRebuild&) = delete;
  TableRebuild& operator=(const TableRebuild&) = delete;

  // Creates the temporary table with that structure after checking that the folder has room for
  // `room` bytes more (kNoSpace otherwise), and opens it exclusively.
  dbf::Status Create(const std::vector<dbf::FieldSpec>& fields, uint64_t room);
  // Appends every record of `from` in physical order, deleted ones with their mark, each new
  // field taking the old field of the same name (any case); new fields stay empty; memos travel.
  // A failure says whether it was the reading of `from` (read_failed) or the writing.
  dbf::Status Append(dbf::Table& from, const CopyOptions& options, CopyReport& report);
  // Flushes the temporary table and swaps it in over `held` (opened exclusively, writable, with
  // no index observing it). Afterwards `held` is the new table.
  dbf::Status SwapInto(dbf::Table& held);
  uint32_t record_count() const { return appended_; }
  bool read_failed() const { return read_failed_; }

 private:
  os::Env* env_;
  std::string folder_;
  std::string path_;
  std::unique_ptr<dbf::Table> temp_;
  uint32_t appended_ = 0;
  bool swapped_ = false;
  bool read_failed_ = false;
};

// The text without its trailing blanks and zero bytes.
std::string RightTrimmed(std::string_view text);

// The fields of a table, described for creating a new table of the same structure.
std::vector<dbf::FieldSpec> SpecsOf(const std::vector<dbf::Field>& fields);

// The bytes a table takes on disk with its memo file (0 for what is missing).
uint64_t TableBytes(os::Env& env, const std::string& table_path);

}  // namespace admin
