/*
 * A periodic ShellTask with a 10-second period whose Pass calls TaskCheck(true). OpenTable opens
 * the shared Usuarios table and parks it in AppData under oDBFUsuarios, where Table and CloseTable
 * look it up again. TaskCheck builds a StationRow from the TAppUser setting and writes it through
 * shell::WriteStationRow inside GuardedPass, with the table's state saved before and restored
 * after. Free makes one last write with lInLine false before handing over to ShellTask::Free.
 */
#include "shell/vuserspresence.h"

#include "helpers/vappdata.h"
#include "platform/os/debug_output.h"
#include "screen/data/tdbfdataset.h"
#include "shell/presence_tables.h"

namespace {

using xbase::Value;

// Period handed to ShellTask, in milliseconds.
constexpr int kHeartbeatMs = 10000;

// Returns an empty string when the user is not an object, lacks the member, or holds a non-text
// value there.
std::string UserText(const Value& user, std::string_view member) {
  if (!user.is_object() || !user.object().HasMember(member)) return "";
  const Value value = user.object().Get(member);
  return value.is_text() ? value.text() : "";
}

}  // namespace

VUsersPresence::VUsersPresence() : ShellTask(Class(), kHeartbeatMs) {}

std::shared_ptr<const xbase::ClassInfo> VUsersPresence::Class() {
  static const auto info =
      xbase::ClassBuilder<VUsersPresence>("VUSERSPRESENCE", ShellTask::Class())
          .Method("TaskCheck",
                  [](xbase::Object& o, std::span<const Value> args) {
                    // The sender first; lInLine defaults to .T.
                    const bool in_line = args.size() < 2 || !args[1].is_logical() || args[1].logical();
                    static_cast<VUsersPresence&>(o).TaskCheck(in_line);
                    return Value();
                  })
          .Build();
  return info;
}

void VUsersPresence::New(const std::shared_ptr<kit::XControl>&) {
  (void)shell::EnsureSharedTable(shell::UsersTable(), shell::DataFolderSource());
}

bool VUsersPresence::OpenTable() {
  // An open table already found in AppData is reused instead of opened again.
  if (Table()) return true;
  auto table = shell::OpenSharedTable(shell::UsersTable(), shell::DataFolderSource());
  if (!table) return false;
  // Stored in AppData so that Table and CloseTable find it there.
  AppData().Set("oDBFUsuarios", Value::FromObject(table));
  return true;
}

void VUsersPresence::CloseTable() {
  if (auto table = Table()) table->End();
  AppData().Set("oDBFUsuarios", Value());
}

std::shared_ptr<TDBFDataSet> VUsersPresence::Table() const {
  // The result is null when the setting is missing, is not a TDBFDataSet, or holds a closed table.
  const Value value = OptionalSetting("oDBFUsuarios");
  auto table = value.is_object() ? std::dynamic_pointer_cast<TDBFDataSet>(value.object_ref()) : nullptr;
  return table && table->lOpen() ? table : nullptr;
}

void VUsersPresence::TaskCheck(bool lInLine) {
  if (!enabled()) return;
  auto table = Table();
  if (!table) return;
  const Value user = OptionalSetting("TAppUser");
  shell::StationRow row{UserText(user, "cName"), UserText(user, "cLocalIP"), UserText(user, "cNetName")};
  const shell::TaskClock& now = task_clock();
  // RestoreState runs after GuardedPass returns, so the table's saved state is put back after
  // every write attempt.
  table->SaveState();
  GuardedPass("VUsersPresence", [&] {
    last_outcome_ = shell::WriteStationRow(table->engine(), row, now.WorkingDate(), now.TimeOfDay(), lInLine);
  });
  table->RestoreState();
  // A refused lock is only logged; the next pass, 10 seconds later, writes the row again.
  if (last_outcome_ == shell::BeatOutcome::kLockRefused) {
    os::DebugOutput("VUsersPresence: la fila de " + row.net_name + " est\xE1 ocupada; se escribe en la siguiente vuelta");
  }
}

void VUsersPresence::Free() {
  // This must run before ShellTask::Free: TaskCheck writes nothing once the component is disabled
  // or the table is no longer open.
  TaskCheck(false);
  ShellTask::Free();
}
