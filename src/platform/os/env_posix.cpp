#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/os/env.h"
#include "platform/os/posix_error.h"
#include "platform/os/posix_file.h"
#include "platform/os/share_mode.h"

namespace os {
namespace {

// Holds a kExclusive share mode on a file while it is removed or replaced, so that the change
// is refused while the file is open (as Windows refuses it) and no open can slip in between
// the check and the change. A file this process may not read cannot be checked and is changed
// unguarded: the operating system's own permission check then decides.
class RemovalGuard {
 public:
  RemovalGuard() = default;
  ~RemovalGuard() {
    if (fd_ >= 0) close(fd_);
  }
  RemovalGuard(const RemovalGuard&) = delete;
  RemovalGuard& operator=(const RemovalGuard&) = delete;

  Status Take(const std::string& path, const char* operation) {
    do {
      fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
      if (errno == ENOENT || errno == ENOTDIR) return ErrnoStatus(errno, path, operation);
      return Status::Ok();
    }
    Status status = AcquireShareMode(fd_, Access::kRead, Share::kExclusive, path);
    if (status.kind() == ErrorKind::kSharing) {
      return Status::Error(ErrorKind::kSharing, kSharingViolation, path, operation);
    }
    return status;
  }

 private:
  int fd_ = -1;
};

bool StatPath(const std::string& path, struct stat& info) { return stat(path.c_str(), &info) == 0; }

class PosixEnv final : public Env {
 public:
  Status OpenFile(const std::string& path, const OpenOptions& options, std::unique_ptr<File>& file) override {
    return OpenPosixFile(path, options, file);
  }

  Status OpenFileInFolder(const std::string& folder, const std::string& name, const OpenOptions& options,
                          std::unique_ptr<File>& file) override {
    return OpenPosixFileInFolder(folder, name, options, file);
  }

  bool FileExists(const std::string& path) override {
    struct stat info {};
    return StatPath(path, info) && !S_ISDIR(info.st_mode);
  }

  bool FolderExists(const std::string& path) override {
    struct stat info {};
    return StatPath(path, info) && S_ISDIR(info.st_mode);
  }

  Status GetFileStamp(const std::string& path, FileStamp& stamp) override {
    struct stat info {};
    if (!StatPath(path, info)) return ErrnoStatus(errno, path, "stat");
    if (S_ISDIR(info.st_mode)) return Status::Error(ErrorKind::kAccess, EISDIR, path, "stat");
    stamp.size = uint64_t(info.st_size);
    stamp.modified_ns = int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + int64_t(info.st_mtim.tv_nsec);
    stamp.status_changed_ns = int64_t(info.st_ctim.tv_sec) * 1'000'000'000 + int64_t(info.st_ctim.tv_nsec);
    return Status::Ok();
  }

  Status RemoveFile(const std::string& path) override {
    RemovalGuard guard;
    Status status = guard.Take(path, "remove");
    if (!status.ok()) return status;
    if (unlink(path.c_str()) != 0) return ErrnoStatus(errno, path, "remove");
    return Status::Ok();
  }

  Status RenameFile(const std::string& from, const std::string& to) override {
    struct stat from_info {};
    struct stat to_info {};
    if (!StatPath(from, from_info)) return ErrnoStatus(errno, from, "rename");
    const bool to_exists = StatPath(to, to_info);
    if (to_exists && from_info.st_dev == to_info.st_dev && from_info.st_ino == to_info.st_ino) {
      return Status::Ok();  // the same file: rename(2) leaves it as it is
    }
    RemovalGuard from_guard;
    Status status = from_guard.Take(from, "rename");
    if (!status.ok()) return status;
    RemovalGuard to_guard;
    if (to_exists) {
      status = to_guard.Take(to, "rename");
      if (!status.ok() && status.kind() != ErrorKind::kNotFound) return status;
    }
    if (rename(from.c_str(), to.c_str()) != 0) return ErrnoStatus(errno, from, "rename");
    return Status::Ok();
  }

  Status CreateFolders(const std::string& path) override {
    if (path.empty()) return Status::Error(ErrorKind::kInvalid, EINVAL, path, "create folder");
    size_t position = 0;
    while (position != std::string::npos) {
      position = path.find('/', position + 1);
      std::string prefix = path.substr(0, position);
      if (prefix.empty() || prefix.back() == '/') continue;
      if (mkdir(prefix.c_str(), 0777) == 0) continue;
      int error = errno;
      if (error != EEXIST) return ErrnoStatus(error, prefix, "create folder");
      if (!FolderExists(prefix)) return Status::Error(ErrorKind::kExists, ENOTDIR, prefix, "create folder");
    }
    return Status::Ok();
  }

  Status SyncFolder(const std::string& path) override {
    int fd;
    do {
      fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return ErrnoStatus(errno, path, "sync folder");
    int result;
    do {
      result = fsync(fd);
    } while (result != 0 && errno == EINTR);
    int error = result != 0 ? errno : 0;
    close(fd);
    // Some file systems cannot sync a folder; the rename is as durable as they make it.
    if (error == EINVAL) return Status::Ok();
    return ErrnoStatus(error, path, "sync folder");
  }

  Status ListFolder(const std::string& path, std::vector<FolderEntry>& entries) override {
    entries.clear();
    DIR* folder = opendir(path.c_str());
    if (folder == nullptr) return ErrnoStatus(errno, path, "list folder");
    const int folder_fd = dirfd(folder);
    for (;;) {
      errno = 0;
      struct dirent* entry = readdir(folder);
      if (entry == nullptr) break;
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      FolderEntry item;
      item.name = std::move(name);
      struct stat info {};
      if (fstatat(folder_fd, entry->d_name, &info, 0) == 0) {
        item.is_folder = S_ISDIR(info.st_mode);
        if (!item.is_folder) item.size = static_cast<uint64_t>(info.st_size);
        item.modified = static_cast<int64_t>(info.st_mtime);
      }
      entries.push_back(std::move(item));
    }
    int error = errno;
    closedir(folder);
    if (error != 0) return ErrnoStatus(error, path, "list folder");
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return Status::Ok();
  }

  Status GetDiskSpace(const std::string& path, DiskSpace& space) override {
    struct statvfs info {};
    if (statvfs(path.c_str(), &info) != 0) return ErrnoStatus(errno, path, "disk space");
    // Free space as the caller may use it (not counting blocks kept for the superuser).
    space.free_bytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
    space.total_bytes = static_cast<uint64_t>(info.f_blocks) * info.f_frsize;
    return Status::Ok();
  }
};

}  // namespace

Env* Env::Default() {
  static PosixEnv* env = new PosixEnv;  // never destroyed: usable until the process ends
  return env;
}

}  // namespace os
