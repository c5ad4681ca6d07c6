#pragma once

#include <string>
#include <vector>

namespace shell {

// What the program does with its command-line arguments (UTF-8), decided before any window or
// display is needed: no argument starts the program; --help and --version print and end with 0;
// anything else is refused on standard error with 2, so that no argument ever starts a second
// copy of the program.
struct CommandLineAnswer {
  bool start = true;
  int exit_code = 0;
  std::string out;  // for standard output
  std::string err;  // for standard error
};

CommandLineAnswer ReadCommandLine(const std::vector<std::string>& args);

// Whether the debug output goes to standard error: only when the environment asks for it with
// FONDOFIJO_DEBUG=1 (or any value but "" and "0").
bool DebugWanted(const char* environment_value);

}  // namespace shell
