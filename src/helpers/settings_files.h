#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "platform/os/status.h"

// Where the settings files and the system folder are, as native paths. Every window that reads
// or writes a settings file finds it here, so that what one saves is what the next start reads.
namespace helpers {

// The system folder (AppData:DIR_Sistema); an empty or missing setting names the home folder.
std::string SystemFolderPath();

enum class SettingsFile {
  // The application INI: AppData:cFileIni in the home folder, the very file INITSYSTEM loads at
  // start (whatever DIR_Sistema says).
  kApplication,
  // The logged-in user's settings file: AppData:DIR_Usuarios, the user's name
  // (AppData:TAppUser:cName) trimmed, and ".cfg".
  kUser,
};

// The native path of a settings file; nullopt when none can be named: no cFileIni, no logged-in
// user, or a user name that IsUsableUserName refuses (a name is never a path).
std::optional<std::string> SettingsFilePath(SettingsFile file);

// The settings file of the user `name` (trimmed): AppData:DIR_Usuarios, the name and ".cfg";
// nullopt when IsUsableUserName refuses the name.
std::optional<std::string> UserSettingsFilePath(std::string_view name);
// The settings file of the branch `code` (trimmed): AppData:DIR_Sistema, the code and ".cfg";
// nullopt when the code is no plain file name (the rule of IsUsableUserName).
std::optional<std::string> BranchSettingsFilePath(std::string_view code);

// Why a settings file could not be written, in the user's words.
QString WriteFailureReason(const os::Status& status);

// The logged-in user's name (AppData:TAppUser:cName) without blanks around it; "" for none.
std::string LoggedUserName();

// Whether a user name may name a file in the users folder: not empty, and holding no "/", no
// "\", no "..", no ":" and no control character.
bool IsUsableUserName(std::string_view name);

}  // namespace helpers
