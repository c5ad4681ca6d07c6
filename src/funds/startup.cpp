#include "funds/startup.h"

#include "funds/fondofijo.h"
#include "funds/initsystem.h"
#include "funds/tappdata.h"
#include "helpers/settings_functions.h"
#include "helpers/vcipherkeys.h"
#include "helpers/vappdata.h"
#include "helpers/vdatabases.h"
#include "helpers/vfilefunctions.h"
#include "helpers/vfunctions.h"
#include "platform/dbf/work_area.h"
#include "platform/kit/x_application.h"
#include "screen/dataset_filters.h"
#include "screen/mkreindex.h"
#include "screen/vdbuse.h"
#include "screen/vmessage.h"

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
  RegisterFrameFunctions();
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

void StartWindow::UseDataBases() {}

int RunMainWindow() {
  int exit_code = 0;
  {
    auto window = std::make_shared<StartWindow>();
    window->New();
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

}  // namespace funds
