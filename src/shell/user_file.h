#pragma once

#include <string>
#include <string_view>
#include <vector>

// The user file: "<name>.AcV" in the users folder, one per user. Words are 16-bit signed
// little-endian; text is code page 1252.
//
//   offset   size    content
//   0        31+2    the maker's line, CR LF
//   33       44      "Archivo de Control de Acceso de Usuarios 4.0"; only bytes 74-76, the
//                    version, are read
//   77       1       0x1A
//   78       2+P     word P, the stored password (see user_password.h for its form by version)
//   80+P     2       the level, 1 to 5
//   82+P     2+N     word N (300 written), one byte per right from right 1: 1 granted, else not
//   then     2+W     multi-branch mode only: word W, the branch followed by ","
//   then     2+S     salesman mode only: word S, the salesman followed by ","
//
// Whether the two optional fields are there depends on the settings of the station, not on the
// file. Reading removes every "," from both and cuts the salesman to 3 characters.

namespace shell {

inline constexpr int kUserRights = 300;
inline constexpr size_t kUserFileHeaderSize = 78;

struct UserFileContent {
  std::string version;       // the three version bytes of the header
  std::string password;      // the stored form
  int level = 1;
  std::vector<bool> rights;  // kUserRights flags, right 1 first
  std::string branch;
  std::string salesman;
};

// Which optional fields the station reads and writes.
struct UserFileModes {
  bool multi_branch = false;  // lMultiAlmacenes
  bool salesman = false;      // lUsuarioVendedor
};

// Reads the file's bytes. False for a damaged file: too short for what its words announce, a
// negative length, a level outside 1 to 5, or a "4.0" password that is not a well-formed record.
// Rights past a smaller count are not granted; bytes past 300 are ignored.
bool ParseUserFile(std::string_view bytes, const UserFileModes& modes, UserFileContent& content);

// The bytes of a file holding `content` under the header of `content.version`. Texts longer than
// a word can count are cut.
std::string BuildUserFile(const UserFileContent& content, const UserFileModes& modes);

// The bytes of `bytes` (a file that parses) with the header's version and the stored password
// replaced, and every other byte as it was.
std::string ReplaceStoredPassword(std::string_view bytes, std::string_view version, std::string_view password);

// Whether `name` may name a user file: 1 to 100 characters, none of \ / : * ? " < > | nor a
// control character, and no blank or dot at either end.
bool ValidUserName(std::string_view name);

}  // namespace shell
