#include "platform/os/unshared_read.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/posix_error.h"

namespace os {

Status ReadWithoutShareMode(const std::string& path, size_t max_bytes, std::string& bytes) {
  bytes.clear();
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return ErrnoStatus(errno, path, "read");
  bytes.resize(max_bytes);
  size_t filled = 0;
  int error = 0;
  while (filled < max_bytes) {
    const ssize_t got = read(fd, bytes.data() + filled, max_bytes - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = errno;
      break;
    }
    if (got == 0) break;
    filled += size_t(got);
  }
  close(fd);
  bytes.resize(filled);
  if (error != 0) {
    bytes.clear();
    return ErrnoStatus(error, path, "read");
  }
  return Status::Ok();
}

}  // namespace os
