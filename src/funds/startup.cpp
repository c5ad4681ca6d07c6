#include "funds/startup.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "admin/table_dictionary.h"
#include "admin/vdbfinstall.h"
#include "admin/vnetwork.h"
#include "funds/fondofijo.h"
#include "funds/initsystem.h"
#include "funds/tappdata.h"
#include "helpers/settings_functions.h"
#include "helpers/vappdata.h"
#include "helpers/vcipherkeys.h"
#include "helpers/vdatabases.h"
#include "helpers/vfilefunctions.h"
#include "helpers/vfunctions.h"
#include "helpers/vmiscellaneous.h"
#include "helpers/vtoolsdisk.h"
#include "platform/os/debug_output.h"
#include "platform/dbf/work_area.h"
#include "screen/dataset_filters.h"
#include "screen/mkreindex.h"
#include "screen/vdbuse.h"
#include "screen/vmessage.h"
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
  RegisterDataSetFunctions();
  RegisterTableOpeningFunctions();
  RegisterReindexFunctions();
  RegisterUserFunctions();
  RegisterFirstUserFunction();
  admin::RegisterNetworkFunctions();
  admin::RegisterInstallFunctions();
  RegisterFundsFunctions();
}

std::string PrepareSettings() {
  CreateTAppData();
  SetProductSettings();
  INITSYSTEM(AppData().Get("cFileIni"));
  const std::string problem = CipherKeyProblem();
  if (problem.empty()) return "";
  return problem + "\r\nCorrija " + AppData().Get("cFileIni").text() + "; el programa no puede iniciar.";
}

std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("FONDOFIJO_HOME"); home != nullptr && *home != '\0') return home;
  const char* user_home = std::getenv("HOME");
  return std::filesystem::path(user_home != nullptr ? user_home : ".") / "FondoFijo";
}

bool EnterFolder(const std::filesystem::path& folder, std::string& error_text) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!error) std::filesystem::current_path(folder, error);
  if (error) error_text = error.message();
  return !error;
}

void OpenFirstData(const std::string& shipped_dictionary) {
  VAppData& settings = AppData();
  auto data_source = CDX_DATASOURCE();
  settings.Set("oDataSource", xbase::Value::FromObject(data_source));

  const std::string dictionary = admin::DictionaryPath();
  std::error_code error;
  if (!std::filesystem::exists(dictionary, error) && std::filesystem::exists(shipped_dictionary, error)) {
    std::filesystem::copy_file(shipped_dictionary, dictionary, error);
    if (error) os::DebugOutput("No se pudo copiar el diccionario de tablas: " + error.message());
  }

  const xbase::Value tables = data_source->GetTables();
  if (!tables.is_array() || !tables.array().empty()) return;
  auto window = VDBFInstall::Make(1);
  window->set_automatic(true);
  window->New();
  window->ShowModal();
}

}  // namespace funds
