#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/os/status.h"

namespace os {

// Starting other programs without a shell: each argument reaches the program as one argv
// element, whatever blanks, quotes or shell signs it holds. A started program inherits the
// environment and standard input, output and error, and no other descriptor of ours: every
// file this layer opens is close-on-exec, so a viewer started from the program holds no table
// and no user file open.

// Makes a write past the process's file-size limit (RLIMIT_FSIZE) fail with EFBIG, an error the
// writer reports, instead of ending the process by SIGXFSZ. Called once at the start of each
// program; programs started from it get the signal's default action back.
void IgnoreFileSizeSignal();

// A started program.
class Process {
 public:
  explicit Process(int process_id) : process_id_(process_id) {}
  // Without a Wait, the program goes on running and its end is collected in the background,
  // so that it never lingers as a zombie.
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  int id() const { return process_id_; }

  // Waits for the program to end. exit_code is its exit status, or 128 + the signal number
  // when a signal ended it. Only the first call waits; later calls answer kInvalid.
  Status Wait(int& exit_code);

 private:
  int process_id_;
  bool waited_ = false;
};

// Starts program (a path, or a name looked up in PATH) with arguments (argv[1] onwards), and
// does not wait. kNotFound when the program is not there, kAccess when it may not be run.
Status StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                    std::unique_ptr<Process>& process);

// Starts program and waits for its end.
Status RunProgram(const std::string& program, const std::vector<std::string>& arguments, int& exit_code);

// What a program whose output is read may take: time from its start, and bytes of output.
struct OutputLimits {
  int timeout_ms = 30000;
  size_t max_output_bytes = 256u << 20;
};

// Starts program with its standard output into a pipe, and reads all of that output into
// `output` until the program ends. The time limit bounds the whole run, the wait for the
// program's end after its output closed included. Past a limit the program is killed and
// `limited` set; its output so far stays in `output`. exit_code as Process::Wait answers it
// (128 + 9 for a killed program). The program runs as the leader of a process group of its own,
// and whatever is left of that group when the call returns (programs it started) is killed.
Status RunForOutput(const std::string& program, const std::vector<std::string>& arguments, const OutputLimits& limits,
                    std::string& output, int& exit_code, bool& limited);

// Lets this process map at most `bytes` more memory than it has now (its address-space limit);
// an allocation past that fails. For a helper program that reads untrusted files.
Status LimitMemoryGrowth(size_t bytes);

// Opens a file, folder or URL with the desktop's default program ("xdg-open"), in a session of
// its own, without waiting. True when the opener could be started; whether it found a program
// for the target shows only on the desktop. A target that begins with "-" is passed as "./-..."
// so that it is never read as an option.
bool OpenWithDefaultProgram(const std::string& target);

}  // namespace os
