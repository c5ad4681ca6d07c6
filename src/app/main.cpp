// Entry point: finds the application's home folder, makes it the current folder and shows the
// main window.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <QApplication>

#include "funds/fondofijo.h"
#include "funds/startup.h"
#include "helpers/vappdata.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/app/x_application.h"
#include "platform/kit/print/print_classes.h"
#include "platform/os/codepage.h"
#include "platform/os/debug_output.h"
#include "platform/os/process.h"
#include "reports/tprinter.h"
#include "screen/dialogs/vmessage.h"
#include "shell/command_line.h"
#include "shell/vuserlogin.h"

namespace {

// True as soon as one of the three variables holds a non-empty value; a variable set to the empty
// string counts as unset, so `DISPLAY=` alone still stops the start.
bool HaveDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  os::IgnoreFileSizeSignal();
  // The command line is read before anything else, so an answer that does not start the program
  // prints and exits without needing a display, a debug file or the home folder.
  const shell::CommandLineAnswer command = shell::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!command.start) {
    std::fputs(command.out.c_str(), stdout);
    std::fputs(command.err.c_str(), stderr);
    return command.exit_code;
  }
  os::SetDebugToStandardError(shell::DebugWanted(std::getenv("FONDOFIJO_DEBUG")));
  if (!HaveDisplay()) {
    std::fprintf(stderr, "fondofijo: no hay pantalla gráfica (DISPLAY no está definido); no se puede iniciar.\n");
    return 2;
  }

  if (const char* debug_file = std::getenv("FONDOFIJO_DEBUG_FILE"); debug_file != nullptr && *debug_file != '\0') {
    os::SetDebugFile(debug_file);
  }

  // The home folder is entered before the QApplication exists, so a folder that cannot be used
  // ends with code 2 and a message on standard error, without any window.
  const std::filesystem::path home = funds::HomeFolder();
  if (std::string reason; !funds::EnterFolder(home, reason)) {
    std::fprintf(stderr, "fondofijo: no se puede usar la carpeta %s: %s\n", home.c_str(), reason.c_str());
    return 2;
  }

  // Built here because SetApplicationIdentity and the message boxes need a QApplication, and after
  // the folder checks so that no failure above has to tear one down.
  QApplication application(argc, argv);
  funds::RegisterSystemFunctions();
  InstallMessageBoxes();
  InstallPrintClasses();
  kit::Application().Set("cDirectory", xbase::Value::Text(home.string()));
  funds::PrepareSettings();
  funds::SetApplicationIdentity();
  std::string refusal;
  const int exit_code = funds::RunMainWindow(refusal);
  // The refusal text comes back in the single-byte code page and is converted before it reaches
  // the Qt message box.
  if (!refusal.empty()) VMSGSTOP(kit::FromCp1252(refusal), QStringLiteral("Fondo Fijo"));
  // The global AppData, printer and application objects are reset while `application` still lives;
  // it is destroyed only when main returns.
  ResetAppData();
  kit::ResetPrinter();
  kit::ResetApplication();
  return exit_code;
}
