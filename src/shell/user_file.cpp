/*
 * Reads and writes the bytes of a user file laid out as user_file.h describes. Parsing moves a
 * bounds-checked Reader cursor through the header, the counted password, the level, the rights
 * flags and the optional branch and salesman fields that UserFileModes turns on. Building writes
 * the same sequence with PutWord and PutCounted. ReplaceStoredPassword reads only as far as the
 * password, puts a new one in its place and copies every later byte unchanged.
 */
#include "shell/user_file.h"

#include <algorithm>
#include <cstdint>

#include "shell/user_password.h"

namespace shell {
namespace {

constexpr std::string_view kMakerLine = "Fondo Fijo - Control de Acceso ";  // 31 bytes
constexpr std::string_view kHeaderTitle = "Archivo de Control de Acceso de Usuarios ";
constexpr size_t kVersionOffset = 74;
constexpr size_t kPasswordOffset = 78;
constexpr int kMaxWord = 32767;

static_assert(kMakerLine.size() == 31);
// 31 maker bytes, CR LF, 41 title bytes, 3 version bytes and 0x1A must total 78. That puts the
// version at 33 + 41 = 74 and the password word at 78.
static_assert(31 + 2 + kHeaderTitle.size() + 3 + 1 == kUserFileHeaderSize);

// A cursor over the file's bytes; any read past the end marks the file short.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool Skip(size_t count) {
    if (bytes_.size() - position_ < count) return false;
    position_ += count;
    return true;
  }
  bool Word(int& value) {
    if (bytes_.size() - position_ < 2) return false;
    const auto low = uint8_t(bytes_[position_]);
    const auto high = uint8_t(bytes_[position_ + 1]);
    // Little-endian, then read as signed: the bytes 0xFE 0xFF give 0xFFFE, which is -2.
    value = int16_t(uint16_t(low | (high << 8)));
    position_ += 2;
    return true;
  }
  // A word counting the bytes that follow it, and those bytes.
  bool Counted(std::string& text) {
    int count = 0;
    // A negative count such as -2 is refused before it is used as a size.
    if (!Word(count) || count < 0 || bytes_.size() - position_ < size_t(count)) return false;
    text.assign(bytes_.substr(position_, size_t(count)));
    position_ += size_t(count);
    return true;
  }
  size_t position() const { return position_; }

 private:
  std::string_view bytes_;
  size_t position_ = 0;
};

void PutWord(std::string& out, int value) {
  // Only the low 16 bits are kept: 300 is written as 0x2C 0x01.
  const auto word = uint16_t(int16_t(value));
  out += char(word & 0xFF);
  out += char(word >> 8);
}

void PutCounted(std::string& out, std::string_view text) {
  // Cutting to 32767 keeps the count positive when it is read back as a signed word.
  text = text.substr(0, kMaxWord);
  PutWord(out, int(text.size()));
  out += text;
}

std::string Header(std::string_view version) {
  std::string header(kMakerLine);
  header += "\r\n";
  header += kHeaderTitle;
  // The version is cut or padded with blanks to exactly 3 bytes, so every header is 78 bytes: "4"
  // becomes "4  ".
  header += std::string(version.substr(0, 3)) + std::string(3 - std::min<size_t>(3, version.size()), ' ');
  header += '\x1A';
  return header;
}

std::string WithoutCommas(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ','), text.end());
  return text;
}

}  // namespace

bool ParseUserFile(std::string_view bytes, const UserFileModes& modes, UserFileContent& content) {
  Reader reader(bytes);
  if (!reader.Skip(kUserFileHeaderSize)) return false;
  content.version.assign(bytes.substr(kVersionOffset, 3));
  int level = 0;
  int count = 0;
  if (!reader.Counted(content.password) || !reader.Word(level) || level < 1 || level > 5) return false;
  if (!reader.Word(count) || count < 0 || !reader.Skip(size_t(count))) return false;
  // The flags are the count bytes just skipped. Only a byte equal to 1 grants a right, and a count
  // under 300 leaves the rest false.
  const std::string_view flags = bytes.substr(reader.position() - size_t(count), size_t(count));
  content.level = level;
  content.rights.assign(kUserRights, false);
  for (size_t right = 0; right < flags.size() && right < size_t(kUserRights); ++right) {
    content.rights[right] = flags[right] == 1;
  }
  content.branch.clear();
  content.salesman.clear();
  if (modes.multi_branch) {
    if (!reader.Counted(content.branch)) return false;
    content.branch = WithoutCommas(content.branch);
  }
  if (modes.salesman) {
    if (!reader.Counted(content.salesman)) return false;
    content.salesman = WithoutCommas(content.salesman).substr(0, 3);
  }
  // Older versions store cipher or clear text, so only a "4.0" password has to parse as a record.
  // On any false return, content may already hold some of the fields.
  if (content.version == kCurrentUserFileVersion && !ParsePasswordRecord(content.password)) return false;
  return true;
}

std::string BuildUserFile(const UserFileContent& content, const UserFileModes& modes) {
  std::string out = Header(content.version);
  PutCounted(out, content.password);
  PutWord(out, content.level);
  PutWord(out, kUserRights);
  for (int right = 0; right < kUserRights; ++right) {
    out += char(size_t(right) < content.rights.size() && content.rights[size_t(right)] ? 1 : 0);
  }
  // Keeping 32766 bytes leaves room for the trailing comma within the 32767 a word can count.
  // Reading strips that comma again.
  if (modes.multi_branch) PutCounted(out, content.branch.substr(0, kMaxWord - 1) + ",");
  if (modes.salesman) PutCounted(out, content.salesman.substr(0, kMaxWord - 1) + ",");
  return out;
}

std::string ReplaceStoredPassword(std::string_view bytes, std::string_view version, std::string_view password) {
  Reader reader(bytes);
  std::string old_password;
  // A file too short for its header or its counted password is returned unchanged.
  if (!reader.Skip(kUserFileHeaderSize) || !reader.Counted(old_password)) return std::string(bytes);
  std::string out(bytes.substr(0, kPasswordOffset));
  // The version bytes come from a built header, so they are padded the same way BuildUserFile pads
  // them.
  out.replace(kVersionOffset, 3, Header(version).substr(kVersionOffset, 3));
  PutCounted(out, password);
  out += bytes.substr(reader.position());
  return out;
}

bool ValidUserName(std::string_view name) {
  if (name.empty() || name.size() > 100) return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes of 128 and above pass, since names are code page 1252, and the 100 limit counts bytes.
    if (byte < 32 || byte == 127 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) return false;
  }
  const auto end_ok = [](char c) { return c != ' ' && c != '.'; };
  return end_ok(name.front()) && end_ok(name.back());
}

}  // namespace shell
