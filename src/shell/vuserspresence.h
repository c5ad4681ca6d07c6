#pragma once

#include <memory>
#include <optional>

#include "shell/presence_records.h"
#include "shell/shell_task.h"

class TDBFDataSet;

// The presence heartbeat: while enabled, every 10 seconds the station's row of Usuarios (data
// folder) is rewritten with the logged-in user, the station's address and network name, the time
// and IAmHere .T. (presence_records.h). New makes the table when missing. The instance lives in
// AppData:oUsersOnLine, the open table in AppData:oDBFUsuarios. Free writes the row once more
// with IAmHere .F. while the table is still open, then stops.
class VUsersPresence : public ShellTask {
 public:
  VUsersPresence();
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void New(const std::shared_ptr<kit::XControl>& parent) override;
  using ShellTask::TaskCheck;
  // The row written with IAmHere := lInLine; nothing while the component is not enabled.
  void TaskCheck(bool lInLine);
  void Free() override;

  // What the last pass did (nothing before the first).
  std::optional<shell::BeatOutcome> last_outcome() const { return last_outcome_; }

 protected:
  bool OpenTable() override;
  void CloseTable() override;
  void Pass() override { TaskCheck(true); }

 private:
  std::shared_ptr<TDBFDataSet> Table() const;
  std::optional<shell::BeatOutcome> last_outcome_;
};
