/*
 * Keeps each station's heartbeat row in Usuarios and reads the logged-in state of the user
 * accounts. WriteStationRow finds the station's row with FindStationRow, which scans the raw
 * records. It rewrites that row under a record lock, or appends one under a briefly held file lock
 * after looking again. ProbeUserAccounts reads each user file's state, and MergeUserRows folds it
 * into the window's rows and counts them.
 */
#include "shell/presence_records.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/os/codepage.h"
#include "platform/os/debug_output.h"
#include "platform/os/path.h"
#include "platform/xbase/error.h"
#include "shell/vuser.h"

namespace shell {

namespace {

using xbase::Value;

// How long a new row waits for the table's file lock: contention between stations lasts
// milliseconds, and the user-interface thread must not stall.
constexpr int kFileLockTries = 25;
// 25 tries 20 ms apart bound the wait for the file lock at about half a second.
constexpr std::chrono::milliseconds kFileLockPause{20};

bool LockFileBriefly(dbf::Table& table) {
  for (int attempt = 0; attempt < kFileLockTries; ++attempt) {
    const dbf::Status status = table.LockFile();
    if (status.ok()) return true;
    if (status.kind() != dbf::ErrorKind::kLockRefused) return false;
    std::this_thread::sleep_for(kFileLockPause);
  }
  return false;
}

bool PutRow(kit::XDbfDataSet& table, const StationRow& row, std::string_view time_of_day, bool present) {
  table.FieldPut("USER", Value::Text(row.user));
  table.FieldPut("IP", Value::Text(row.address));
  // NetName is written padded or cut to 20 characters; USER and IP go in as given.
  table.FieldPut("NETNAME", Value::Text(PaddedName(row.net_name)));
  table.FieldPut("LOGIN", Value::Text(time_of_day));
  table.FieldPut("IAMHERE", Value::Logical(present));
  return true;
}

bool RewriteRow(kit::XDbfDataSet& table, uint32_t record, const StationRow& row, std::string_view time_of_day,
                bool present) {
  table.GoTo(record);
  if (!table.FastEdit()) return false;
  // DATELOGIN is not touched here, so a rewritten row keeps the date set when it was appended.
  PutRow(table, row, time_of_day, present);
  return table.FastUpdate();
}

}  // namespace

std::string PaddedName(std::string_view name, size_t width) {
  std::string padded(name.substr(0, width));
  // Cut first, then padded: "Ana" at width 5 is "Ana  ", "Alejandro" is "Aleja".
  padded.resize(width, ' ');
  return padded;
}

uint32_t FindStationRow(kit::XDbfDataSet& table, std::string_view net_name) {
  dbf::Table& file = table.indexed_table().table();
  const dbf::Field* field = file.FindField("NETNAME");
  uint32_t count = 0;
  if (field == nullptr || !file.RecordCount(count).ok() || count == 0) return 0;
  // The key is padded to the NETNAME field's length from the header, so the compare is exact
  // against the stored bytes.
  const std::string key = PaddedName(net_name, field->length);
  const size_t width = file.header().record_length;
  // A few hundred records a read: the heartbeat reads the whole table every ten seconds.
  constexpr uint32_t kChunk = 512;
  std::string records;
  for (uint32_t first = 1; first <= count; first += kChunk) {
    // Records are numbered from 1; with 1000 records the reads are 1..512, then 513..1000 as a
    // chunk of 488.
    const uint32_t chunk = std::min(kChunk, count - first + 1);
    if (!file.ReadRecords(first, chunk, records).ok()) return 0;
    for (uint32_t i = 0; i < chunk; ++i) {
      const std::string_view record(records.data() + size_t(i) * width, width);
      // A first byte of '*' marks a deleted record, which is passed over.
      if (record[0] == '*') continue;
      if (record.substr(field->offset, field->length) == key) return first + i;
    }
  }
  return 0;
}

BeatOutcome WriteStationRow(kit::XDbfDataSet& table, const StationRow& row, xbase::Date working_date,
                            std::string_view time_of_day, bool present) {
  BeatOutcome outcome = BeatOutcome::kFailed;
  dbf::Table& file = table.indexed_table().table();
  xbase::GuardedStep(
      [&] {
        if (const uint32_t record = FindStationRow(table, row.net_name); record != 0) {
          // The row's lock gets no retry, unlike the file lock below; a lock error that is not a
          // refusal gives kFailed.
          const dbf::Status locked = file.LockRecord(record);
          if (!locked.ok()) {
            outcome = locked.kind() == dbf::ErrorKind::kLockRefused ? BeatOutcome::kLockRefused : BeatOutcome::kFailed;
            return;
          }
          const bool written = RewriteRow(table, record, row, time_of_day, present);
          (void)file.UnlockRecord(record);
          outcome = written ? BeatOutcome::kWritten : BeatOutcome::kFailed;
          return;
        }
        if (!LockFileBriefly(file)) {
          outcome = BeatOutcome::kLockRefused;
          return;
        }
        // Another station of the same name may have added the row while this one looked.
        if (const uint32_t record = FindStationRow(table, row.net_name); record != 0) {
          outcome = RewriteRow(table, record, row, time_of_day, present) ? BeatOutcome::kWritten : BeatOutcome::kFailed;
        } else if (table.FastAddNew()) {
          PutRow(table, row, time_of_day, present);
          table.FieldPut("DATELOGIN", Value::FromDate(working_date));
          outcome = table.FastUpdate() ? BeatOutcome::kAppended : BeatOutcome::kFailed;
        }
        (void)file.UnlockAll();
      },
      [&](const xbase::ErrorRef& error) {
        (void)file.UnlockAll();
        os::DebugOutput("Usuarios: " + error->description);
        outcome = BeatOutcome::kFailed;
      });
  if (outcome == BeatOutcome::kFailed && !table.last_error().empty()) {
    os::DebugOutput("Usuarios: " + table.last_error());
  }
  return outcome;
}

std::vector<UserPresence> ProbeUserAccounts() {
  std::vector<UserPresence> users;
  os::Env& env = *os::Env::Default();
  const std::string folder = UsersFolderPath(env);
  std::vector<os::FolderEntry> entries;
  // A folder that cannot be listed gives an empty list, the same as a folder with no user files.
  if (!os::ListMatching(env, folder, "*.AcV", entries).ok()) return users;
  for (const os::FolderEntry& entry : entries) {
    if (entry.is_folder) continue;
    // The name is the file name without its extension, converted from UTF-8 to code page 1252.
    users.push_back({os::Utf8ToCp1252(os::WithoutExtension(entry.name)), UserFileHeld(os::JoinPath(folder, entry.name))});
  }
  return users;
}

PresenceCounts MergeUserRows(std::vector<std::vector<Value>>& rows, const std::vector<UserPresence>& users) {
  for (const UserPresence& user : users) {
    bool listed = false;
    for (auto& row : rows) {
      // A row matches only when it has exactly two values and its text equals the name byte for
      // byte; rows of other shapes are never updated.
      if (row.size() == 2 && row[1].is_text() && row[1].text() == user.name) {
        row[0] = Value::Logical(user.logged);
        listed = true;
        break;
      }
    }
    if (!listed) rows.push_back({Value::Logical(user.logged), Value::Text(user.name)});
  }
  PresenceCounts counts;
  // Counts run over all rows, including ones kept from earlier merges: {.T.,ANA} merged with ANA
  // not logged and LUIS logged gives {.F.,ANA},{.T.,LUIS} and counts 1 and 1.
  for (const auto& row : rows) {
    const bool logged = !row.empty() && row[0].is_logical() && row[0].logical();
    ++(logged ? counts.logged : counts.absent);
  }
  return counts;
}

}  // namespace shell
