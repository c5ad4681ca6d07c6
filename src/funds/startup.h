#pragma once

#include <filesystem>
#include <string>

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

// Builds the main window (TFondoFijoMain), shows it (the start-up runs inside the first Show)
// and runs the message loop until the window is gone; then closes whatever is still open and
// answers the loop's exit code. When the settings refuse the start (App_VelkoSoftware::start_refusal), nothing is shown:
// `refusal` takes the reason and the answer is 1. requires: a QApplication, the settings
// (PrepareSettings) and the registered functions.
int RunMainWindow(std::string& refusal);

// The program's home folder, where "FondoFijoV.Ini" lives and against which the relative folders
// of the settings resolve: $FONDOFIJO_HOME, or ~/FondoFijo.
std::filesystem::path HomeFolder();

// Creates `folder` when missing and makes it the current folder; false, with the reason in
// `error_text`, when it cannot.
bool EnterFolder(const std::filesystem::path& folder, std::string& error_text);

}  // namespace funds
