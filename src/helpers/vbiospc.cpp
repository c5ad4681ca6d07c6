#include "helpers/vbiospc.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include "helpers/vmessagehook.h"
#include "platform/os/path.h"
#include "platform/os/process.h"

namespace {

struct ProcessInfo {
  std::string id;
  std::string name;
};

// Empty when the file cannot be read. A process that ends while it is being read makes the read
// fail (the stream then throws), which reads as a process that is gone.
std::string ReadSmallFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  try {
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return {};
  }
}

// The real user id of a process, from its status file ("Uid:\treal\teffective...").
std::string UserOf(const std::filesystem::path& folder) {
  const std::string status = ReadSmallFile(folder / "status");
  const size_t at = status.find("\nUid:");
  if (at == std::string::npos) return {};
  const size_t start = status.find_first_not_of(" \t", at + 5);
  const size_t end = status.find_first_of(" \t\n", start);
  if (start == std::string::npos) return {};
  return status.substr(start, end - start);
}

// The file name of the program: argv[0] of the command line, else the kernel's short name.
std::string NameOf(const std::filesystem::path& folder) {
  const std::string command_line = ReadSmallFile(folder / "cmdline");
  const std::string first = command_line.substr(0, command_line.find('\0'));
  if (!first.empty()) return os::FileNameOf(first);
  std::string comm = ReadSmallFile(folder / "comm");
  while (!comm.empty() && comm.back() == '\n') comm.pop_back();
  return comm;
}

// The processes of this program's user, from the process file system.
std::vector<ProcessInfo> UserProcesses() {
  std::vector<ProcessInfo> processes;
  const std::string me = UserOf("/proc/self");
  if (me.empty()) return processes;
  std::error_code error;
  for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
    const std::filesystem::directory_entry& entry = *it;
    const std::string id = entry.path().filename().string();
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
    if (UserOf(entry.path()) != me) continue;
    const std::string name = NameOf(entry.path());
    if (!name.empty()) processes.push_back({id, name});
  }
  return processes;
}

std::string OwnProcessId() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self", error).filename().string();
}

}  // namespace

namespace helpers {

std::vector<std::string> SplitCommandLine(std::string_view command) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  char quote = 0;
  for (const char c : command) {
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
      } else {
        word += c;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
      in_word = true;
    } else if (c == ' ' || c == '\t') {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

}  // namespace helpers

bool MYRUN(std::string_view cCommand, int /*nStyle*/, bool lWait, bool lShowResult) {
  std::vector<std::string> words = helpers::SplitCommandLine(cCommand);
  if (words.empty()) {
    helpers::ShowStopBox("Error MYRUN()", "MYRUN");
    return false;
  }
  const std::string program = words.front();
  words.erase(words.begin());
  if (!lWait) {
    std::unique_ptr<os::Process> process;
    if (os::StartProgram(program, words, process).ok()) return true;
    helpers::ShowStopBox("Error MYRUN()", "MYRUN");
    return false;
  }
  int exit_code = 0;
  if (!os::RunProgram(program, words, exit_code).ok()) {
    helpers::ShowStopBox("Error MYRUN()", "MYRUN");
    return false;
  }
  if (lShowResult && exit_code >= 1 && exit_code <= 32) {
    helpers::ShowStopBox("Erro Win_Run(): " + std::to_string(exit_code), "MYRUN");
  }
  return exit_code == 0;
}

xbase::Value STATUSEXE(std::string_view cExecutable, int nAction) {
  const std::vector<ProcessInfo> processes = UserProcesses();
  if (nAction == 0) {
    xbase::Value names = xbase::Value::NewArray();
    for (const ProcessInfo& process : processes) names.array().push_back(xbase::Value::Text(process.name));
    return names;
  }
  std::string wanted(cExecutable);
  if (wanted.size() > 4 && os::SameNameIgnoringCase(wanted.substr(wanted.size() - 4), ".exe")) {
    wanted.resize(wanted.size() - 4);
  }
  const std::string me = OwnProcessId();
  bool any = false;
  for (const ProcessInfo& process : processes) {
    if (!os::SameNameIgnoringCase(process.name, wanted) && !os::SameNameIgnoringCase(process.name, cExecutable)) {
      continue;
    }
    any = true;
    if (nAction == 2 && process.id != me) {
      // The system's kill program ends it; it refuses any process of another user anyway.
      int exit_code = 0;
      (void)os::RunProgram("kill", {"-TERM", process.id}, exit_code);
    }
  }
  return xbase::Value::Logical(any);
}
