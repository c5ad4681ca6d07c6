#pragma once

#include <memory>

#include "screen/forms/tform.h"
#include "shell/presence_records.h"

namespace kit {
class XImage;
class XLabel;
class XPanel;
class XTimer;
}  // namespace kit
class TArrayBrowse;

// "Usuarios Conectados": every user account with a picture saying whether it is logged in at
// some station (its user file held, presence_records.h), the viewer included, and the two counts
// under the grid; refreshed every 2 seconds while open. Accounts made while the window is open
// are added; none is removed until it opens again. The probe never takes a user file's lock.
class VUsersOnLine : public TForm {
 public:
  VUsersOnLine();
  ~VUsersOnLine() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void CreateForm() override;
  void FormInitialize();
  // UpdateUsers, then the grid repaints.
  void Timer1Timer();
  void UpdateUsers();
  // The "Log" column: picture 1 ("login") for a logged-in row, 2 ("logout") otherwise.
  xbase::Value ABUsersColumn2GetData();
  // The heartbeat's picture, bound to no column: the flag for a row of Usuarios whose date is
  // within 8 days of the working date.
  xbase::Value ABUsersColumn3GetData();
  xbase::Value ABUsersColumn4GetData() { return ABUsersColumn3GetData(); }
  void ABUsersGetData() {}

  std::shared_ptr<TArrayBrowse> oABUsers;
  std::shared_ptr<kit::XPanel> oPanel1;
  std::shared_ptr<kit::XLabel> oRegisters;
  std::shared_ptr<kit::XTimer> oTimer1;
  std::shared_ptr<kit::XLabel> oOnLine;
  std::shared_ptr<kit::XLabel> oOffLine;
  std::shared_ptr<kit::XImage> oImage1;
  std::shared_ptr<kit::XImage> oImage2;

  shell::PresenceCounts counts() const { return counts_; }

 private:
  shell::PresenceCounts counts_;
};
