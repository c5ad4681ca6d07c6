/*
 * Maps each parameter level to its settings file through the helpers' path functions, turns a
 * branch list's text into a branch code, builds the user list with the logged-in user preselected,
 * and loads or saves a level's section. Loading goes through the DATAFROMINI script function.
 * Saving goes through kit::IniFile::WriteSections, and a failure is turned into a message for the
 * user.
 */
#include "printing/params_levels.h"

#include <algorithm>

#include "helpers/settings_files.h"
#include "helpers/vappdata.h"
#include "helpers/vtoolsstring.h"
#include "platform/kit/app/qt_text.h"
#include "platform/xbase/value.h"
#include "printing/vexpparser.h"
#include "shell/frame_settings.h"
#include "shell/vuser.h"

namespace printing {

std::optional<std::string> GeneralLevelFile() {
  return helpers::SettingsFilePath(helpers::SettingsFile::kApplication);
}

std::optional<std::string> BranchLevelFile(std::string_view code) { return helpers::BranchSettingsFilePath(code); }

std::optional<std::string> UserLevelFile(std::string_view user) { return helpers::UserSettingsFilePath(user); }

std::string BranchCodeOf(const QString& list_text) {
  const std::string text = kit::ToCp1252(list_text);
  // A blank or empty text yields the configured branch code.
  if (TrimBlanks(text).empty()) return std::string(TrimBlanks(SettingText("cAlmacen")));
  const size_t dash = text.find('-');
  if (dash == std::string::npos) return std::string(TrimBlanks(text));
  const size_t next = text.find('-', dash + 1);
  // For "01 - 003 - Centro", the dash is at 3 and the next at 9, so substr(4, 5) gives " 003 ",
  // trimmed to "003". For "A-B", next is npos and the rest after the dash, "B", is taken.
  return std::string(TrimBlanks(std::string_view(text).substr(dash + 1, next == std::string::npos ? next : next - dash - 1)));
}

UserChoices UserChoicesFromFolder() {
  UserChoices choices;
  for (const std::string& name : UserNames()) choices.names.append(kit::FromCp1252(name));
  std::sort(choices.names.begin(), choices.names.end(),
            [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
  const QString logged = kit::FromCp1252(helpers::LoggedUserName());
  for (qsizetype index = 0; index < choices.names.size(); ++index) {
    // Entries are trimmed and compared without regard to case; the first match wins, and with none
    // `selected` stays -1.
    if (QString::compare(choices.names[index].trimmed(), logged, Qt::CaseInsensitive) == 0) {
      choices.selected = int(index);
      break;
    }
  }
  return choices;
}

// DATAFROMINI's returned value is discarded, so a failed load is not reported.
void LoadLevelSection(const std::string& path, std::string_view section) {
  (void)DATAFROMINI(path, xbase::Value::Text(std::string(section)));
}

QString SaveFailureText(const std::string& path, const os::Status& status) {
  return QStringLiteral("No se pudieron grabar los parámetros en ") + QString::fromStdString(path) +
         QStringLiteral(":\r\n") + helpers::WriteFailureReason(status);
}

std::optional<QString> SaveLevel(kit::IniFile& file, const std::vector<kit::IniSection>& sections) {
  const os::Status status = file.WriteSections(sections);
  // An ok status yields nullopt; any other status yields the message naming the file and the
  // reason.
  if (status.ok()) return std::nullopt;
  return SaveFailureText(file.path(), status);
}

}  // namespace printing
