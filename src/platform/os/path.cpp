#include "platform/os/path.h"

#include <algorithm>

namespace os {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Index just past the last separator, 0 when there is none.
size_t FileNameStart(std::string_view path) {
  for (size_t i = path.size(); i > 0; --i) {
    if (IsSeparator(path[i - 1])) return i;
  }
  return 0;
}

// Index of the dot that starts the extension of the file name, npos when it has none. A name
// that only begins with a dot (".cfg") has no extension.
size_t ExtensionStart(std::string_view path) {
  size_t name_start = FileNameStart(path);
  size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot <= name_start) return std::string_view::npos;
  return dot;
}

// Decodes the next code point of UTF-8 text at position, advancing it. A byte that does not
// start a valid sequence stands for itself in a private range, so that any byte string still
// compares consistently.
char32_t NextCodePoint(std::string_view text, size_t& position) {
  const auto byte = static_cast<unsigned char>(text[position]);
  auto invalid = [&] {
    ++position;
    return static_cast<char32_t>(0xDC00 + byte);
  };
  if (byte < 0x80) {
    ++position;
    return byte;
  }
  int length = byte >= 0xF0 && byte <= 0xF4 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 && byte <= 0xDF ? 2 : 0;
  if (length == 0 || byte > 0xF4 || position + length > text.size()) return invalid();
  char32_t code = byte & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[position + i]);
    if ((next & 0xC0) != 0x80) return invalid();
    code = (code << 6) | (next & 0x3F);
  }
  position += length;
  return code;
}

char32_t FoldCase(char32_t code) {
  if (code >= 'A' && code <= 'Z') return code + 0x20;
  if (code >= 0xC0 && code <= 0xDE && code != 0xD7) return code + 0x20;  // Latin-1 capitals
  switch (code) {
    case 0x0152: return 0x0153;  // Œ
    case 0x0160: return 0x0161;  // Š
    case 0x017D: return 0x017E;  // Ž
    case 0x0178: return 0x00FF;  // Ÿ
    default: return code;
  }
}

std::u32string Folded(std::string_view text) {
  std::u32string folded;
  folded.reserve(text.size());
  for (size_t position = 0; position < text.size();) folded.push_back(FoldCase(NextCodePoint(text, position)));
  return folded;
}

// Wildcard match with backtracking to the last "*": linear in practice for file masks.
bool WildcardMatch(const std::u32string& name, const std::u32string& mask) {
  size_t n = 0, m = 0;
  size_t star = std::u32string::npos, resume = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == U'?' || mask[m] == name[n])) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == U'*') {
      star = m++;
      resume = n;
    } else if (star != std::u32string::npos) {
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == U'*') ++m;
  return m == mask.size();
}

std::string TrimTrailingSlashes(std::string_view folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  return std::string(folder);
}

// The relative parts of windows_name under base (already without trailing slashes).
std::string RelativeToBase(const std::string& base, std::string_view windows_name) {
  std::string name(windows_name);
  std::replace(name.begin(), name.end(), '\\', '/');
  if (!base.empty() && base != "/" && name.compare(0, base.size(), base) == 0 &&
      (name.size() == base.size() || name[base.size()] == '/')) {
    name.erase(0, base.size());
  }
  return ToRelativePath(name);
}

}  // namespace

std::string ToRelativePath(std::string_view windows_name) {
  if (windows_name.size() >= 2 && windows_name[1] == ':' &&
      ((windows_name[0] >= 'A' && windows_name[0] <= 'Z') || (windows_name[0] >= 'a' && windows_name[0] <= 'z'))) {
    windows_name.remove_prefix(2);
  }
  const bool trailing_separator = !windows_name.empty() && IsSeparator(windows_name.back());
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= windows_name.size()) {
    size_t end = start;
    while (end < windows_name.size() && !IsSeparator(windows_name[end])) ++end;
    std::string_view part = windows_name.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string relative;
  for (std::string_view part : parts) {
    if (!relative.empty()) relative += '/';
    relative += part;
  }
  if (trailing_separator && !relative.empty()) relative += '/';
  return relative;
}

std::string ToNativePath(std::string_view base_folder, std::string_view windows_name) {
  const std::string base = TrimTrailingSlashes(base_folder);
  return JoinPath(base, RelativeToBase(base, windows_name));
}

std::string ResolvePath(Env& env, std::string_view base_folder, std::string_view windows_name) {
  std::string resolved = TrimTrailingSlashes(base_folder);
  const std::string relative = RelativeToBase(resolved, windows_name);
  // A name that is on disk as written needs no walk: every folder on its way is there as written.
  if (!relative.empty()) {
    std::string exact = JoinPath(resolved, relative);
    if (env.FileExists(exact) || env.FolderExists(exact)) return exact;
  }
  bool still_on_disk = true;
  size_t start = 0;
  while (start < relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    std::string part = relative.substr(start, end - start);
    if (still_on_disk) {
      const std::string exact = JoinPath(resolved, part);
      if (!env.FileExists(exact) && !env.FolderExists(exact)) {
        std::vector<FolderEntry> entries;
        still_on_disk = false;
        if (env.ListFolder(resolved.empty() ? "." : resolved, entries).ok()) {
          for (const FolderEntry& entry : entries) {
            if (SameNameIgnoringCase(entry.name, part)) {
              part = entry.name;
              still_on_disk = true;
              break;
            }
          }
        }
      }
    }
    resolved = JoinPath(resolved, part);
    start = end + 1;
  }
  if (!relative.empty() && relative.back() == '/') resolved += '/';
  return resolved;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) { return Folded(a) == Folded(b); }

bool MatchesMask(std::string_view name, std::string_view mask) {
  const std::u32string folded_name = Folded(name);
  if (WildcardMatch(folded_name, Folded(mask))) return true;
  // As on Windows, "x.*" also matches "x" without any extension.
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*") {
    return WildcardMatch(folded_name, Folded(mask.substr(0, mask.size() - 2)));
  }
  return false;
}

Status ListMatching(Env& env, const std::string& folder, std::string_view mask, std::vector<FolderEntry>& entries) {
  Status status = env.ListFolder(folder, entries);
  if (!status.ok()) return status;
  std::erase_if(entries, [&](const FolderEntry& entry) { return !MatchesMask(entry.name, mask); });
  return Status::Ok();
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  if (name.empty()) return std::string(folder);
  std::string joined(folder);
  while (!name.empty() && IsSeparator(name.front())) name.remove_prefix(1);
  if (!IsSeparator(joined.back())) joined += '/';
  joined += name;
  return joined;
}

std::string FileNameOf(std::string_view path) { return std::string(path.substr(FileNameStart(path))); }

std::string FolderOf(std::string_view path) { return std::string(path.substr(0, FileNameStart(path))); }

std::string ExtensionOf(std::string_view path) {
  size_t dot = ExtensionStart(path);
  return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot));
}

std::string WithoutExtension(std::string_view path) { return std::string(path.substr(0, ExtensionStart(path))); }

std::string ChangeExtension(std::string_view path, std::string_view extension) {
  std::string changed = WithoutExtension(path);
  if (extension.empty()) return changed;
  if (extension.front() != '.') changed += '.';
  changed += extension;
  return changed;
}

std::string WithTrailingSeparator(std::string_view folder, char separator) {
  std::string with(folder);
  if (with.empty() || !IsSeparator(with.back())) with += separator;
  return with;
}

}  // namespace os
