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
    case SettingsFile::kUser: {
      const std::string name = LoggedUserName();
      if (!IsUsableUserName(name)) return std::nullopt;
      return NativeFileName(SettingsText("DIR_Usuarios") + name + ".cfg");
    }
  }
  return std::nullopt;
}

}  // namespace helpers
