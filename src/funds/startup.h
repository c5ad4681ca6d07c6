#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "shell/app_velkosoftware.h"

namespace funds {

// Registers by name every function that expressions and scripts may call: the record functions
// of the table layer, the helpers, the settings functions, the main frame's and the product's
// own. Functions with effects outside their result go into the full registry only. Call once at
// start, before any expression is compiled.
void RegisterSystemFunctions();

// The product's settings object with its values (SetProductSettings); the main window loads the
// defaults, the application INI and the folders (INITSYSTEM) when it is built.
void PrepareSettings();

// The settings of a program without the main window: PrepareSettings, then the defaults, the
// application INI of the current folder and the folders it names (INITSYSTEM). Answers why the
// program must not start (StartRefusal), or "" to go on. requires: the current folder is the
// program's home folder.
std::string PrepareToolSettings();

// The main window the program runs with: the framework's frame with the product's table
// opening as its OnAppInit handler.
// Until the product's own main window takes them over, the first start of the data
// (OpenFirstData, with the dictionary shipped beside the executable) is its table opening.
class StartWindow : public App_VelkoSoftware {
 public:
  StartWindow();
  void UseDataBases() override;

 private:
  std::string shipped_dictionary_;
};

// Builds the main window, shows it (the start-up runs inside the first Show) and runs the message
// loop until the window is gone; then closes whatever is still open and answers the loop's exit
// code. When the settings refuse the start (App_VelkoSoftware::start_refusal), nothing is shown:
// `refusal` takes the reason and the answer is 1. requires: a QApplication, the settings
// (PrepareSettings) and the registered functions.
int RunMainWindow(std::string& refusal);

// The program's home folder, where "FondoFijoV.Ini" lives and against which the relative folders
// of the settings resolve: $FONDOFIJO_HOME, or ~/FondoFijo.
std::filesystem::path HomeFolder();

// Creates `folder` when missing and makes it the current folder; false, with the reason in
// `error_text`, when it cannot.
bool EnterFolder(const std::filesystem::path& folder, std::string& error_text);

// The first start of the data, until the main window takes it over: AppData:oDataSource becomes
// the data source of DIR_Datos (CDX_DATASOURCE); the shipped dictionary `shipped_dictionary` is
// copied into DIR_Drivers when none is there (any case); and when the data folder holds no table
// the installation runs unattended (VDBFInstall mode 1 with lAuto). A data folder that cannot be
// listed is not empty. requires: PrepareSettings ran; a QApplication exists.
void OpenFirstData(const std::string& shipped_dictionary);

}  // namespace funds
