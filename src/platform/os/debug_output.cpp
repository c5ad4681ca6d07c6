#include "platform/os/debug_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <mutex>

#include "platform/os/codepage.h"

namespace os {
namespace {

std::mutex& DebugFileMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& DebugFilePath() {
  static std::string* path = new std::string;  // never destroyed: usable by late destructors
  return *path;
}

// One write(2) for the whole line: with O_APPEND the kernel places it at the end in one piece.
void WriteLine(int fd, const std::string& line) {
  ssize_t written;
  do {
    written = write(fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
}

std::atomic<bool>& ToStandardError() {
  static std::atomic<bool> on{true};
  return on;
}

// Valid UTF-8 holding at least one multi-byte sequence: such a line is sent as it is.
bool IsMultiByteUtf8(std::string_view text) {
  bool multi = false;
  for (size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = lead < 0x80 ? 1 : (lead >= 0xC2 && lead <= 0xDF) ? 2 : (lead >= 0xE0 && lead <= 0xEF) ? 3
                                  : (lead >= 0xF0 && lead <= 0xF4) ? 4 : 0;
    if (length == 0 || at + length > text.size()) return false;
    for (size_t next = 1; next < length; ++next) {
      if ((static_cast<unsigned char>(text[at + next]) & 0xC0) != 0x80) return false;
    }
    multi = multi || length > 1;
    at += length;
  }
  return multi;
}

}  // namespace

void SetDebugToStandardError(bool on) { ToStandardError() = on; }
bool DebugToStandardError() { return ToStandardError(); }

void DebugOutput(std::string_view text) {
  std::string line(text);
  if (line.empty() || line.back() != '\n') line += '\n';
  std::string path = DebugFile();
  if (path.empty()) {
    if (!ToStandardError()) return;
    WriteLine(STDERR_FILENO, IsMultiByteUtf8(line) ? line : Cp1252ToUtf8(line));
    return;
  }
  int fd;
  do {
    fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  WriteLine(fd, line);
  close(fd);
}

void SetDebugFile(const std::string& path) {
  std::lock_guard lock(DebugFileMutex());
  DebugFilePath() = path;
}

std::string DebugFile() {
  std::lock_guard lock(DebugFileMutex());
  return DebugFilePath();
}

}  // namespace os
