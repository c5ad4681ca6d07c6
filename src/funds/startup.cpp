/*
 * Prepares the process for the fund program and runs it. It registers the named functions, builds
 * the product's settings object and runs the main window. A tool skips the window and runs
 * INITSYSTEM itself. HomeFolder and EnterFolder pick the folder that becomes the current one,
 * which INITSYSTEM then treats as home.
 */
#include "funds/startup.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <QCoreApplication>

#include "admin/table_dictionary.h"
#include "admin/vdbfinstall.h"
#include "admin/vnetwork.h"
#include "funds/fondofijo.h"
#include "funds/initsystem.h"
#include "funds/tappdata.h"
#include "funds/tfondofijomain.h"
#include "helpers/settings_functions.h"
#include "helpers/vappdata.h"
#include "helpers/vdatabases.h"
#include "helpers/vfilefunctions.h"
#include "helpers/vfunctions.h"
#include "helpers/vmiscellaneous.h"
#include "helpers/vtoolsdisk.h"
#include "platform/dbf/work_area.h"
#include "platform/kit/app/x_application.h"
#include "platform/os/debug_output.h"
#include "printing/vcompiler.h"
#include "reports/hardcopy.h"
#include "screen/data/dataset_filters.h"
#include "screen/data/mkreindex.h"
#include "screen/data/vdbuse.h"
#include "screen/dialogs/vmessage.h"
#include "screen/grids/msgarray.h"
#include "screen/grids/tbrwcolumn.h"
#include "shell/frame_settings.h"
#include "shell/vftpcommand.h"
#include "shell/vuser.h"
#include "shell/vuserfirst.h"

namespace funds {

void RegisterSystemFunctions() {
  dbf::RegisterRecordFunctions();
  RegisterTextDateNumberFunctions();
  RegisterFileFunctions();
  RegisterSettingsFunctions();
  RegisterDatabaseFunctions();
  RegisterMessageFunctions();
  RegisterMsgArrayFunction();
  RegisterDataSetFunctions();
  RegisterColumnFunctions();
  RegisterTableOpeningFunctions();
  RegisterReindexFunctions();
  RegisterUserFunctions();
  RegisterFirstUserFunction();
  RegisterFtpFunctions();
  admin::RegisterNetworkFunctions();
  admin::RegisterInstallFunctions();
  RegisterReportFunctions();
  RegisterFrameFunctions();
  RegisterScriptFunctions();
  RegisterFundsFunctions();
}

void PrepareSettings() {
  CreateTAppData();
  SetProductSettings();
}

std::string PrepareToolSettings() {
  PrepareSettings();
  // No cDir is given, so INITSYSTEM falls back to the current folder: the INI is looked for there
  // and the relative folders are made from there.
  INITSYSTEM(AppData().Get("cFileIni"));
  return StartRefusal();
}

int RunMainWindow(std::string& refusal) {
  int exit_code = 0;
  {
    auto window = std::make_shared<TFondoFijoMain>();
    window->New();
    refusal = window->start_refusal();
    if (!refusal.empty()) {
      // A refused start closes the window at once and returns without running the message loop or
      // the database closing below.
      window->Close(true);
      return 1;
    }
    window->Show();
    exit_code = kit::Application().Run();
    // The frame's close box and an ended start leave nothing open; anything else still open
    // closes here.
    window->Close(true);
  }
  VCLOSEDATABASES();
  VDATASOURCECLOSEALL();
  return exit_code;
}

std::filesystem::path HomeFolder() {
  // An empty FONDOFIJO_HOME counts as unset. With no HOME either, the result is the relative path
  // ./FondoFijo, resolved against whatever folder is current.
  if (const char* home = std::getenv("FONDOFIJO_HOME"); home != nullptr && *home != '\0') return home;
  const char* user_home = std::getenv("HOME");
  return std::filesystem::path(user_home != nullptr ? user_home : ".") / "FondoFijo";
}

bool EnterFolder(const std::filesystem::path& folder, std::string& error_text) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // The current folder changes only after creation succeeded. create_directories reports no error
  // for a folder that already exists, so an existing home is simply entered.
  if (!error) std::filesystem::current_path(folder, error);
  if (error) error_text = error.message();
  return !error;
}

}  // namespace funds
