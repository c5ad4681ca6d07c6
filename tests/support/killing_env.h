#pragma once

// Crash-point testing: an environment that kills its own process at the n-th file operation it
// forwards, and a runner that executes a body in a child process. A test runs an operation in a
// child under KillingEnv(kill_at = 1, 2, ...) until it finishes, then reopens the files in the
// parent and checks that nothing committed was lost.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/os/env.h"

namespace testing_support {

// Runs `body` in a child process and answers its exit code, or -signal when it was killed.
inline int RunInChild(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return WEXITSTATUS(status);
}

// Kills its own process at the n-th write, truncate, flush, rename (before and after) or removal
// it forwards. Pass it as the `os::Env` of the code under test, inside a child process.
class KillingEnv : public os::EnvWrapper {
 public:
  KillingEnv(os::Env* target, int kill_at) : os::EnvWrapper(target), kill_at_(kill_at) {}

  void Step() {
    if (++steps_ == kill_at_) kill(getpid(), SIGKILL);
  }
  int steps() const { return steps_; }

  class KillingFile : public os::FileWrapper {
   public:
    KillingFile(std::unique_ptr<os::File> file, KillingEnv* env) : FileWrapper(std::move(file)), env_(env) {}
    os::Status WriteAt(uint64_t offset, std::span<const std::byte> data) override {
      env_->Step();
      return FileWrapper::WriteAt(offset, data);
    }
    os::Status Truncate(uint64_t size) override {
      env_->Step();
      return FileWrapper::Truncate(size);
    }
    os::Status Sync() override {
      env_->Step();
      return FileWrapper::Sync();
    }

   private:
    KillingEnv* env_;
  };

  os::Status OpenFile(const std::string& path, const os::OpenOptions& options,
                      std::unique_ptr<os::File>& file) override {
    os::Status status = target()->OpenFile(path, options, file);
    if (status.ok()) file = std::make_unique<KillingFile>(std::move(file), this);
    return status;
  }
  os::Status RenameFile(const std::string& from, const std::string& to) override {
    Step();
    os::Status status = target()->RenameFile(from, to);
    Step();
    return status;
  }
  os::Status SyncFolder(const std::string& path) override {
    Step();
    return target()->SyncFolder(path);
  }
  os::Status RemoveFile(const std::string& path) override {
    Step();
    return target()->RemoveFile(path);
  }

 private:
  int kill_at_;
  int steps_ = 0;
};

}  // namespace testing_support
