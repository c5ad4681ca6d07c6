#pragma once

#include <string>

// Where the settings files and the system folder are, as native paths. Every window that reads
// or writes a settings file finds it here, so that what one saves is what the next start reads.
namespace helpers {

// The system folder (AppData:DIR_Sistema); an empty or missing setting names the home folder.
std::string SystemFolderPath();

}  // namespace helpers
