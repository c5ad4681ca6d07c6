#pragma once

#include <memory>
#include <string>

#include "platform/xbase/object.h"

namespace kit {

// The kit's application object, the global `Application`: the program's folder, its version,
// its help object, the Enter-key rule of every form, and the message loop.
//
// xbase members: cDirectory (text: the program's home folder, the current folder when the
// object was made), cVersion (text: the program's file version, "" until the program sets it),
// oHelp (any: the help object, nil without help), lUseReturn (logical, default .F.); methods
// Run and Terminate.
//
// lUseReturn: while it is true, Enter pressed in any window moves the focus on to the next
// control, unless the window has an enabled and visible default button (which Enter then
// presses) or the focus is in a memo or a grid, which keep Enter for themselves.
//
// Not thread-safe: the object belongs to the thread that runs the windows.
class XApplication : public xbase::Object {
 public:
  XApplication();
  ~XApplication() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  std::string directory() const;
  std::string version() const;

  bool use_return() const { return use_return_; }
  void SetUseReturn(bool use_return);

  // Runs the message loop until Terminate, and answers its exit code. Quitting when the last
  // window closes is off: the loop ends when the main form closes (XForm) or on Terminate.
  // After a Terminate that came before it, Run answers at once.
  int Run();
  // Ends the message loop (every loop that runs, modal ones included), or makes the next Run
  // answer at once when no loop runs yet.
  void Terminate();
  bool terminated() const { return terminated_; }

 private:
  class ReturnFilter;
  bool use_return_ = false;
  bool terminated_ = false;
  std::unique_ptr<ReturnFilter> return_filter_;
};

// The global Application, made on first use.
XApplication& Application();
std::shared_ptr<XApplication> ApplicationRef();
// Lets the global Application go, so that the next call makes a new one (tests, shut-down).
void ResetApplication();

}  // namespace kit
