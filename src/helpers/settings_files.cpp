#include "helpers/settings_files.h"

#include "helpers/vappdata.h"
#include "helpers/vtoolsdisk.h"
#include "helpers/vtoolsstring.h"
#include "platform/xbase/error.h"
#include "platform/xbase/object.h"

namespace helpers {
namespace {

std::string SettingsText(std::string_view member) {
  const xbase::Value value = OptionalSetting(member);
  return value.is_text() ? value.text() : std::string();
}

}  // namespace

std::string SystemFolderPath() { return NativeFileName(SettingsText("DIR_Sistema")); }

std::string LoggedUserName() {
  std::string name;
  xbase::GuardedStep(
      [&] {
        const xbase::Value user = OptionalSetting("TAppUser");
        if (!user.is_object() || !user.object().HasMember("cName")) return;
        const xbase::Value value = user.object().Get("cName");
        if (value.is_text()) name = std::string(TrimBlanks(value.text()));
      },
      [](const xbase::ErrorRef&) {});
  return name;
}

bool IsUsableUserName(std::string_view name) {
  if (name.empty() || name.find("..") != std::string_view::npos) return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

std::optional<std::string> SettingsFilePath(SettingsFile file) {
  switch (file) {
    case SettingsFile::kApplication: {
      const std::string name(TrimBlanks(SettingsText("cFileIni")));
      if (name.empty()) return std::nullopt;
      return NativeFileName(name);
    }
    case SettingsFile::kUser:
      return UserSettingsFilePath(LoggedUserName());
  }
  return std::nullopt;
}

std::optional<std::string> UserSettingsFilePath(std::string_view name) {
  const std::string_view trimmed = TrimBlanks(name);
  if (!IsUsableUserName(trimmed)) return std::nullopt;
  return NativeFileName(SettingsText("DIR_Usuarios") + std::string(trimmed) + ".cfg");
}

std::optional<std::string> BranchSettingsFilePath(std::string_view code) {
  const std::string_view trimmed = TrimBlanks(code);
  if (!IsUsableUserName(trimmed)) return std::nullopt;
  return NativeFileName(SettingsText("DIR_Sistema") + std::string(trimmed) + ".cfg");
}

QString WriteFailureReason(const os::Status& status) {
  switch (status.kind()) {
    case os::ErrorKind::kSharing: return QStringLiteral("el archivo está en uso.");
    case os::ErrorKind::kLockRefused: return QStringLiteral("otro usuario lo está grabando.");
    case os::ErrorKind::kAccess: return QStringLiteral("no hay permiso para escribirlo.");
    default: return QString::fromStdString(status.ToString());
  }
}

}  // namespace helpers
