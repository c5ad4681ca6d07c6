#include "platform/os/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "platform/os/posix_error.h"
#include "platform/os/share_mode.h"

namespace os {
namespace {

constexpr uint64_t kMaxOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());

class PosixFile final : public File {
 public:
  PosixFile(int fd, std::string path, Access access) : fd_(fd), path_(std::move(path)), access_(access) {}
  ~PosixFile() override { close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  Status ReadAt(uint64_t offset, std::span<std::byte> buffer) override {
    size_t bytes_read = 0;
    Status status = ReadSomeAt(offset, buffer, bytes_read);
    if (!status.ok()) return status;
    if (bytes_read < buffer.size()) return Status::Error(ErrorKind::kTruncated, 0, path_, "read");
    return Status::Ok();
  }

  // Loops until the buffer is full or the file ends: pread may return fewer bytes than asked
  // for on a signal or on some file systems.
  Status ReadSomeAt(uint64_t offset, std::span<std::byte> buffer, size_t& bytes_read) override {
    bytes_read = 0;
    if (!RangeFits(offset, buffer.size())) return Invalid("read");
    while (bytes_read < buffer.size()) {
      ssize_t count = pread(fd_, buffer.data() + bytes_read, buffer.size() - bytes_read,
                            static_cast<off_t>(offset + bytes_read));
      if (count < 0) {
        if (errno == EINTR) continue;
        return ErrnoStatus(errno, path_, "read");
      }
      if (count == 0) break;
      bytes_read += static_cast<size_t>(count);
    }
    return Status::Ok();
  }

  Status WriteAt(uint64_t offset, std::span<const std::byte> data) override {
    if (access_ != Access::kReadWrite) return Status::Error(ErrorKind::kAccess, EBADF, path_, "write");
    if (!RangeFits(offset, data.size())) return Invalid("write");
    size_t written = 0;
    while (written < data.size()) {
      ssize_t count =
          pwrite(fd_, data.data() + written, data.size() - written, static_cast<off_t>(offset + written));
      if (count < 0) {
        if (errno == EINTR) continue;
        return ErrnoStatus(errno, path_, "write");
      }
      if (count == 0) return Status::Error(ErrorKind::kNoSpace, ENOSPC, path_, "write");
      written += static_cast<size_t>(count);
    }
    return Status::Ok();
  }

  Status Size(uint64_t& size) override {
    struct stat info {};
    if (fstat(fd_, &info) != 0) return ErrnoStatus(errno, path_, "stat");
    size = static_cast<uint64_t>(info.st_size);
    return Status::Ok();
  }

  Status Truncate(uint64_t size) override {
    if (access_ != Access::kReadWrite) return Status::Error(ErrorKind::kAccess, EBADF, path_, "truncate");
    if (size > kMaxOffset) return Invalid("truncate");
    while (ftruncate(fd_, static_cast<off_t>(size)) != 0) {
      if (errno != EINTR) return ErrnoStatus(errno, path_, "truncate");
    }
    return Status::Ok();
  }

  Status Sync() override {
    // fdatasync also writes the size when it changed, which is all a reader needs. A file
    // system that cannot sync data alone answers EINVAL: fall back to fsync there.
    int result;
    do {
      result = fdatasync(fd_);
    } while (result != 0 && errno == EINTR);
    if (result != 0 && errno == EINVAL) {
      do {
        result = fsync(fd_);
      } while (result != 0 && errno == EINTR);
    }
    if (result != 0) return ErrnoStatus(errno, path_, "sync");
    return Status::Ok();
  }

  Status TryLock(uint64_t offset, uint64_t length, LockType type) override {
    if (!LockRangeValid(offset, length)) return Invalid("lock");
    if (type == LockType::kExclusive && access_ != Access::kReadWrite) {
      return Status::Error(ErrorKind::kAccess, EBADF, path_, "lock");
    }
    return SetLock(offset, length, type == LockType::kShared ? F_RDLCK : F_WRLCK, "lock");
  }

  Status Unlock(uint64_t offset, uint64_t length) override {
    if (!LockRangeValid(offset, length)) return Invalid("unlock");
    return SetLock(offset, length, F_UNLCK, "unlock");
  }

  const std::string& path() const override { return path_; }

 private:
  static bool RangeFits(uint64_t offset, uint64_t length) {
    return offset <= kMaxOffset && length <= kMaxOffset - offset;
  }

  // A caller's lock must not be empty (fcntl would read 0 as "to the end of the file") and must
  // stay below the share-mode marks, which it would otherwise replace or release.
  static bool LockRangeValid(uint64_t offset, uint64_t length) {
    return length > 0 && offset < kShareRegionStart && length <= kShareRegionStart - offset;
  }

  Status SetLock(uint64_t offset, uint64_t length, short type, const char* operation) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(offset);
    lock.l_len = static_cast<off_t>(length);
    lock.l_pid = 0;  // required to be 0 for open-file-description locks
    while (fcntl(fd_, F_OFD_SETLK, &lock) != 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EACCES) return Status::Error(ErrorKind::kLockRefused, errno, path_, operation);
      return ErrnoStatus(errno, path_, operation);
    }
    return Status::Ok();
  }

  Status Invalid(const char* operation) const { return Status::Error(ErrorKind::kInvalid, EINVAL, path_, operation); }

  int fd_;
  std::string path_;
  Access access_;
};

int OpenFlags(const OpenOptions& options) {
  int flags = O_CLOEXEC | O_NOCTTY;
  flags |= options.access == Access::kReadWrite ? O_RDWR : O_RDONLY;
  switch (options.create) {
    case Create::kOpenExisting: break;
    case Create::kOpenOrCreate: flags |= O_CREAT; break;
    case Create::kCreateNew: flags |= O_CREAT | O_EXCL; break;
    case Create::kTruncate: flags |= O_CREAT; break;  // emptied after the share check
  }
  return flags;
}

// The share mode, then the emptying of Create::kTruncate, on a descriptor just opened; an
// unnamed file loses its name last.
Status FinishOpen(int fd, const std::string& path, const OpenOptions& options, std::unique_ptr<File>& file) {
  auto opened = std::make_unique<PosixFile>(fd, path, options.access);
  Status status = AcquireShareMode(fd, options.access, options.share, path);
  if (!status.ok()) return status;
  if (options.create == Create::kTruncate) {
    status = opened->Truncate(0);
    if (!status.ok()) return status;
  }
  if (options.unnamed && unlink(path.c_str()) != 0) return ErrnoStatus(errno, path, "remove");
  file = std::move(opened);
  return Status::Ok();
}

bool ValidOptions(const std::string& path, const OpenOptions& options) {
  // A NUL inside the name would silently open a shorter name.
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  // An unnamed file is one this open makes.
  if (options.unnamed && options.create != Create::kCreateNew) return false;
  return options.create != Create::kTruncate || options.access == Access::kReadWrite;
}

}  // namespace

Status OpenPosixFile(const std::string& path, const OpenOptions& options, std::unique_ptr<File>& file) {
  file.reset();
  if (!ValidOptions(path, options)) return Status::Error(ErrorKind::kInvalid, EINVAL, path, "open");
  int fd;
  do {
    fd = open(path.c_str(), OpenFlags(options), 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return ErrnoStatus(errno, path, "open");

  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    close(fd);
    return Status::Error(error == EISDIR ? ErrorKind::kAccess : KindOfErrno(error), error, path, "open");
  }
  return FinishOpen(fd, path, options, file);
}

Status OpenPosixFileInFolder(const std::string& folder, const std::string& name, const OpenOptions& options,
                             std::unique_ptr<File>& file) {
  file.reset();
  const std::string path = folder.empty() ? name : folder.back() == '/' ? folder + name : folder + "/" + name;
  if (!ValidOptions(name, options) || name.find('/') != std::string::npos || name == "." || name == "..") {
    return Status::Error(ErrorKind::kInvalid, EINVAL, path, "open");
  }
  int folder_fd;
  do {
    folder_fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (folder_fd < 0 && errno == EINTR);
  if (folder_fd < 0) return ErrnoStatus(errno, path, "open");
  // O_NONBLOCK: a pipe or a device answers at once instead of waiting for its other end; it is
  // refused below, before anything is read.
  int fd;
  do {
    fd = openat(folder_fd, name.c_str(), OpenFlags(options) | O_NOFOLLOW | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  const int open_error = errno;
  close(folder_fd);
  if (fd < 0) {
    // O_NOFOLLOW answers ELOOP for a link; a pipe with no reader answers ENXIO to a writer.
    if (open_error == ELOOP || open_error == ENXIO) return Status::Error(ErrorKind::kInvalid, open_error, path, "open");
    return ErrnoStatus(open_error, path, "open");
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int error = S_ISREG(info.st_mode) ? errno : EINVAL;
    close(fd);
    return Status::Error(error == EINVAL ? ErrorKind::kInvalid : KindOfErrno(error), error, path, "open");
  }
  // A plain file ignores O_NONBLOCK; it is cleared all the same, so that the file reads as any other.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    close(fd);
    return ErrnoStatus(error, path, "open");
  }
  return FinishOpen(fd, path, options, file);
}

}  // namespace os
