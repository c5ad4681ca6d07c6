#pragma once

#include <memory>
#include <string_view>

// What the print-format compiler shows the user: the wait window while a script loads and
// compiles, information boxes, and the debugging view of the compiled program. Texts are
// code-page 1252. The compiler takes one at construction so that tests and benchmarks run
// silent.
class ScriptUi {
 public:
  virtual ~ScriptUi() = default;
  virtual void WaitOn(std::string_view title, std::string_view text) = 0;
  virtual void WaitOff() = 0;
  virtual void Info(std::string_view text, std::string_view title) = 0;
  // A stop box (an information box where the interface has no other).
  virtual void Stop(std::string_view text) { Info(text, ""); }
  // A read-only memo over the main window (left 6, top 110, width 782, height 350) in
  // "Courier New" holding the text.
  virtual void ShowProgram(std::string_view text) = 0;
};

// The screens' wait window (WAITON/WAITOFF), information box (VMSGINFO) and a memo on the main
// form. Shared by every compiler; lives for the whole process.
ScriptUi& ScreenScriptUi();

// Shows nothing.
std::unique_ptr<ScriptUi> NewSilentScriptUi();
