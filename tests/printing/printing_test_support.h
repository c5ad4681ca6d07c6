#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "helpers/vappdata.h"
#include "helpers/vfiledebuger.h"
#include "platform/os/debug_output.h"
#include "printing/script_ui.h"
#include "printing/vcompiler.h"
#include "support/temp_folder.h"

namespace printing_test {

// Records what the compiler would show.
class RecordingUi : public ScriptUi {
 public:
  std::vector<std::string> shown;  // "wait: title|text", "info: title|text", "program: text"
  void WaitOn(std::string_view title, std::string_view text) override {
    shown.push_back("wait: " + std::string(title) + "|" + std::string(text));
  }
  void WaitOff() override { shown.push_back("waitoff"); }
  void Info(std::string_view text, std::string_view title) override {
    shown.push_back("info: " + std::string(title) + "|" + std::string(text));
  }
  void ShowProgram(std::string_view text) override { shown.push_back("program: " + std::string(text)); }
};

// A formats folder and a drivers folder in a fresh temporary folder, named in AppData; the debug
// output goes to a file of the temporary folder while it lives.
class ScriptFolders {
 public:
  ScriptFolders() {
    ResetAppData();
    std::filesystem::create_directory(Formats());
    std::filesystem::create_directory(Drivers());
    AppData().AddData("DIR_Formatos", xbase::Value::Text(Formats() + "/"));
    AppData().AddData("DIR_Drivers", xbase::Value::Text(Drivers() + "/"));
    os::SetDebugFile(temp_.File("debug.log"));
    RegisterScriptFunctions();
  }
  ~ScriptFolders() {
    os::SetDebugFile("");
    ResetAppData();
  }

  std::string Formats() const { return temp_.File("Formatos"); }
  std::string Drivers() const { return temp_.File("Drivers"); }
  std::string Root() const { return temp_.path().string(); }

  void WriteFormat(const std::string& name, const std::string& bytes) const { Write(Formats() + "/" + name, bytes); }
  void WriteAliases(const std::string& bytes) const { Write(Drivers() + "/CommandsVars.velko", bytes); }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }

  // The debug lines written so far.
  std::vector<std::string> DebugLines() const {
    std::ifstream in(temp_.File("debug.log"), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  testing_support::TempFolder temp_;
};

}  // namespace printing_test
