#include "admin/format_file.h"

#include <memory>

#include "helpers/vappdata.h"
#include "helpers/vtoolsdisk.h"
#include "platform/os/path.h"

namespace admin {

bool IsPlainFormatName(std::string_view name) {
  if (name.empty() || name == ".") return false;
  if (name.find_first_of("/\\:") != std::string_view::npos) return false;
  return name.find("..") == std::string_view::npos;
}

std::string PrepareFormatFile(std::string_view name, os::Env& env) {
  if (!IsPlainFormatName(name)) return "";
  const xbase::Value folder = OptionalSetting("DIR_Formatos");
  const std::string folder_name = folder.is_text() ? os::WithTrailingSeparator(folder.text()) : std::string();
  const std::string path = helpers::NativeFileName(folder_name + std::string(name), env);
  if (env.FileExists(path)) return path;
  if (!env.CreateFolders(os::FolderOf(path)).ok()) return "";
  std::unique_ptr<os::File> file;
  const os::OpenOptions options{os::Access::kReadWrite, os::Share::kDenyNone, os::Create::kOpenOrCreate};
  if (!env.OpenFile(path, options, file).ok()) return "";
  return path;
}

}  // namespace admin
