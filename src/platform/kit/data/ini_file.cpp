#include "platform/kit/data/ini_file.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/xbase/text1252.h"

namespace kit {
namespace {

constexpr std::string_view kBlanks = " \t\v\f\r";
// Lines that an edit writes end the Windows way, whatever the rest of the file uses.
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view text) {
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// One pair of matching quotes around the whole value is not part of it.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// Names compare the way the settings object compares its member names: by code-page-1252 capitals.
bool SameIniName(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  for (size_t i = 0; i < left.size(); ++i) {
    if (xbase::UpperByte(static_cast<unsigned char>(left[i])) != xbase::UpperByte(static_cast<unsigned char>(right[i]))) {
      return false;
    }
  }
  return true;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// The value as it must stand in the file to read back unchanged. Reading trims blanks and takes
// off one pair of enclosing quotes, so a value that either would change gets one more pair.
std::string EncodeValue(std::string_view value) {
  if (Trim(value).size() != value.size() || Unquote(value).size() != value.size()) {
    return "\"" + std::string(value) + "\"";
  }
  return std::string(value);
}

// The new file takes the old one's permission bits, so that a settings file that a group of users
// shares stays writable by all of them after one of them saves it. Best effort: the environment has
// no call for it, and a file on a volume without permission bits simply keeps the default.
void KeepPermissions(const std::string& original_path, const std::string& new_path) {
  std::error_code error;
  std::filesystem::file_status original = std::filesystem::status(original_path, error);
  if (error || !std::filesystem::is_regular_file(original)) return;
  std::filesystem::permissions(new_path, original.permissions(), error);
}

// Whether `name` is one of the temporaries Save writes beside the INI named `ini_name`:
// "<ini_name>.~" and eight lower-case hexadecimal digits.
bool IsSaveTemporary(std::string_view name, std::string_view ini_name) {
  constexpr std::string_view kMark = ".~";
  constexpr size_t kDigits = 8;
  if (name.size() != ini_name.size() + kMark.size() + kDigits || !name.starts_with(ini_name)) return false;
  name.remove_prefix(ini_name.size());
  if (!name.starts_with(kMark)) return false;
  name.remove_prefix(kMark.size());
  return name.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// IniText

IniText::IniText(std::string bytes) : bytes_(std::move(bytes)) { Parse(); }

void IniText::Parse() {
  lines_.clear();
  bool in_section = false;
  size_t position = 0;
  while (position < bytes_.size()) {
    Line line;
    line.start = position;
    size_t newline = bytes_.find('\n', position);
    if (newline == std::string::npos) {
      line.text_end = line.end = bytes_.size();
    } else {
      line.end = newline + 1;
      line.text_end = (newline > position && bytes_[newline - 1] == '\r') ? newline - 1 : newline;
    }
    position = line.end;

    std::string_view text = std::string_view(bytes_).substr(line.start, line.text_end - line.start);
    // A file saved as UTF-8 by an editor may open with a byte-order mark; it is not part of the
    // first line's text (and stays in the file).
    if (line.start == 0 && text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
    text = Trim(text);
    if (text.empty()) {
      line.kind = LineKind::kIgnored;
    } else if (text.front() == ';') {
      line.kind = LineKind::kComment;
    } else if (text.front() == '[') {
      size_t close = text.find(']');
      in_section = close != std::string_view::npos;
      if (in_section) {
        line.kind = LineKind::kSection;
        line.name = Trim(text.substr(1, close - 1));
      } else {
        line.kind = LineKind::kBadSection;
      }
    } else if (size_t equals = text.find('='); in_section && equals != std::string_view::npos) {
      std::string_view name = Trim(text.substr(0, equals));
      if (!name.empty()) {
        line.kind = LineKind::kEntry;
        line.name = name;
        line.value = Unquote(Trim(text.substr(equals + 1)));
      }
    }
    lines_.push_back(std::move(line));
  }
}

std::vector<IniText::Range> IniText::Sections(std::string_view name) const {
  name = Trim(name);
  std::vector<Range> ranges;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind != LineKind::kSection || !SameIniName(lines_[i].name, name)) continue;
    Range range{i, i + 1};
    while (range.end < lines_.size() && lines_[range.end].kind != LineKind::kSection &&
           lines_[range.end].kind != LineKind::kBadSection) {
      ++range.end;
    }
    ranges.push_back(range);
  }
  return ranges;
}

const IniText::Line* IniText::FindEntryLine(const Range& range, std::string_view entry) const {
  entry = Trim(entry);
  for (size_t i = range.header + 1; i < range.end; ++i) {
    if (lines_[i].kind == LineKind::kEntry && SameIniName(lines_[i].name, entry)) return &lines_[i];
  }
  return nullptr;
}

void IniText::Splice(size_t from, size_t to, std::string_view replacement) {
  bytes_.replace(from, to - from, replacement);
  Parse();
}

std::optional<std::string> IniText::Find(std::string_view section, std::string_view entry) const {
  std::vector<Range> ranges = Sections(section);
  if (ranges.empty()) return std::nullopt;
  const Line* line = FindEntryLine(ranges.front(), entry);
  if (line == nullptr) return std::nullopt;
  return line->value;
}

std::string IniText::ReadString(std::string_view section, std::string_view entry,
                                std::string_view default_value) const {
  std::optional<std::string> value = Find(section, entry);
  return value ? *value : std::string(default_value);
}

bool IniText::HasSection(std::string_view section) const { return !Sections(section).empty(); }

std::vector<std::string> IniText::SectionNames() const {
  std::vector<std::string> names;
  for (const Line& line : lines_) {
    if (line.kind != LineKind::kSection) continue;
    bool seen = false;
    for (const std::string& name : names) seen = seen || SameIniName(name, line.name);
    if (!seen) names.push_back(line.name);
  }
  return names;
}

std::vector<IniEntry> IniText::SectionEntries(std::string_view section) const {
  std::vector<IniEntry> entries;
  std::vector<Range> ranges = Sections(section);
  if (ranges.empty()) return entries;
  for (size_t i = ranges.front().header + 1; i < ranges.front().end; ++i) {
    const Line& line = lines_[i];
    if (line.kind != LineKind::kEntry) continue;
    bool seen = false;
    for (const IniEntry& entry : entries) seen = seen || SameIniName(entry.name, line.name);
    if (!seen) entries.push_back({line.name, line.value});
  }
  return entries;
}

bool IniText::IsStorableSection(std::string_view section) {
  return !Trim(section).empty() && !HasLineBreak(section) && section.find(']') == std::string_view::npos;
}

bool IniText::IsStorableEntry(std::string_view entry) {
  std::string_view name = Trim(entry);
  return !name.empty() && !HasLineBreak(entry) && name.find('=') == std::string_view::npos &&
         name.front() != ';' && name.front() != '[';
}

bool IniText::IsStorableValue(std::string_view value) { return !HasLineBreak(value); }

bool IniText::WriteString(std::string_view section, std::string_view entry, std::string_view value) {
  if (!IsStorableSection(section) || !IsStorableEntry(entry) || !IsStorableValue(value)) return false;
  section = Trim(section);
  entry = Trim(entry);
  std::string encoded = EncodeValue(value);

  std::vector<Range> ranges = Sections(section);
  if (!ranges.empty()) {
    const Range& range = ranges.front();
    if (const Line* line = FindEntryLine(range, entry)) {
      // The name keeps the file's spelling; the line keeps its own ending.
      Splice(line->start, line->text_end, line->name + "=" + encoded);
      return true;
    }
    size_t anchor = range.header;
    for (size_t i = range.header + 1; i < range.end; ++i) {
      if (lines_[i].kind == LineKind::kEntry) anchor = i;
    }
    const Line& line = lines_[anchor];
    std::string insertion(line.end == line.text_end ? kLineEnd : std::string_view());
    insertion.append(entry).append("=").append(encoded).append(kLineEnd);
    Splice(line.end, line.end, insertion);
    return true;
  }

  // A new section goes at the end, after one blank line when the text has any.
  std::string addition;
  if (!lines_.empty()) {
    const Line& last = lines_.back();
    if (last.end == last.text_end) addition.append(kLineEnd);
    if (!Trim(std::string_view(bytes_).substr(last.start, last.text_end - last.start)).empty()) {
      addition.append(kLineEnd);
    }
  }
  addition.append("[").append(section).append("]").append(kLineEnd);
  addition.append(entry).append("=").append(encoded).append(kLineEnd);
  Splice(bytes_.size(), bytes_.size(), addition);
  return true;
}

void IniText::DeleteEntry(std::string_view section, std::string_view entry) {
  std::vector<Range> ranges = Sections(section);
  if (ranges.empty()) return;
  entry = Trim(entry);
  // Every line of the name goes, not just the first, or a later duplicate would take its place.
  bool changed = false;
  for (size_t i = ranges.front().end; i-- > ranges.front().header + 1;) {
    const Line& line = lines_[i];
    if (line.kind == LineKind::kEntry && SameIniName(line.name, entry)) {
      bytes_.erase(line.start, line.end - line.start);
      changed = true;
    }
  }
  if (changed) Parse();
}

void IniText::DeleteSection(std::string_view section) {
  std::vector<Range> ranges = Sections(section);
  if (ranges.empty()) return;
  // Every occurrence goes, or a later one of the same name would become the section.
  for (size_t i = ranges.size(); i-- > 0;) {
    size_t from = lines_[ranges[i].header].start;
    bytes_.erase(from, lines_[ranges[i].end - 1].end - from);
  }
  Parse();
}

// ---------------------------------------------------------------------------------------------
// IniFile

IniFile::IniFile(std::string path, os::Env* env) : path_(std::move(path)), env_(env) {}

os::Status IniFile::Load(IniText& text) const {
  text = IniText();
  std::unique_ptr<os::File> file;
  os::OpenOptions options;
  options.access = os::Access::kRead;
  options.share = os::Share::kDenyNone;
  options.create = os::Create::kOpenExisting;
  os::Status status = env_->OpenFile(path_, options, file);
  if (!status.ok()) return status;

  uint64_t size = 0;
  status = file->Size(size);
  if (!status.ok()) return status;
  if (size > kMaxFileSize) return os::Status::Error(os::ErrorKind::kInvalid, 0, path_, "read INI (too large)");
  std::string bytes(static_cast<size_t>(size), '\0');
  status = file->ReadAt(0, std::as_writable_bytes(std::span<char>(bytes)));
  if (!status.ok()) return status;
  text = IniText(std::move(bytes));
  return os::Status::Ok();
}

os::Status IniFile::LoadForEdit(IniText& text) const {
  os::Status status = Load(text);
  if (status.kind() == os::ErrorKind::kNotFound) return os::Status::Ok();
  return status;
}

std::string IniFile::ReadString(std::string_view section, std::string_view entry,
                                 std::string_view default_value) const {
  IniText text;
  static_cast<void>(Load(text));
  return text.ReadString(section, entry, default_value);
}

std::vector<std::string> IniFile::SectionNames() const {
  IniText text;
  static_cast<void>(Load(text));
  return text.SectionNames();
}

std::vector<IniEntry> IniFile::SectionEntries(std::string_view section) const {
  IniText text;
  static_cast<void>(Load(text));
  return text.SectionEntries(section);
}

os::Status IniFile::WriteString(std::string_view section, std::string_view entry, std::string_view value) {
  IniText text;
  os::Status status = LoadForEdit(text);
  if (!status.ok()) return status;
  std::string before = text.bytes();
  if (!text.WriteString(section, entry, value)) {
    return os::Status::Error(os::ErrorKind::kInvalid, 0, path_, "write INI entry");
  }
  // Writing the value an entry already has leaves the file alone.
  return text.bytes() == before ? os::Status::Ok() : Save(text);
}

os::Status IniFile::DeleteEntry(std::string_view section, std::string_view entry) {
  IniText text;
  os::Status status = LoadForEdit(text);
  if (!status.ok()) return status;
  size_t size_before = text.bytes().size();
  text.DeleteEntry(section, entry);
  return text.bytes().size() == size_before ? os::Status::Ok() : Save(text);
}

os::Status IniFile::DeleteSection(std::string_view section) {
  IniText text;
  os::Status status = LoadForEdit(text);
  if (!status.ok()) return status;
  size_t size_before = text.bytes().size();
  text.DeleteSection(section);
  return text.bytes().size() == size_before ? os::Status::Ok() : Save(text);
}

// The rename is refused while anyone has the file open, as on Windows. Readers hold it only for
// the moment of one read, so a refusal is tried again for a little while before it is reported.
os::Status IniFile::RenameOver(const std::string& temp_path) const {
  constexpr int kAttempts = 10;
  constexpr auto kPause = std::chrono::milliseconds(20);
  for (int attempt = 1;; ++attempt) {
    os::Status status = env_->RenameFile(temp_path, path_);
    if (status.kind() != os::ErrorKind::kSharing || attempt == kAttempts) return status;
    std::this_thread::sleep_for(kPause);
  }
}

// Writes the new text beside the file under a name of its own, forces it to the disk, and only
// then renames it over `target` (the file itself unless given); the folder is synced so that the
// rename itself survives a crash. On any failure before the rename the target is untouched and
// the partial copy is removed.
os::Status IniFile::Save(const IniText& text, const std::string& target) const {
  std::string folder = std::filesystem::path(path_).parent_path().string();
  if (folder.empty()) folder = ".";
  RemoveLeftoverTemporaries(folder);

  std::random_device random;
  std::string temp_path;
  std::unique_ptr<os::File> file;
  os::OpenOptions options;
  options.access = os::Access::kReadWrite;
  options.share = os::Share::kExclusive;
  options.create = os::Create::kCreateNew;
  for (int attempt = 0;; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".~%08x", static_cast<unsigned>(random()));
    temp_path = path_ + suffix;
    os::Status status = env_->OpenFile(temp_path, options, file);
    if (status.ok()) break;
    if (status.kind() != os::ErrorKind::kExists || attempt == 9) return status;
  }

  os::Status status = file->WriteAt(0, std::as_bytes(std::span<const char>(text.bytes())));
  if (status.ok()) status = file->Sync();
  KeepPermissions(path_, temp_path);
  // Held until here, so that another save's clean-up leaves it alone; the rename needs it closed.
  file.reset();
  if (status.ok()) status = target.empty() ? RenameOver(temp_path) : env_->RenameFile(temp_path, target);
  if (!status.ok()) {
    static_cast<void>(env_->RemoveFile(temp_path));
    return status;
  }
  return env_->SyncFolder(folder);
}

bool IniFile::IsPreparedMark(std::string_view mark) {
  if (mark.empty() || mark.size() > 64) return false;
  for (char c : mark) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  // Eight hexadecimal digits name Save's own temporaries.
  return !(mark.size() == 8 && mark.find_first_not_of("0123456789abcdef") == std::string_view::npos);
}

std::string IniFile::PreparedPath(std::string_view mark) const { return path_ + ".~" + std::string(mark); }

std::vector<std::string> IniFile::PreparedMarks() const {
  std::string folder = std::filesystem::path(path_).parent_path().string();
  if (folder.empty()) folder = ".";
  const std::string prefix = std::filesystem::path(path_).filename().string() + ".~";
  std::vector<os::FolderEntry> entries;
  std::vector<std::string> marks;
  if (!env_->ListFolder(folder, entries).ok()) return marks;
  for (const os::FolderEntry& entry : entries) {
    if (entry.is_folder || !entry.name.starts_with(prefix)) continue;
    const std::string mark = entry.name.substr(prefix.size());
    if (IsPreparedMark(mark)) marks.push_back(mark);
  }
  return marks;
}

os::Status IniFile::FinishPrepared(std::string_view mark, bool put_in_place) const {
  if (!IsPreparedMark(mark)) return os::Status::Error(os::ErrorKind::kInvalid, 0, path_, "finish INI save");
  const std::string prepared = PreparedPath(mark);
  if (!put_in_place) return env_->RemoveFile(prepared);
  std::string folder = std::filesystem::path(path_).parent_path().string();
  if (folder.empty()) folder = ".";
  os::Status status = RenameOver(prepared);
  return status.ok() ? env_->SyncFolder(folder) : status;
}

// A save cut short (a crash, a kill, a full disk the process did not live to clean up) leaves its
// temporary behind for good. A save holds its temporary open from its creation until the moment
// before its rename, and RemoveFile refuses a file that any process holds open; a temporary that
// nobody holds and that nobody wrote for a minute is therefore a leftover. Some saves take no lock
// (WriteString, DeleteEntry, DeleteSection), so another station's save may be under way: the age
// covers the instant between its close and its rename. Only this INI's temporaries are looked at.
void IniFile::RemoveLeftoverTemporaries(const std::string& folder) const {
  constexpr int64_t kLeftoverAgeSeconds = 60;
  const std::string ini_name = std::filesystem::path(path_).filename().string();
  std::vector<os::FolderEntry> entries;
  if (!env_->ListFolder(folder, entries).ok()) return;
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  for (const os::FolderEntry& entry : entries) {
    if (entry.is_folder || !IsSaveTemporary(entry.name, ini_name)) continue;
    if (now - entry.modified <= kLeftoverAgeSeconds) continue;
    static_cast<void>(env_->RemoveFile((std::filesystem::path(folder) / entry.name).string()));
  }
}

}  // namespace kit
