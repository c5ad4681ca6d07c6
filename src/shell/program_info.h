#pragma once

#include <string>

namespace shell {

// The application's home folder as a native path without a trailing separator: the folder the
// program made its current folder at start (README, "Where things live"). The windows of the
// shell ask here, and only here, so that the application object can take the answer over.
std::string ApplicationDirectory();

}  // namespace shell
