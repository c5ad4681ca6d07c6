#pragma once

#include <string>
#include <string_view>

#include "platform/os/status.h"

namespace dbf {

// What went wrong with a table, in the terms the dataset layer acts on. A refused open keeps its
// two reasons apart from a missing or damaged file, so the caller can word each one.
enum class ErrorKind {
  kOk,
  kNotFound,         // the table (or its memo file) does not exist
  kInUseExclusive,   // a shared open refused: another open holds the table exclusively
  kInUse,            // an exclusive open refused: others have the table open
  kLockRefused,      // a record, file or append lock is held by another open
  kGivenUp,          // a wait for a refused lock was given up by whoever waited (nothing is held)
  kDamaged,          // not a table, or a header, length or memo pointer that disagrees with the file
  kNotLocked,        // a write without the lock that guards it (a shared open must lock first)
  kReadOnly,         // a write or lock on a table opened read-only
  kNeedsExclusive,   // pack, zap and the like need the table opened exclusively
  kInvalidArgument,  // an unknown field, a record number out of range, a value that does not fit
  kExists,           // a create that would replace a table without being asked to
  kNoSpace,          // the disk is full
  kIo,               // any other failure of the operating system
};

// The result of a table operation: the kind, the OS error number when the OS refused, the file
// it concerns and a short English description for logs. Cheap to copy when ok.
class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status Ok() { return Status(); }
  static Status Error(ErrorKind kind, std::string_view path, std::string_view message, int os_error = 0);
  // Maps an OS failure onto a table failure (a sharing refusal becomes kInUse; Table::Open words
  // the two sharing reasons itself).
  static Status FromOs(const os::Status& status);

  bool ok() const { return kind_ == ErrorKind::kOk; }
  ErrorKind kind() const { return kind_; }
  int os_error() const { return os_error_; }
  const std::string& path() const { return path_; }
  const std::string& message() const { return message_; }

  // One line for logs: "path: message (errno N)".
  std::string ToString() const;

 private:
  ErrorKind kind_ = ErrorKind::kOk;
  int os_error_ = 0;
  std::string path_;
  std::string message_;
};

}  // namespace dbf
