#pragma once

// User files for the shell's tests: a users folder in a temporary folder as AppData's
// DIR_Usuarios, and files built byte by byte as the format describes them.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "helpers/vappdata.h"
#include "platform/os/env.h"
#include "platform/xbase/value.h"
#include "shell/rights_entries.h"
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

// The rights entries of a main window shaped like the product's: the menu bar's "Catálogo",
// "Diario" and "Reportes" > "Fondo Fijo", whose caption the fund button (47) matches; the system
// button (3), which matches nothing; and the application's root with the other controls (131,
// 132, 133, 229, 230).
struct ProductEntries {
  xbase::Value menu = xbase::Value::NewArray();
  xbase::Value tool_bar = xbase::Value::NewArray();
  xbase::Value from_user = xbase::Value::NewArray();
  ProductEntries() {
    menu.array() = {RightsEntry('m', 1, "Accesos", 0), RightsEntry('m', 2, "Cat\xE1logo", 0),
                    RightsEntry('m', 2, "Diario", 0), RightsEntry('m', 2, "Reportes", 0),
                    RightsEntry('m', 4, "Fondo Fijo", 0)};
    tool_bar.array() = {RightsEntry('m', 1, "Botones", 0), Button("Fondo Fijo", 47), Button("Herramientas del Sistema", 3)};
    from_user.array() = {RightsEntry('m', 1, "Otros Controles", 0),
                         RightsEntry('i', 2, "Par\xE1metros", 131),
                         RightsEntry('i', 2, "Instalaci\xF3n de Datos", 132),
                         RightsEntry('i', 2, "Normalizaci\xF3n de Datos", 133),
                         RightsEntry('i', 2, "Edici\xF3n Directa en Cat\xE1logos (Supervisor)", 229),
                         RightsEntry('i', 2, "Elegir Impresora en la Vista Previa", 230)};
  }
  static xbase::Value Button(const std::string& caption, int right) {
    xbase::Value entry = RightsEntry('i', 2, caption, right);
    entry.array().push_back(xbase::Value::Text(caption));
    return entry;
  }
};

// Holds a file open exclusively in a child process for as long as it lives.
class HeldInChild {
 public:
  explicit HeldInChild(const std::string& path) {
    int ready[2];
    int release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      std::unique_ptr<os::File> file;
      const bool held =
          os::Env::Default()->OpenFile(path, {os::Access::kRead, os::Share::kExclusive, os::Create::kOpenExisting}, file).ok();
      const char answer = held ? 'y' : 'n';
      (void)!write(ready[1], &answer, 1);
      char ignored;
      while (read(release[0], &ignored, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char answer = 'n';
    held_ = read(ready[0], &answer, 1) == 1 && answer == 'y';
    close(ready[0]);
  }
  ~HeldInChild() {
    if (release_ >= 0) close(release_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

}  // namespace user_files
