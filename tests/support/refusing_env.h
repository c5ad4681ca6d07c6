#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "platform/os/env.h"
#include "platform/os/posix_error.h"

namespace testing_support {

// An environment whose files refuse to be written past `allowed` bytes with `error`, and whose
// renames fail with `rename_error` when it is set; the rest is the real system.
class RefusingEnv final : public os::EnvWrapper {
 public:
  RefusingEnv(int error, uint64_t allowed, int rename_error = 0)
      : EnvWrapper(os::Env::Default()), error_(error), allowed_(allowed), rename_error_(rename_error) {}

  os::Status OpenFile(const std::string& path, const os::OpenOptions& options, std::unique_ptr<os::File>& file) override {
    os::Status status = target()->OpenFile(path, options, file);
    if (status.ok()) file = std::make_unique<RefusingFile>(std::move(file), error_, allowed_);
    return status;
  }
  os::Status RenameFile(const std::string& from, const std::string& to) override {
    if (rename_error_ != 0) return os::ErrnoStatus(rename_error_, from, "rename");
    return target()->RenameFile(from, to);
  }

 private:
  class RefusingFile final : public os::FileWrapper {
   public:
    RefusingFile(std::unique_ptr<os::File> file, int error, uint64_t allowed)
        : FileWrapper(std::move(file)), error_(error), allowed_(allowed) {}
    os::Status WriteAt(uint64_t offset, std::span<const std::byte> data) override {
      if (offset + data.size() > allowed_) return os::ErrnoStatus(error_, path(), "write");
      return FileWrapper::WriteAt(offset, data);
    }

   private:
    int error_;
    uint64_t allowed_;
  };

  int error_;
  uint64_t allowed_;
  int rename_error_;
};

}  // namespace testing_support
