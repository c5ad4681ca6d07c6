#include "admin/format_file.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "helpers/vappdata.h"
#include "helpers/vtoolsdisk.h"
#include "platform/os/path.h"

namespace admin {

bool IsPlainFormatName(std::string_view name) {
  if (name.empty() || name == ".") return false;
  if (name.find_first_of("/\\:") != std::string_view::npos) return false;
  return name.find("..") == std::string_view::npos;
}

std::string FormatFilePath(std::string_view name, os::Env& env) {
  if (!IsPlainFormatName(name)) return "";
  const xbase::Value folder = OptionalSetting("DIR_Formatos");
  const std::string folder_name = folder.is_text() ? os::WithTrailingSeparator(folder.text()) : std::string();
  const std::string path = helpers::NativeFileName(folder_name + std::string(name), env);
  std::error_code error;
  const std::filesystem::file_status link = std::filesystem::symlink_status(path, error);
  if (error || !std::filesystem::exists(link)) return path;  // missing, and no link: it may be created
  // A plain name that is not a link is in the folder by construction.
  if (!std::filesystem::is_symlink(link)) return path;
  const std::filesystem::path real = std::filesystem::canonical(path, error);
  if (error) return "";  // a link to nothing
  const std::string base_name = os::FolderOf(path);
  const std::filesystem::path base = std::filesystem::canonical(base_name.empty() ? "." : base_name, error);
  if (error) return "";
  const auto [inside, rest] = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
  return inside == base.end() && rest != real.end() ? path : std::string();
}

std::string PrepareFormatFile(std::string_view name, os::Env& env) {
  const std::string path = FormatFilePath(name, env);
  if (path.empty()) return "";
  if (env.FileExists(path)) return path;
  if (!env.CreateFolders(os::FolderOf(path)).ok()) return "";
  std::unique_ptr<os::File> file;
  const os::OpenOptions options{os::Access::kReadWrite, os::Share::kDenyNone, os::Create::kOpenOrCreate};
  if (!env.OpenFile(path, options, file).ok()) return "";
  return path;
}

}  // namespace admin
