/*
 * Turns the DIR_ folder entries of the settings into native folders. It splits each entry on "\"
 * and "/", starts from the home folder unless the entry begins with "/", and climbs one level on
 * each "..". Only entries that climb are rewritten in the settings: to a name relative to home
 * when they stay inside it, and otherwise to an absolute path, so later joins of member and file
 * name reach the same folder.
 */
#include "helpers/dir_folders.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "helpers/vappdata.h"
#include "platform/os/codepage.h"
#include "platform/os/path.h"

namespace helpers {
namespace {

// The parts of `text` between the separators, empty parts and "." left out.
std::vector<std::string> Parts(std::string_view text, std::string_view separators) {
  // For example, "a\.\\b\" split on "\/" gives {"a","b"}. Because the loop runs while start <=
  // size, the last part after the final separator is still taken, and an empty text gives no
  // parts.
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(separators, start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = text.substr(start, end - start);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  return parts;
}

// Only an ASCII letter followed by ':' counts as a drive, so "C:Datos" loses its first two
// characters.
bool StartsWithDrive(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

// Only "/" makes a name absolute; "\Datos" is read from the home folder.
bool IsAbsolute(std::string_view name) { return !name.empty() && name.front() == '/'; }

}  // namespace

std::string DirFolderPath(std::string_view home, std::string_view entry) {
  const std::string name = os::Cp1252ToUtf8(entry);
  std::string_view rest = name;
  std::vector<std::string> parts;
  // For example, "C:\Datos\..\Otros" from /srv/app drops "C:", then Datos is pushed and popped,
  // giving /srv/app/Otros.
  if (!IsAbsolute(rest)) {
    parts = Parts(home, "/");
    if (StartsWithDrive(rest)) rest.remove_prefix(2);
  }
  for (std::string& part : Parts(rest, "\\/")) {
    if (part != "..") {
      parts.push_back(std::move(part));
    } else if (!parts.empty()) {
      parts.pop_back();
    }
  }
  std::string path;
  for (const std::string& part : parts) path += "/" + part;
  return path.empty() ? "/" : path;
}

// From home /srv/app, "..\x\" resolves to /srv/x, which lies outside home and comes back as
// "/srv/x/". "Datos\..\" resolves to home itself and comes back as "".
std::string DirSettingText(std::string_view home, std::string_view entry) {
  bool climbs = false;
  for (const std::string& part : Parts(entry, "\\/")) climbs = climbs || part == "..";
  // The path layer reads an absolute path, and a relative one that never climbs, as this rule does.
  if (IsAbsolute(entry) || !climbs) return std::string(entry);
  const std::string folder = DirFolderPath(home, entry);
  const std::string base = DirFolderPath(home, "");
  if (folder == base) return "";
  // When home is the root, the prefix stays "/" so that no "//" is compared.
  const std::string prefix = base == "/" ? base : base + "/";
  if (folder.compare(0, prefix.size(), prefix) == 0) {
    std::string relative = folder.substr(prefix.size());
    for (char& c : relative) {
      if (c == '/') c = '\\';
    }
    return os::Utf8ToCp1252(relative) + "\\";
  }
  return os::Utf8ToCp1252(os::WithTrailingSeparator(folder, '/'));
}

void SettleDirSettings() {
  std::error_code error;
  // If the current folder cannot be read, every entry is left as it is.
  const std::string home = std::filesystem::current_path(error).string();
  if (error) return;
  VAppData& settings = AppData();
  for (const std::string& name : settings.MemberNames()) {
    // The "DIR_" prefix is matched without regard to case, and a name that is only the prefix is
    // skipped.
    if (name.size() <= 4 || !os::SameNameIgnoringCase(std::string_view(name).substr(0, 4), "DIR_")) continue;
    const xbase::Value value = settings.Get(name);
    if (!value.is_text()) continue;
    const std::string settled = DirSettingText(home, value.text());
    // A member is written only when its text changes.
    if (settled != value.text()) settings.Set(name, xbase::Value::Text(settled));
  }
}

}  // namespace helpers
