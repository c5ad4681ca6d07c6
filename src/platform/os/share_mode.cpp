#include "platform/os/share_mode.h"

#include <unistd.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/vfs.h>

#include <cerrno>
#include <mutex>
#include <set>

#include "platform/os/debug_output.h"
#include "platform/os/path.h"
#include "platform/os/posix_error.h"
#include "platform/os/share_probe.h"

namespace os {
namespace {

// Layout of the share-mode marks. Four bytes far beyond any data and beyond the lock region of
// the table engine (which stays below 2^32), in the lock space of the file only (nothing is
// written there):
//
//   kShareRegionStart + 0   R   "this open has read access"     (every open sets it)
//   kShareRegionStart + 1   W   "this open has write access"
//   kShareRegionStart + 2   DR  "this open denies reading"      (kDenyRead, kExclusive)
//   kShareRegionStart + 3   DW  "this open denies writing"      (kDenyWrite, kExclusive)
//
// A mark is a shared (F_RDLCK) open-file-description lock on its byte, so any number of opens
// can hold the same mark and a read-only descriptor can hold one. An open first takes all of
// its marks, and only then looks for the marks of others that conflict with it, using
// F_OFD_GETLK with F_WRLCK (which reports any lock of another open description and works on a
// read-only descriptor; an open's own locks never conflict with themselves):
//
//   it reads        -> nobody may hold DR
//   it writes       -> nobody may hold DW
//   it denies read  -> nobody may hold R
//   it denies write -> nobody may hold W
//
// Because each open sets its own marks before it looks, of two conflicting opens racing each
// other at least the later one to look sees the other: both may fail (the caller retries, as
// it would on Windows), but both never succeed. A refused open drops its marks by closing.
//
// OFD locks belong to the open file description, not to the process: two opens of one file in
// one process exclude each other, and a descriptor shared through fork() keeps its marks until
// every copy is closed. Descriptors are opened with O_CLOEXEC, so exec'd programs get none.
enum Mark : uint64_t { kMarkRead = 0, kMarkWrite = 1, kMarkDenyRead = 2, kMarkDenyWrite = 3 };

struct flock MarkLock(short type, Mark mark) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(kShareRegionStart + mark);
  lock.l_len = 1;
  lock.l_pid = 0;  // required to be 0 for OFD locks
  return lock;
}

int SetMark(int fd, Mark mark) {
  struct flock lock = MarkLock(F_RDLCK, mark);
  while (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// 0 when no other open holds the mark, -1 when one does, else an errno value.
int ProbeMark(int fd, Mark mark) {
  struct flock lock = MarkLock(F_WRLCK, mark);
  while (fcntl(fd, F_OFD_GETLK, &lock) != 0) {
    if (errno != EINTR) return errno;
  }
  return lock.l_type == F_UNLCK ? 0 : -1;
}

void ClearMarks(int fd) {
  struct flock lock {};
  lock.l_type = F_UNLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(kShareRegionStart);
  lock.l_len = 4;
  lock.l_pid = 0;
  while (fcntl(fd, F_OFD_SETLK, &lock) != 0 && errno == EINTR) {
  }
}

Status Sharing(const std::string& path) {
  return Status::Error(ErrorKind::kSharing, kSharingViolation, path, "open");
}

// statfs types of the network file systems that emulate flock() with byte-range locks.
constexpr long kNfsType = 0x6969;
constexpr long kSmbType = 0x517B;
constexpr long kCifsType = 0xFF534D42;
constexpr long kSmb2Type = 0xFE534D42;

// One debug line per folder where flock() marks are left out.
void NoteNetworkFolder(const std::string& path) {
  static std::mutex mutex;
  static std::set<std::string> noted;
  const std::string folder = FolderOf(path);
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!noted.insert(folder).second) return;
  }
  DebugOutput("share modes: " + (folder.empty() ? std::string(".") : folder) +
              " is on a network file system; no flock() marks are taken there");
}

// Takes the whole-file flock() mark; -1 when another open holds a conflicting one, else 0 or an
// errno value.
int TakeFlockMark(int fd, Share share, const std::string& path) {
  struct statfs info {};
  int result;
  do {
    result = fstatfs(fd, &info);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return errno;
  if (!FlockMarksSafe(static_cast<long>(info.f_type))) {
    NoteNetworkFolder(path);
    return 0;
  }
  const int operation = (share == Share::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  while (flock(fd, operation) != 0) {
    if (errno == EWOULDBLOCK) return -1;
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

bool FlockMarksSafe(long file_system_type) {
  const long type = file_system_type & 0xFFFFFFFFL;
  return type != kNfsType && type != kSmbType && type != kCifsType && type != kSmb2Type;
}

Status AcquireShareMode(int fd, Access access, Share share, const std::string& path) {
  const bool writes = access == Access::kReadWrite;
  const bool denies_read = share == Share::kDenyRead || share == Share::kExclusive;
  const bool denies_write = share == Share::kDenyWrite || share == Share::kExclusive;

  struct Need {
    bool wanted;
    Mark own;       // the mark this open sets
    Mark conflict;  // the mark of others that forbids it
  };
  const Need needs[] = {
      {true, kMarkRead, kMarkDenyRead},
      {writes, kMarkWrite, kMarkDenyWrite},
      {denies_read, kMarkDenyRead, kMarkRead},
      {denies_write, kMarkDenyWrite, kMarkWrite},
  };
  for (const Need& need : needs) {
    if (!need.wanted) continue;
    int error = SetMark(fd, need.own);
    if (error != 0) {
      ClearMarks(fd);
      // Somebody holds an exclusive lock on a mark byte: only a foreign program does that, and
      // it means it wants the file to itself.
      if (error == EAGAIN || error == EACCES) return Sharing(path);
      return ErrnoStatus(error, path, "open");
    }
  }
  for (const Need& need : needs) {
    if (!need.wanted) continue;
    int probe = ProbeMark(fd, need.conflict);
    if (probe == 0) continue;
    ClearMarks(fd);
    if (probe < 0) return Sharing(path);
    return ErrnoStatus(probe, path, "open");
  }
  if (int taken = TakeFlockMark(fd, share, path); taken != 0) {
    ClearMarks(fd);
    if (taken < 0) return Sharing(path);
    return ErrnoStatus(taken, path, "open");
  }
  return Status::Ok();
}

Status ProbeReadDenied(const std::string& path, bool& held) {
  held = false;
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return ErrnoStatus(errno, path, "open");
  // A bare descriptor holds no mark, so looking at the others' marks changes nothing for them.
  const int probe = ProbeMark(fd, kMarkDenyRead);
  close(fd);
  if (probe > 0) return ErrnoStatus(probe, path, "open");
  held = probe < 0;
  return Status::Ok();
}

}  // namespace os
