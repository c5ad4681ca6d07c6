#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/value.h"

namespace kit {
class XDbfDataSet;
}

// The record work of presence, without windows: the station's heartbeat row in Usuarios and the
// logged-in state of the user accounts.
namespace shell {

// The width of the names of Usuarios and Messnger.
inline constexpr size_t kPresenceNameWidth = 20;

// `name` padded with blanks to `width`, or cut to its first `width` characters.
std::string PaddedName(std::string_view name, size_t width = kPresenceNameWidth);

// One station's row.
struct StationRow {
  std::string user;      // the logged-in user's name
  std::string address;   // the station's IPv4 address
  std::string net_name;  // the network user name: the row's key, by its first 20 characters
};

enum class BeatOutcome {
  kWritten,       // the station's row was rewritten
  kAppended,      // the station had no row: one was added
  kLockRefused,   // another station held the row (or, for a new row, the table): next pass
  kFailed,        // the table is closed or a write failed (a debug line says why)
};

// The heartbeat: the row whose NetName is the station's (first 20 characters, blank padded)
// takes User, IP, NetName, LogIn := `time_of_day` and IAmHere := `present`. A missing row is
// appended under the table's file lock (tried for a short while), after looking once more, so
// that two stations of one network name starting together still make one row; a new row's
// DateLogIn is `working_date`. A row held by another station is tried once and left for the
// next pass. Never waits for long; deleted rows are passed over.
BeatOutcome WriteStationRow(kit::XDbfDataSet& table, const StationRow& row, xbase::Date working_date,
                            std::string_view time_of_day, bool present);

// The record number of the live row whose NetName is `net_name` (first 20 characters); 0 when
// there is none.
uint32_t FindStationRow(kit::XDbfDataSet& table, std::string_view net_name);

// A user account and whether it is logged in at some station.
struct UserPresence {
  std::string name;  // the file's base name, code page 1252
  bool logged = false;
};

// Every user file of the users folder ("*.AcV") with its state, judged by UserFileHeld (a file
// that cannot be read counts as logged in). The probe takes no lock on any file.
std::vector<UserPresence> ProbeUserAccounts();

// The window's rows {logged in, name}: a user already listed takes his new state, a new one is
// added at the end, and nobody is removed. Answers the counts {logged in, not logged in} over
// the rows.
struct PresenceCounts {
  int logged = 0;
  int absent = 0;
};
PresenceCounts MergeUserRows(std::vector<std::vector<xbase::Value>>& rows, const std::vector<UserPresence>& users);

}  // namespace shell
