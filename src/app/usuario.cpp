// Entry point of fondofijo-usuario: creates the first user of an installation, or gives a user a
// new password, without any window (see shell/user_tool.h).

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "funds/startup.h"
#include "helpers/vappdata.h"
#include "platform/os/codepage.h"
#include "platform/os/debug_output.h"
#include "platform/os/process.h"
#include "shell/command_line.h"
#include "shell/user_tool.h"

int main(int argc, char* argv[]) {
  os::IgnoreFileSizeSignal();
  os::SetDebugToStandardError(shell::DebugWanted(std::getenv("FONDOFIJO_DEBUG")));
  std::vector<std::string> args(argv + 1, argv + argc);
  shell::UserToolHooks hooks;
  hooks.default_folder = funds::HomeFolder().string();
  hooks.prepare_settings = [](const std::string& folder) {
    if (std::string reason; !funds::EnterFolder(folder, reason)) {
      std::fprintf(stderr, "No se puede usar la carpeta %s: %s\n", folder.c_str(), reason.c_str());
      return false;
    }
    if (const std::string refusal = funds::PrepareToolSettings(); !refusal.empty()) {
      std::fprintf(stderr, "%s\n", os::Cp1252ToUtf8(refusal).c_str());
      return false;
    }
    return true;
  };
  const int exit_code = shell::RunUserTool(args, hooks);
  ResetAppData();
  return exit_code;
}
