#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/kit/data/ini_file.h"

// The three levels at which the format and printer parameters are kept, without windows: the
// general level (the application INI that start-up reads), a branch's ".cfg" file in the system
// folder and a user's ".cfg" file in the users folder; loading a level's section into the
// settings and saving a level in one change of its file.
namespace printing {

enum class ParamsLevel { kNone, kGeneral, kBranch, kUser };

// The level files, as native paths; nullopt when the level cannot name one: no application INI
// name, or a branch code or user name that is no plain file name (helpers::IsUsableUserName).
std::optional<std::string> GeneralLevelFile();
std::optional<std::string> BranchLevelFile(std::string_view code);
std::optional<std::string> UserLevelFile(std::string_view user);

// The branch code a branch list's text names: its second "-" part (the whole text without "-"),
// trimmed; AppData:cAlmacen trimmed for an empty text (the list is never filled here).
std::string BranchCodeOf(const QString& list_text);

// The user list: the names of the user files ("*.AcV", case ignored) of the users folder,
// without extension, sorted without regard to case; `selected` is the logged-in user's entry
// (-1 when none is listed).
struct UserChoices {
  QStringList names;
  int selected = -1;
};
UserChoices UserChoicesFromFolder();

// Loads `section` of the file at `path` into the settings (DATAFROMINI); a missing file loads
// nothing.
void LoadLevelSection(const std::string& path, std::string_view section);

// Writes every entry of `sections` to `file` in one locked change (kit::IniFile::WriteSections).
// nullopt when saved; otherwise the message for the user (SaveFailureText), and the file is as
// it was.
std::optional<QString> SaveLevel(kit::IniFile& file, const std::vector<kit::IniSection>& sections);
// "No se pudieron grabar los parámetros en " + the file + ":" + why.
QString SaveFailureText(const std::string& path, const os::Status& status);

}  // namespace printing
