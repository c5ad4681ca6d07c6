/*
 * Finds, opens and, when needed, creates the print-format files of the folder named by the
 * DIR_Formatos setting. A name is checked as plain first, then joined to that folder. Every open
 * goes through OpenFormatFile, which opens by folder and file name through `env`.
 * PrepareFormatFile chains these steps, creating the folder and then the file when the first open
 * finds nothing.
 */
#include "admin/format_file.h"

#include "helpers/vappdata.h"
#include "helpers/vtoolsdisk.h"
#include "platform/os/path.h"

namespace admin {

bool IsPlainFormatName(std::string_view name) {
  // For example, "a.fmt" passes, while "sub/a.fmt", "C:a" and even "x..y" are refused.
  if (name.empty() || name == ".") return false;
  if (name.find_first_of("/\\:") != std::string_view::npos) return false;
  return name.find("..") == std::string_view::npos;
}

std::string FormatFilePath(std::string_view name, os::Env& env) {
  if (!IsPlainFormatName(name)) return "";
  const xbase::Value folder = OptionalSetting("DIR_Formatos");
  // When the setting is absent or not text, the name is resolved with no folder prefix.
  const std::string folder_name = folder.is_text() ? os::WithTrailingSeparator(folder.text()) : std::string();
  return helpers::NativeFileName(folder_name + std::string(name), env);
}

os::Status OpenFormatFile(const std::string& path, os::Create create, std::unique_ptr<os::File>& file, os::Env& env) {
  const bool creating = create == os::Create::kCreateNew;
  // Only kCreateNew opens read-write; every other `create` becomes a read-only kOpenExisting.
  const os::OpenOptions options{creating ? os::Access::kReadWrite : os::Access::kRead, os::Share::kDenyNone,
                                creating ? os::Create::kCreateNew : os::Create::kOpenExisting};
  return env.OpenFileInFolder(os::FolderOf(path), os::FileNameOf(path), options, file);
}

std::string PrepareFormatFile(std::string_view name, os::Env& env) {
  const std::string path = FormatFilePath(name, env);
  if (path.empty()) return "";
  std::unique_ptr<os::File> file;
  os::Status status = OpenFormatFile(path, os::Create::kOpenExisting, file, env);
  if (status.kind() == os::ErrorKind::kNotFound) {
    const std::string folder = os::FolderOf(path);
    // A path with no folder part skips folder creation; a folder that cannot be made gives "".
    if (!folder.empty() && !env.CreateFolders(folder).ok()) return "";
    status = OpenFormatFile(path, os::Create::kCreateNew, file, env);
    // Made by someone else in the meantime: judged as any existing file.
    if (status.kind() == os::ErrorKind::kExists) status = OpenFormatFile(path, os::Create::kOpenExisting, file, env);
  }
  // The opened file is closed as `file` goes out of scope; only the path is handed back.
  return status.ok() ? path : std::string();
}

}  // namespace admin
