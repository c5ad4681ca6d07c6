#include "platform/os/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/os/posix_error.h"

extern char** environ;

namespace os {
namespace {

constexpr char kDesktopOpener[] = "xdg-open";

// Owns the attributes of posix_spawn: the child starts with every signal at its default action
// and none blocked, whatever this process ignores or blocks (a GUI ignores SIGPIPE, for one).
class SpawnAttributes {
 public:
  // A program in a session of its own is also a group of its own; `own_group` alone makes it the
  // leader of a new group in this session.
  SpawnAttributes(bool own_session, bool own_group) {
    posix_spawnattr_init(&attributes_);
    sigset_t all_signals, no_signals;
    sigfillset(&all_signals);
    sigemptyset(&no_signals);
    posix_spawnattr_setsigdefault(&attributes_, &all_signals);
    posix_spawnattr_setsigmask(&attributes_, &no_signals);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (own_session) flags |= POSIX_SPAWN_SETSID;
    if (own_group) {
      flags |= POSIX_SPAWN_SETPGROUP;
      posix_spawnattr_setpgroup(&attributes_, 0);
    }
    posix_spawnattr_setflags(&attributes_, flags);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

enum class Group { kOurs, kOwnGroup, kOwnSession };

Status Spawn(const std::string& program, const std::vector<std::string>& arguments, Group group,
             std::unique_ptr<Process>& process, int output_fd = -1) {
  process.reset();
  if (program.empty()) return Status::Error(ErrorKind::kInvalid, EINVAL, program, "start");
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  SpawnAttributes attributes(group == Group::kOwnSession, group == Group::kOwnGroup);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output_fd >= 0) posix_spawn_file_actions_adddup2(&actions, output_fd, STDOUT_FILENO);
  pid_t child = 0;
  // posix_spawnp reports a failed exec (a missing program, say) as its result.
  int error = posix_spawnp(&child, program.c_str(), &actions, attributes.get(), argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return ErrnoStatus(error, program, "start");
  process = std::make_unique<Process>(child);
  return Status::Ok();
}

}  // namespace

Process::~Process() {
  if (waited_) return;
  pid_t child = process_id_;
  std::thread([child] {
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

Status Process::Wait(int& exit_code) {
  exit_code = -1;
  if (waited_) return Status::Error(ErrorKind::kInvalid, EINVAL, "", "wait");
  int wait_status = 0;
  pid_t result;
  do {
    result = waitpid(process_id_, &wait_status, 0);
  } while (result < 0 && errno == EINTR);
  waited_ = true;
  if (result < 0) return ErrnoStatus(errno, "", "wait");
  if (WIFEXITED(wait_status)) {
    exit_code = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    exit_code = 128 + WTERMSIG(wait_status);
  }
  return Status::Ok();
}

void IgnoreFileSizeSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

Status StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                    std::unique_ptr<Process>& process) {
  return Spawn(program, arguments, Group::kOurs, process);
}

Status RunProgram(const std::string& program, const std::vector<std::string>& arguments, int& exit_code) {
  exit_code = -1;
  std::unique_ptr<Process> process;
  Status status = Spawn(program, arguments, Group::kOurs, process);
  if (!status.ok()) return status;
  return process->Wait(exit_code);
}

// The program leads a process group of its own, so that whatever it starts goes with it. Once its
// output ends, its own end is awaited until the deadline too (a program may close its output and
// run on). Then the whole group is killed while the program is still unreaped: a program that
// already ended keeps its group's number reserved until it is reaped, so the signal can reach no
// other process.
Status RunForOutput(const std::string& program, const std::vector<std::string>& arguments, const OutputLimits& limits,
                    std::string& output, int& exit_code, bool& limited) {
  output.clear();
  exit_code = -1;
  limited = false;
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return ErrnoStatus(errno, program, "pipe");
  std::unique_ptr<Process> process;
  Status status = Spawn(program, arguments, Group::kOwnGroup, process, pipe_ends[1]);
  close(pipe_ends[1]);
  if (!status.ok()) {
    close(pipe_ends[0]);
    return status;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.timeout_ms);
  const auto left_ms = [&deadline] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  };
  char buffer[65536];
  for (;;) {
    const auto left = left_ms();
    if (left <= 0) {
      limited = true;
      break;
    }
    pollfd watched{pipe_ends[0], POLLIN, 0};
    const int ready = poll(&watched, 1, int(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    const ssize_t read_bytes = read(pipe_ends[0], buffer, sizeof buffer);
    if (read_bytes < 0 && errno == EINTR) continue;
    if (read_bytes <= 0) break;
    const size_t room = limits.max_output_bytes - output.size();
    output.append(buffer, std::min(room, size_t(read_bytes)));
    if (size_t(read_bytes) > room) {
      limited = true;
      break;
    }
  }
  // Killed before its pipe closes, so that a program cut short ends by this signal and no other.
  if (limited) kill(-process->id(), SIGKILL);
  close(pipe_ends[0]);
  // The output is over: the program's end, without reaping it, within what is left of the time.
  constexpr auto kEndPoll = std::chrono::milliseconds(5);
  while (!limited) {
    siginfo_t info{};
    const int waited = waitid(P_PID, id_t(process->id()), &info, WEXITED | WNOHANG | WNOWAIT);
    if (waited < 0 && errno == EINTR) continue;
    if (waited < 0 || info.si_pid != 0) break;
    if (left_ms() <= 0) {
      limited = true;
      break;
    }
    std::this_thread::sleep_for(kEndPoll);
  }
  kill(-process->id(), SIGKILL);
  return process->Wait(exit_code);
}

Status LimitMemoryGrowth(size_t bytes) {
  // The first number of statm is the pages mapped now.
  FILE* statm = std::fopen("/proc/self/statm", "re");
  if (statm == nullptr) return ErrnoStatus(errno, "/proc/self/statm", "open");
  unsigned long pages = 0;
  const int fields = std::fscanf(statm, "%lu", &pages);
  std::fclose(statm);
  if (fields != 1) return Status::Error(ErrorKind::kIo, EIO, "/proc/self/statm", "read");
  const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(bytes);
  const rlimit wanted{limit, limit};
  if (setrlimit(RLIMIT_AS, &wanted) != 0) return ErrnoStatus(errno, "", "setrlimit");
  return Status::Ok();
}

bool OpenWithDefaultProgram(const std::string& target) {
  if (target.empty()) return false;
  const std::string argument = target.front() == '-' ? "./" + target : target;
  std::unique_ptr<Process> process;
  return Spawn(kDesktopOpener, {argument}, Group::kOwnSession, process).ok();
}

}  // namespace os
