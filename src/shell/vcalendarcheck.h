#pragma once

#include <memory>
#include <optional>

#include "shell/agenda_pass.h"
#include "shell/shell_task.h"

class QToolBar;
class TDBFDataSet;
namespace kit {
class XLabel;
}

// The agenda reminder: every 200 seconds the open tasks of the working date in Calendar (system
// folder) are read (agenda_pass.h): tasks whose time is over are marked "L" and the subjects of
// those running now are shown in a band of the main window's rebar, a second row under the tool
// bar. The band shows "Agenda de Tareas" until the first pass. The instance lives in
// AppData:oCalendar, the open table (in the order Citas) in AppData:oDBFCalendar.
class VCalendarCheck : public ShellTask {
 public:
  VCalendarCheck();
  ~VCalendarCheck() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // The label and its band in the rebar `parent` (nothing without one).
  void New(const std::shared_ptr<kit::XControl>& parent) override;
  void Free() override;

  kit::XLabel* label() const { return oLabelBand.get(); }
  QToolBar* band() const { return band_; }
  const std::optional<shell::AgendaPassResult>& last_pass() const { return last_pass_; }

  std::shared_ptr<kit::XLabel> oLabelBand;

 protected:
  bool OpenTable() override;
  void CloseTable() override;
  void Pass() override;

 private:
  std::shared_ptr<TDBFDataSet> Table() const;
  void RemoveBand();
  QToolBar* band_ = nullptr;
  kit::XControl* rebar_ = nullptr;
  int band_height_ = 0;
  std::optional<shell::AgendaPassResult> last_pass_;
};
