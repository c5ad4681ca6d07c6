#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "shell/shell_task.h"

class TDBFDataSet;

// The messenger: every 200 seconds the first message of Messnger (system folder) addressed to
// the logged-in user (cIAm, exactly, padded to 20) that has not been shown in this run is shown
// in a vMessage, modally; the timer stays stopped while the window is open, so windows never
// stack. A message shows once per run (remembered here, nothing is written). The instance lives
// in AppData:oMessenger, the open table in AppData:oDBFMessenger.
class vMessenger : public ShellTask {
 public:
  vMessenger();
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // The user whose messages are shown (the member cIAm).
  std::string cIAm() const;
  // Messages shown in this run, by record number.
  const std::set<uint32_t>& shown() const { return shown_; }
  // How a message is shown (text, code page 1252); by default a vMessage owned by the frame,
  // modally. A test replaces it.
  void set_presenter(std::function<void(const std::string&)> presenter) { presenter_ = std::move(presenter); }

 protected:
  bool OpenTable() override;
  void CloseTable() override;
  void Pass() override;

 private:
  std::shared_ptr<TDBFDataSet> Table() const;
  std::set<uint32_t> shown_;
  std::function<void(const std::string&)> presenter_;
};
