#include "helpers/vtoolsdisk.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "helpers/vfile.h"
#include "platform/kit/app/x_app_data.h"
#include "platform/os/codepage.h"
#include "platform/os/path.h"
#include "platform/os/process.h"
#include "platform/os/system_info.h"
#include "platform/xbase/dates.h"

namespace {

constexpr int64_t kSectorsPerCluster = 8;
constexpr int64_t kBytesPerSector = 512;

xbase::Value SettingsMember(std::string_view name) {
  const std::shared_ptr<kit::XAppData> settings = kit::XAppData::Current();
  if (!settings || !settings->HasMember(name)) return {};
  return settings->Get(name);
}

// Whether `text` is well-formed UTF-8 (ASCII included).
bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                                                           : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

std::string FolderOrTemp(const xbase::Value& path) {
  if (path.is_text() && !path.text().empty()) return helpers::NativeFileName(path.text());
  return os::TempFolder();
}

bool HoldsData(os::Env& env, const std::string& path) {
  std::unique_ptr<os::File> file;
  uint64_t size = 0;
  return env.OpenFile(path, {}, file).ok() && file->Size(size).ok() && size > 0;
}

// The files of the names this process answered, until they are reclaimed.
struct AnsweredFiles {
  std::mutex mutex;
  std::vector<std::string> paths;
};

AnsweredFiles& Answered() {
  static AnsweredFiles* answered = new AnsweredFiles;  // used by the exit handler: never destroyed
  return *answered;
}

void ReclaimAtExit() { helpers::ReclaimUnkeptTemporaryFiles(); }

void Remember(const std::string& path) {
  static const bool at_exit = (std::atexit(ReclaimAtExit), true);
  (void)at_exit;
  AnsweredFiles& answered = Answered();
  std::lock_guard lock(answered.mutex);
  answered.paths.push_back(path);
}

// The unique-name search shared by the three functions; answers the candidate's number.
int64_t UniqueNumber(const std::string& folder, std::string_view extension, std::string_view root) {
  os::Env& env = *os::Env::Default();
  const os::OpenOptions create_new{os::Access::kReadWrite, os::Share::kDenyNone, os::Create::kCreateNew};
  for (int64_t number = 1;; ++number) {
    const std::string name = std::string(root) + std::to_string(number) + "." + std::string(extension);
    const std::string path = os::JoinPath(folder, name);
    std::unique_ptr<os::File> file;
    os::Status status = env.OpenFile(path, create_new, file);
    // An old file of the same root that nobody holds open is removed and its name taken; the
    // removal is refused while any open of it exists. An empty one is passed over: it may be a
    // name just answered to another search whose caller has not written it yet.
    if (status.kind() == os::ErrorKind::kExists && HoldsData(env, path) && env.RemoveFile(path).ok()) {
      status = env.OpenFile(path, create_new, file);
    }
    if (status.ok()) {
      Remember(path);
      return number;
    }
    // A folder that cannot hold new files would make the search endless: give the first name.
    if (status.kind() != os::ErrorKind::kExists && status.kind() != os::ErrorKind::kSharing && number >= 1000) {
      return 1;
    }
  }
}

std::string Replace(std::string_view text, std::string_view what, std::string_view with) {
  std::string out;
  size_t position = 0;
  for (size_t found; (found = text.find(what, position)) != std::string_view::npos; position = found + what.size()) {
    out.append(text.substr(position, found - position));
    out.append(with);
  }
  out.append(text.substr(position));
  return out;
}

}  // namespace

namespace helpers {

std::string NativeFileName(std::string_view name, os::Env& env) {
  if (!name.empty() && name.front() == '/') {
    // A native path made by the program is UTF-8; one a setting holds (a folder of the INI's
    // section DIR) is code-page 1252, whose letters past ASCII never read as UTF-8.
    return os::ResolvePath(env, "/", IsUtf8(name) ? std::string(name) : os::Cp1252ToUtf8(name));
  }
  // Names from settings and scripts are code-page 1252 text; names on disk are UTF-8.
  return os::ResolvePath(env, ".", os::Cp1252ToUtf8(name));
}

void ReclaimUnkeptTemporaryFiles() {
  os::Env& env = *os::Env::Default();
  AnsweredFiles& answered = Answered();
  std::lock_guard lock(answered.mutex);
  std::erase_if(answered.paths, [&env](const std::string& path) {
    if (!env.FileExists(path) || HoldsData(env, path)) return true;  // gone, or kept by its caller
    return env.RemoveFile(path).ok();  // refused while an open holds it: tried again later
  });
}

}  // namespace helpers

std::string VFILEUNIQUE(const xbase::Value& cPath, std::string_view cExtension, std::string_view cRoot) {
  const int64_t number = UniqueNumber(FolderOrTemp(cPath), cExtension, cRoot);
  return std::string(cRoot) + std::to_string(number) + "." + std::string(cExtension);
}

std::string VFILENAMEUNIQUE(const xbase::Value& cPath, std::string_view cExtension,
                            std::optional<std::string_view> cRoot) {
  const std::string root = cRoot ? std::string(*cRoot) : VFILETEMP();
  return root + std::to_string(UniqueNumber(FolderOrTemp(cPath), cExtension, root));
}

std::string VFULLFILENAMEUNIQUE(const xbase::Value& cPath, std::string_view cExtension, std::string_view cRoot) {
  return VFILEUNIQUE(cPath, cExtension, cRoot);
}

std::string VFILETEMP() {
  xbase::Value working = SettingsMember("bFechadeTrabajo");
  if (working.is_block()) working = working.block().Call({});
  const xbase::Timestamp now = xbase::Now();
  const xbase::Date day = working.is_date() && !working.date().empty() ? working.date() : xbase::TimestampDate(now);
  // "yyyymmddhhmmssfff": the time's six digits follow the date's eight.
  return xbase::DateToKey(day) + xbase::TimestampToKey(now).substr(8, 6);
}

std::optional<int> VMAKETREEDIR(std::string_view cFolder) {
  os::Env& env = *os::Env::Default();
  const std::string native = helpers::NativeFileName(cFolder);
  if (env.FolderExists(native)) return std::nullopt;
  // Level by level, as the folder's parts accumulate; existing levels are passed over.
  int code = 0;
  const bool absolute = !native.empty() && native.front() == '/';
  std::string level = absolute ? "/" : "";
  size_t start = absolute ? 1 : 0;
  while (start <= native.size()) {
    size_t slash = native.find('/', start);
    if (slash == std::string::npos) slash = native.size();
    if (slash > start) {
      level = os::JoinPath(level, native.substr(start, slash - start));
      if (!env.FolderExists(level)) code = WindowsErrorCode(env.CreateFolders(level));
    }
    start = slash + 1;
  }
  return code;
}

std::string VREADFILE(std::string_view cFile) {
  if (!os::Env::Default()->FileExists(helpers::NativeFileName(cFile))) return "";
  auto file = std::make_shared<vFile>();
  file->New(cFile, 0);
  std::string text;
  while (file->Open() && !file->lEoF()) text += file->ReadLine();
  return text;
}

bool VWRITEFILE(std::string_view cFile, std::string_view cText) {
  os::Env& env = *os::Env::Default();
  std::unique_ptr<os::File> file;
  const os::OpenOptions truncate{os::Access::kReadWrite, os::Share::kDenyWrite, os::Create::kTruncate};
  if (!env.OpenFile(helpers::NativeFileName(cFile), truncate, file).ok()) return false;
  return file->WriteAt(0, {reinterpret_cast<const std::byte*>(cText.data()), cText.size()}).ok();
}

bool VERASE(std::string_view cFile) {
  os::Env& env = *os::Env::Default();
  const std::string native = helpers::NativeFileName(cFile);
  if (!env.FileExists(native)) return true;
  return env.RemoveFile(native).ok();
}

bool VEXPLORER(const xbase::Value& cFolder) {
  xbase::Value folder = cFolder;
  if (folder.is_nil()) folder = SettingsMember("EXCEL_Directorio");
  const std::string name = folder.is_text() ? folder.text() : "";
  return os::OpenWithDefaultProgram(helpers::NativeFileName(name));
}

std::string VFILENAMEONLY(std::string_view cPathFile) {
  return os::WithoutExtension(os::FileNameOf(cPathFile));
}

std::string VFILENAMEEXT(std::string_view cPathFile) {
  const std::string name = os::FileNameOf(cPathFile);
  return os::WithoutExtension(name) + "." + os::ExtensionOf(name).substr(os::ExtensionOf(name).empty() ? 0 : 1);
}

std::string MASKBINDATA(std::string_view cText) {
  return Replace(Replace(cText, std::string_view("\x1A", 1), "\\\\#26//"), std::string_view("\0", 1), "\\\\#00//");
}

std::string UNMASKBINDATA(std::string_view cText) {
  return Replace(Replace(cText, "\\\\#26//", std::string_view("\x1A", 1)), "\\\\#00//", std::string_view("\0", 1));
}

bool GETDISKFREESPACE(std::string_view cRoot, DiskGeometry& geometry) {
  os::DiskSpace space;
  if (!os::DiskSpaceOf(helpers::NativeFileName(cRoot), space).ok()) return false;
  constexpr int64_t kCluster = kSectorsPerCluster * kBytesPerSector;
  geometry = {kSectorsPerCluster, kBytesPerSector, int64_t(space.free_bytes) / kCluster,
              int64_t(space.total_bytes) / kCluster};
  return true;
}

double ESPACIOLIBREEN(std::string_view cDrive) {
  DiskGeometry geometry;
  if (!GETDISKFREESPACE(cDrive, geometry)) return 0;
  return double(geometry.sectors_per_cluster) * double(geometry.bytes_per_sector) * double(geometry.free_clusters);
}

double CAPACIDADTOTALEN(std::string_view cDrive) {
  DiskGeometry geometry;
  if (!GETDISKFREESPACE(cDrive, geometry)) return 0;
  return double(geometry.sectors_per_cluster) * double(geometry.bytes_per_sector) * double(geometry.total_clusters);
}
