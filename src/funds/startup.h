#pragma once

#include <string>

namespace funds {

// Registers by name every function that expressions and scripts may call: the record functions
// of the table layer, the helpers, the settings functions and the product's own. Functions with
// effects outside their result go into the full registry only. Call once at start, before any
// expression is compiled.
void RegisterSystemFunctions();

// The start of the program up to its main window: the product's settings object with its
// values, the defaults and the application INI of the current folder (INITSYSTEM), and the
// folders it names. requires: the current folder is the program's home folder.
void PrepareSettings();

// The first start of the data, until the main window takes it over: AppData:oDataSource becomes
// the data source of DIR_Datos (CDX_DATASOURCE); the shipped dictionary `shipped_dictionary` is
// copied into DIR_Drivers when none is there (any case); and when the data folder holds no table
// the installation runs unattended (VDBFInstall mode 1 with lAuto). A data folder that cannot be
// listed is not empty. requires: PrepareSettings ran; a QApplication exists.
void OpenFirstData(const std::string& shipped_dictionary);

}  // namespace funds
