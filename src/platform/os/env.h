#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/status.h"

namespace os {

enum class Access { kRead, kReadWrite };

// The Windows share modes: what this open lets other opens of the same file do. They hold
// between processes and between two opens inside one process alike.
enum class Share {
  kDenyNone,   // others may read and write
  kDenyWrite,  // others may only read
  kDenyRead,   // others may only write
  kExclusive,  // nobody else may open the file
};

enum class Create {
  kOpenExisting,  // kNotFound when missing
  kOpenOrCreate,
  kCreateNew,     // kExists when present
  kTruncate,      // create, or empty an existing file
};

struct OpenOptions {
  Access access = Access::kRead;
  Share share = Share::kDenyNone;
  Create create = Create::kOpenExisting;
  // With kCreateNew: the name goes as soon as the file is open, so that the file lives through
  // this open alone and nothing is left of it however the process ends (O_TMPFILE would need no
  // name at all, but network file systems refuse it).
  bool unnamed = false;
};

enum class LockType { kShared, kExclusive };

// An open file. Never inherited by child processes. Closing it (destruction) releases its
// share mode and every lock it holds.
class File {
 public:
  virtual ~File() = default;

  // Reads exactly buffer.size() bytes at offset; kTruncated when the file ends first.
  virtual Status ReadAt(uint64_t offset, std::span<std::byte> buffer) = 0;
  // Reads up to buffer.size() bytes; bytes_read says how many came (0 at the end).
  virtual Status ReadSomeAt(uint64_t offset, std::span<std::byte> buffer, size_t& bytes_read) = 0;
  virtual Status WriteAt(uint64_t offset, std::span<const std::byte> data) = 0;
  virtual Status Size(uint64_t& size) = 0;
  virtual Status Truncate(uint64_t size) = 0;
  // Forces written data to the disk.
  virtual Status Sync() = 0;

  // Non-blocking byte-range lock, owned by this open (not by the process): two opens of one
  // file in one process exclude each other. kLockRefused when another open holds a conflicting
  // lock. An exclusive lock needs a file opened for writing (else kAccess).
  // The locks are advisory (they do not stop reads and writes), a lock this open already holds
  // on the range changes its type, and adjacent locks of one open merge. length must be > 0 and
  // the range must end below 2^62, where the share modes live (else kInvalid).
  virtual Status TryLock(uint64_t offset, uint64_t length, LockType type) = 0;
  virtual Status Unlock(uint64_t offset, uint64_t length) = 0;

  virtual const std::string& path() const = 0;
};

// An open file that forwards every call to the file it owns; a test overrides the calls it
// makes fail, as EnvWrapper does for the Env.
class FileWrapper : public File {
 public:
  explicit FileWrapper(std::unique_ptr<File> target) : target_(std::move(target)) {}
  File& target() const { return *target_; }

  Status ReadAt(uint64_t offset, std::span<std::byte> buffer) override { return target_->ReadAt(offset, buffer); }
  Status ReadSomeAt(uint64_t offset, std::span<std::byte> buffer, size_t& bytes_read) override {
    return target_->ReadSomeAt(offset, buffer, bytes_read);
  }
  Status WriteAt(uint64_t offset, std::span<const std::byte> data) override { return target_->WriteAt(offset, data); }
  Status Size(uint64_t& size) override { return target_->Size(size); }
  Status Truncate(uint64_t size) override { return target_->Truncate(size); }
  Status Sync() override { return target_->Sync(); }
  Status TryLock(uint64_t offset, uint64_t length, LockType type) override {
    return target_->TryLock(offset, length, type);
  }
  Status Unlock(uint64_t offset, uint64_t length) override { return target_->Unlock(offset, length); }
  const std::string& path() const override { return target_->path(); }

 private:
  std::unique_ptr<File> target_;
};

struct FolderEntry {
  std::string name;  // the name as it stands on disk
  bool is_folder = false;
  uint64_t size = 0;
  int64_t modified = 0;  // last change, seconds since the Unix epoch (0 when unknown)
};

// What tells whether a file changed since it was last read: its size, the time of its last
// change and the time its entry last changed (a write, a rename, a time set back by hand all
// move it; nothing sets it back), in nanoseconds since the Unix epoch. Either time is only as
// fine as the file system keeps it: whole seconds on some network shares, two on FAT.
struct FileStamp {
  uint64_t size = 0;
  int64_t modified_ns = 0;
  int64_t status_changed_ns = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

struct DiskSpace {
  uint64_t free_bytes = 0;
  uint64_t total_bytes = 0;
};

// Every call the system makes to the operating system. Default() is the real one; EnvWrapper
// forwards everything to another Env, so that a test can make one call fail.
// Paths given here are native paths ("/" separators); see path.h for the Windows-style names
// that settings hold.
class Env {
 public:
  virtual ~Env() = default;
  static Env* Default();

  // Opens with the share mode checked against every other open of the file: kSharing (os_error
  // 32) when either side's mode forbids the other. Every open reads, so kDenyRead refuses every
  // other open. A refused open changes nothing: kTruncate empties the file only after the share
  // check, and needs Access::kReadWrite (else kInvalid). A folder is refused with kAccess.
  virtual Status OpenFile(const std::string& path, const OpenOptions& options, std::unique_ptr<File>& file) = 0;
  // Opens `name`, one name without any "/", inside `folder` (links in the folder's own path are
  // followed), deciding on what was opened rather than on the name: `name` is never followed
  // when it is a link (kInvalid, os_error ELOOP), and anything but a plain file (a folder, a
  // pipe, a device) is refused (kInvalid) without waiting for a writer or reader and before a
  // byte is read. Otherwise as OpenFile; Create::kCreateNew never creates through a link.
  virtual Status OpenFileInFolder(const std::string& folder, const std::string& name, const OpenOptions& options,
                                  std::unique_ptr<File>& file) = 0;

  // FileExists is true for anything but a folder; FolderExists only for a folder.
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool FolderExists(const std::string& path) = 0;
  // The stamp of a file (kNotFound when absent; a folder is kAccess).
  virtual Status GetFileStamp(const std::string& path, FileStamp& stamp) = 0;
  // Refused with kSharing (os_error 32) while any open of the file exists, in this process or
  // another, as on Windows: close the file first.
  virtual Status RemoveFile(const std::string& path) = 0;
  // Replaces `to` atomically when it exists. Refused with kSharing while `from` or `to` is
  // open anywhere (close both first), so that no other open keeps working on a replaced file.
  virtual Status RenameFile(const std::string& from, const std::string& to) = 0;
  // Creates the folder and every missing parent.
  virtual Status CreateFolders(const std::string& path) = 0;
  // Makes a rename or a new file in the folder durable.
  virtual Status SyncFolder(const std::string& path) = 0;
  // Every entry but "." and "..", sorted by name (byte order). See path.h for masks.
  virtual Status ListFolder(const std::string& path, std::vector<FolderEntry>& entries) = 0;
  // The space of the file system that holds path; free_bytes is what this user may still use.
  virtual Status GetDiskSpace(const std::string& path, DiskSpace& space) = 0;
};

class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env* target) : target_(target) {}
  Env* target() const { return target_; }

  Status OpenFile(const std::string& path, const OpenOptions& options, std::unique_ptr<File>& file) override {
    return target_->OpenFile(path, options, file);
  }
  Status OpenFileInFolder(const std::string& folder, const std::string& name, const OpenOptions& options,
                          std::unique_ptr<File>& file) override {
    return target_->OpenFileInFolder(folder, name, options, file);
  }
  bool FileExists(const std::string& path) override { return target_->FileExists(path); }
  bool FolderExists(const std::string& path) override { return target_->FolderExists(path); }
  Status GetFileStamp(const std::string& path, FileStamp& stamp) override {
    return target_->GetFileStamp(path, stamp);
  }
  Status RemoveFile(const std::string& path) override { return target_->RemoveFile(path); }
  Status RenameFile(const std::string& from, const std::string& to) override { return target_->RenameFile(from, to); }
  Status CreateFolders(const std::string& path) override { return target_->CreateFolders(path); }
  Status SyncFolder(const std::string& path) override { return target_->SyncFolder(path); }
  Status ListFolder(const std::string& path, std::vector<FolderEntry>& entries) override {
    return target_->ListFolder(path, entries);
  }
  Status GetDiskSpace(const std::string& path, DiskSpace& space) override { return target_->GetDiskSpace(path, space); }

 private:
  Env* target_;
};

}  // namespace os
