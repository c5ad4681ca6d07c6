#pragma once

#include <memory>
#include <string>

#include "shell/app_velkosoftware.h"

namespace funds {

// Registers by name every function that expressions and scripts may call: the record functions
// of the table layer, the helpers, the settings functions, the main frame's and the product's
// own. Functions with effects outside their result go into the full registry only. Call once at
// start, before any expression is compiled.
void RegisterSystemFunctions();

// The start of the program up to its main window: the product's settings object with its
// values, the defaults and the application INI of the current folder (INITSYSTEM), and the
// folders it names. Answers why the program must not start, in Spanish (a cipher key of the INI
// of the wrong length: data enciphered with it would be unreadable at the other stations), or
// "" to go on. requires: the current folder is the program's home folder.
std::string PrepareSettings();

// The main window the program runs with: the framework's frame with the product's table
// opening as its OnAppInit handler.
class StartWindow : public App_VelkoSoftware {
 public:
  void UseDataBases() override;
};

// Builds the main window, shows it (the start-up runs inside the first Show) and runs the message
// loop until the window is gone; then closes whatever is still open and answers the loop's exit
// code. requires: a QApplication, the settings (PrepareSettings) and the registered functions.
int RunMainWindow();

}  // namespace funds
