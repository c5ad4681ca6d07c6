/*
 * Returns the process's current folder, lexically normalised, or "." when it cannot be read.
 */
#include "shell/program_info.h"

#include <filesystem>
#include <system_error>

namespace shell {

std::string ApplicationDirectory() {
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  return error ? std::string(".") : current.lexically_normal().string();
}

}  // namespace shell
