#pragma once

#include <memory>
#include <string>

#include "platform/dbf/status.h"
#include "platform/os/env.h"

namespace dbf {

class Table;

// Puts a rebuilt table (with its memo file) in the place of a table, as normalisation does after
// copying a table into a new structure. Crash-safe: a crash at any point leaves the old table or
// the new one, each with a memo file that its records point into correctly:
//   - the table is taken exclusively first (kInUse when others use it) and held to the end;
//   - the new memo file is the old one followed by the rebuilt table's memos, so the old table's
//     references stay good in it; it is written beside, flushed, and renamed over the old one;
//   - the new table (the rebuilt records with their references moved) is written beside,
//     flushed, and renamed over the old table; the folder is flushed after each rename;
//   - the old structural index (.cdx) is removed before anything is replaced (it no longer
//     matches; the caller rebuilds it).
// The rebuilt table's files are removed at the end. When `table_path` does not exist the rebuilt
// table simply takes its name.
Status ReplaceTable(os::Env* env, const std::string& table_path, const std::string& rebuilt_path);

// The same over a table the caller holds exclusively (opened kExclusive, writable, with no index
// observing it), so that nobody reaches it between the caller's first read and the swap: the new
// files are written while it stays held, it is let go only for the instant of the removal and the
// renames, and then taken back exclusively. Afterwards `table` is the new table, or the old one
// when the swap failed; when it cannot be taken back every call on it answers kIo.
Status ReplaceTable(Table& table, const std::string& rebuilt_path);

// The same with the rebuilt table handed over open (exclusively, as its builder held it): it
// stays held until the swap has read it, so no other open reaches it meanwhile and another
// station's clean-up of leftovers (an exclusive open in the folder) cannot remove it. It is
// closed, and its files removed, before this returns.
Status ReplaceTable(Table& table, std::unique_ptr<Table> rebuilt);

}  // namespace dbf
