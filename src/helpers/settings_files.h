#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// The logged-in user's name (AppData:TAppUser:cName) without blanks around it; "" for none.
std::string LoggedUserName();

// Whether a user name may name a file in the users folder: not empty, and holding no "/", no
// "\", no "..", no ":" and no control character.
bool IsUsableUserName(std::string_view name);

}  // namespace helpers
