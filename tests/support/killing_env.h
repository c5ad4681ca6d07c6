#pragma once

// Crash-point testing: an environment that kills its own process at the n-th file operation it
// forwards, and a runner that executes a body in a child process. A test runs an operation in a
// child under KillingEnv(kill_at = 1, 2, ...) until it finishes, then reopens the files in the
// parent and checks that nothing committed was lost. A long operation is stopped only at its cut
// points (CutPoints): the steps it took are recorded once, and every kind of step in every phase
// is tried, not every write of it again.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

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

// One step the killing environment counts: its kind and the file (or folder) it touches.
struct FileStep {
  enum class Kind { kWrite, kTruncate, kSync, kRenameBefore, kRenameAfter, kSyncFolder, kRemove };
  Kind kind;
  std::string path;
  bool operator==(const FileStep&) const = default;
};

// Kills its own process at the n-th write, truncate, flush, rename (before and after) or removal
// it forwards. Pass it as the `os::Env` of the code under test, inside a child process. With
// kill_at 0 it kills nothing and records the steps instead (steps_taken()).
class KillingEnv : public os::EnvWrapper {
 public:
  KillingEnv(os::Env* target, int kill_at) : os::EnvWrapper(target), kill_at_(kill_at) {}

  void Step(FileStep::Kind kind, const std::string& path) {
    if (++steps_ == kill_at_) kill(getpid(), SIGKILL);
    if (kill_at_ == 0) taken_.push_back({kind, path});
  }
  int steps() const { return steps_; }
  const std::vector<FileStep>& steps_taken() const { return taken_; }

  class KillingFile : public os::FileWrapper {
   public:
    KillingFile(std::unique_ptr<os::File> file, KillingEnv* env, std::string path)
        : FileWrapper(std::move(file)), env_(env), path_(std::move(path)) {}
    os::Status WriteAt(uint64_t offset, std::span<const std::byte> data) override {
      env_->Step(FileStep::Kind::kWrite, path_);
      return FileWrapper::WriteAt(offset, data);
    }
    os::Status Truncate(uint64_t size) override {
      env_->Step(FileStep::Kind::kTruncate, path_);
      return FileWrapper::Truncate(size);
    }
    os::Status Sync() override {
      env_->Step(FileStep::Kind::kSync, path_);
      return FileWrapper::Sync();
    }

   private:
    KillingEnv* env_;
    std::string path_;
  };

  os::Status OpenFile(const std::string& path, const os::OpenOptions& options,
                      std::unique_ptr<os::File>& file) override {
    os::Status status = target()->OpenFile(path, options, file);
    if (status.ok()) file = std::make_unique<KillingFile>(std::move(file), this, path);
    return status;
  }
  os::Status RenameFile(const std::string& from, const std::string& to) override {
    Step(FileStep::Kind::kRenameBefore, to);
    os::Status status = target()->RenameFile(from, to);
    Step(FileStep::Kind::kRenameAfter, to);
    return status;
  }
  os::Status SyncFolder(const std::string& path) override {
    Step(FileStep::Kind::kSyncFolder, path);
    return target()->SyncFolder(path);
  }
  os::Status RemoveFile(const std::string& path) override {
    Step(FileStep::Kind::kRemove, path);
    return target()->RemoveFile(path);
  }

 private:
  int kill_at_;
  int steps_ = 0;
  std::vector<FileStep> taken_;
};

// The role of a step's file: its name with the part before the first dot (after a leading "~")
// made "*", so that the same step on each table of an operation counts once; a folder's is "/".
inline std::string StepRole(const FileStep& step) {
  if (step.kind == FileStep::Kind::kSyncFolder) return "/";
  std::string name = step.path.substr(step.path.find_last_of('/') + 1);
  const size_t from = name.starts_with('~') ? 1 : 0;
  return name.substr(0, from) + "*" + name.substr(std::min(name.find('.', from), name.size()));
}

// The steps (counted from 1) at which a sweep stops an operation that took `steps`. The steps
// fall in runs, each of one kind on one file. A run is cut at its first step (nothing of it done),
// its second (one done) and its last (all but one done); the next run's first stands for the whole
// run done. A run is cut only when no earlier run was of the same kind on a file of the same role
// after a run like the one before it: every kind of write in every phase of the operation is cut
// once, not again for each table it repeats over or at every write of a long run.
inline std::vector<int> CutPoints(const std::vector<FileStep>& steps) {
  std::set<int> points;
  std::set<std::string> seen;
  std::string before = "start";
  size_t start = 0;
  for (size_t i = 1; i <= steps.size(); ++i) {
    if (i < steps.size() && steps[i] == steps[start]) continue;
    const std::string run = std::to_string(int(steps[start].kind)) + " " + StepRole(steps[start]);
    if (seen.insert(before + " > " + run).second) {
      const int first = int(start) + 1;
      const int last = int(i);
      points.insert(first);
      points.insert(std::min(first + 1, last));
      points.insert(last);
    }
    before = run;
    start = i;
  }
  return {points.begin(), points.end()};
}

// Runs `work` here, in this process, under a recording KillingEnv; answers the steps it took.
inline std::vector<FileStep> RecordSteps(const std::function<void(os::Env* env)>& work) {
  KillingEnv env(os::Env::Default(), 0);
  work(&env);
  return env.steps_taken();
}

}  // namespace testing_support
