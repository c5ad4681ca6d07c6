#pragma once

#include <functional>
#include <string>
#include <vector>

namespace shell {

// The command-line tool that creates the first user of an installation, or gives an existing
// user a new password, without any window:
//
//   fondofijo-usuario [--carpeta CARPETA] [--usuario NOMBRE] [--nivel 1-5] [--restablecer]
//
// The user (default SUPERVISOR, level 5, every right) is written in the users folder of the
// installation in CARPETA (default: the program's home folder), whose INI gives the folder and
// the user-file key. With --restablecer the user must exist and keeps level and rights. The
// password is read from standard input (asked twice without echo on a terminal), never from the
// command line; it must have 1 to 12 characters.
//
// Exit codes: 0 done, 1 refused (bad password, a user that exists or not as asked, a user file
// held by a terminal, a name that cannot be a file, a write that failed), 2 bad usage.

struct UserToolHooks {
  std::string default_folder;
  // Makes `folder` the current folder and loads the installation's settings there; false (with
  // the reason written to standard error) when it cannot.
  std::function<bool(const std::string& folder)> prepare_settings;
};

int RunUserTool(const std::vector<std::string>& args, const UserToolHooks& hooks);

}  // namespace shell
