#pragma once

// User files for the shell's tests: a users folder in a temporary folder as AppData's
// DIR_Usuarios, and files built byte by byte as the format describes them.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "helpers/vappdata.h"
#include "platform/xbase/value.h"
#include "support/temp_folder.h"

namespace user_files {

inline std::string Word(int value) {
  const auto word = uint16_t(int16_t(value));
  return {char(word & 0xFF), char(word >> 8)};
}

// The 78-byte header of a file of `version`.
inline std::string Header(const std::string& version) {
  std::string header = std::string(31, 'x') + "\r\n" + "Archivo de Control de Acceso de Usuarios " + version + "\x1A";
  return header;
}

// A whole file: header, password, level, the right bytes and, when given, the optional fields.
inline std::string FileBytes(const std::string& version, const std::string& password, int level,
                             const std::string& rights = std::string(300, '\1')) {
  return Header(version) + Word(int(password.size())) + password + Word(level) + Word(int(rights.size())) + rights;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A fresh settings object whose users folder is "Usuarios" inside a temporary folder.
class UsersFolder {
 public:
  UsersFolder() {
    ResetAppData();
    std::filesystem::create_directories(path());
    AppData().AddData("DIR_Usuarios", xbase::Value::Text(path().string() + "/"));
  }
  ~UsersFolder() { ResetAppData(); }
  UsersFolder(const UsersFolder&) = delete;
  UsersFolder& operator=(const UsersFolder&) = delete;

  std::filesystem::path path() const { return folder_.path() / "Usuarios"; }
  std::filesystem::path File(const std::string& user) const { return path() / (user + ".AcV"); }
  std::filesystem::path root() const { return folder_.path(); }

 private:
  testing_support::TempFolder folder_;
};

}  // namespace user_files
