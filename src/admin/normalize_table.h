#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "admin/table_dictionary.h"
#include "platform/dbf/table_header.h"
#include "platform/os/env.h"

class vIndex;

// The normalisation of one table to the structure of the dictionary, without a window: the
// normalisation window and the tests drive it.
//
// The table is held exclusively from its first read to its swap. A changed table is copied into
// "dbtemp.dbf" beside it (a leftover of that name, in any case, is removed first): every record in
// physical order, deleted ones with their mark, each new field taking the old field of the same
// name (any case), memos with them. Key fields ("Z", "K") that grew are refilled with zeros when
// their value is all digits. The copy is flushed and swapped in (dbf::ReplaceTable on the held
// table), which drops the old index; the index is then rebuilt. Nothing of the old table is
// removed before the new one is whole, and a failure leaves the old table as it was.

namespace admin {

struct NormalizeHooks {
  // Appends text (code page 1252) to the run's log.
  std::function<void(std::string_view text)> log;
  // Asked before a changed table is swapped: the question's lines. Unset: unattended, which
  // swaps only when no value would be lost.
  std::function<bool(const std::string& question)> confirm_swap;
  // Rebuilds the index of the table (MKREINDEX on the folder); raises on failure.
  std::function<void()> reindex;
  // The tags the table's index must hold; an unchanged table whose index lacks one of them, or
  // will not open, is reindexed (an interrupted rebuild leaves such an index).
  std::vector<std::string> tags;
  std::function<void()> process_events;
};

// Which log the run writes: the normalisation window's (each line ended by CR LF, the index rebuilt
// after each swap) or the installation window's mode 2 (each line begun by CR LF; the caller
// rebuilds every index at the end).
enum class NormalizeLog { kWindow, kInstallation };

struct NormalizeOptions {
  bool zero_fill = true;     // refill grown key fields
  bool oem_to_ansi = false;  // character values of a rebuilt table come from code page 850
  NormalizeLog log = NormalizeLog::kWindow;
};

enum class NormalizeResult {
  kDone,  // normalised, or nothing to do
  kKept,  // left as it was: refused, declined or failed (the reason is in the log or a box)
};

// User fields added to the dictionary's structure of a table (AppData:aUserStru: entries
// {table, {{name, type, width, decimals}, ...}}, table compared without regard to case).
std::vector<dbf::FieldSpec> UserFields(std::string_view table);

// Whether two structures differ for the normalisation: another number of fields, or another sum
// of width plus decimals (date, logical and memo fields counted as stored: 8, 1 and 10).
bool StructureChanged(const std::vector<dbf::Field>& current, const std::vector<dbf::FieldSpec>& wanted);

// Normalises the table `section` describes in `folder` (native, ending in "/") through `env`.
// `description` names the table in the log.
NormalizeResult NormalizeTable(const DictionaryTable& section, const std::vector<dbf::FieldSpec>& user_fields,
                               const std::string& folder, os::Env* env, const NormalizeOptions& options,
                               std::string_view description, const NormalizeHooks& hooks);

}  // namespace admin
