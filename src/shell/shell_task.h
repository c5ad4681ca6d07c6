#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/kit/app/x_component.h"
#include "shell/task_clock.h"

namespace kit {
class XControl;
class XTimer;
}  // namespace kit
class TDataSource;
class vIndex;

// The common ground of the background components of the main window (the presence heartbeat,
// the agenda reminder and the messenger): a timer on the user-interface thread that runs the
// component's pass, a table held open while the component is enabled, and a list of components
// it owns.
//
// xbase members: aComponents (array), oTimerTask, oLabelBand. Methods by name: New(oParent),
// Reindex(oIndexDecl, oDataSource, cDir), Activate, Enable, Disable, TaskCheck,
// InsertComponent(oComponent), RemoveComponent(oComponent), Free.
//
// A pass never runs inside another (a pass that shows a window keeps the timer stopped until the
// window closes) and never reaches the error handler: what fails is one debug line. Released
// without Free, the component stops its timer and closes its table.
class ShellTask : public kit::XComponent {
 public:
  ShellTask(std::shared_ptr<const xbase::ClassInfo> info, int interval_ms);
  ~ShellTask() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // Whatever the component builds in its parent; nothing by default.
  virtual void New(const std::shared_ptr<kit::XControl>& parent);
  // The timer (interval_ms, stopped, OnTimer bound to TaskCheck) is made, then Enable.
  void Activate();
  // Opens the table and starts the timer. A table that cannot be opened leaves the component
  // disabled (a debug line); the next Enable tries again.
  virtual void Enable();
  // Stops the timer and closes the table.
  virtual void Disable();
  // One pass, when the component is enabled.
  void TaskCheck();
  // MKREINDEX of the declaration on the data source.
  void Reindex(const vIndex& declaration, const std::shared_ptr<TDataSource>& source);
  void InsertComponent(const xbase::Value& component);
  void RemoveComponent(const xbase::Value& component);
  // Disable, then every component of aComponents is ended, the last first.
  virtual void Free();

  bool enabled() const { return enabled_; }
  kit::XTimer* timer() const { return timer_.get(); }
  const shell::TaskClock& task_clock() const { return *clock_; }
  void set_clock(std::shared_ptr<shell::TaskClock> clock) { clock_ = std::move(clock); }

 protected:
  // Opens the component's table into its AppData member; false when it cannot.
  virtual bool OpenTable() = 0;
  virtual void CloseTable() = 0;
  // The pass itself; called only while enabled, never nested.
  virtual void Pass() = 0;
  // Runs `show` (a modal window) with the timer stopped; the timer starts again afterwards when
  // the component is still enabled.
  void WithTimerStopped(const std::function<void()>& show);
  // Runs the pass guarded: any error becomes a debug line naming `who`.
  void GuardedPass(std::string_view who, const std::function<void()>& pass);

 private:
  int interval_ms_;
  std::shared_ptr<kit::XTimer> timer_;
  std::shared_ptr<shell::TaskClock> clock_ = shell::SystemTaskClock();
  bool enabled_ = false;
  bool in_pass_ = false;
};
