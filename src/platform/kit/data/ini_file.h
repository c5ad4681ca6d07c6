#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/env.h"
#include "platform/os/status.h"

namespace kit {

// INI files, read and written the way the Windows private-profile functions do it
// (GetPrivateProfileString, WritePrivateProfileString, GetPrivateProfileSection and the list of
// section names), so that the settings files of an installation keep working unchanged.
//
// Accepted syntax, one line at a time. A line ends at LF or CRLF, or at the end of the file
// (a missing final newline is fine). Blanks are spaces, tabs, vertical tabs, form feeds and
// stray carriage returns.
//
//   [Name]         starts a section. The name is the text between "[" and the first "]", blanks
//                  trimmed; anything after the "]" is ignored. An empty name is a valid section.
//   name=value     an entry of the current section. The name is the text before the first "=",
//                  the value the text after it, both with blanks trimmed; then one pair of
//                  matching quotes (" or ') enclosing the whole value is removed, and what is
//                  inside them is kept as it stands (blanks too). ";" inside a value is text.
//   ;text          a comment, when ";" is the first character that is not a blank.
//   (blank)        ignored.
//
// A UTF-8 byte-order mark at the very start of the file is skipped (and kept when writing).
//
// Everything else is ignored without complaint, as Windows ignores it, and never stops the rest
// of the file from being read: lines before the first section, lines without "=", entries with an
// empty name, and binary junk. A line that opens "[" but never closes it is not a section; the
// entries after it belong to no section (they are not lent to the section above) until the next
// good "[Name]" line.
//
// Section and entry names compare without regard to case, for ASCII and for the letters of code
// page 1252 ("[Configuración]" is "[CONFIGURACIÓN]"), folded as xbase::UpperByte folds them, so
// that an INI name and the settings member made from it agree. The first occurrence wins: a later section of
// the same name is invisible, and so is a later entry of the same name within a section.
// Names and values are code-page-1252 bytes in std::string; nothing is ever converted.

// One entry of a section: the name as the file spells it, and the value as ReadString gives it.
struct IniEntry {
  std::string name;
  std::string value;
  bool operator==(const IniEntry&) const = default;
};

// Entries to write into one section (IniFile::WriteSections).
struct IniSection {
  std::string name;
  std::vector<IniEntry> entries;
};

// One INI text held in memory. Edits touch only the lines they concern: every other byte (other
// sections, comments, blank lines, line endings, the order) stays as it was. Lines that an edit
// writes end with CRLF.
class IniText {
 public:
  IniText() = default;
  explicit IniText(std::string bytes);

  const std::string& bytes() const { return bytes_; }

  // The entry's value, or nullopt when the section or the entry is missing.
  std::optional<std::string> Find(std::string_view section, std::string_view entry) const;
  // GetPrivateProfileString: the value, or default_value when it is missing.
  std::string ReadString(std::string_view section, std::string_view entry,
                         std::string_view default_value = {}) const;
  bool HasSection(std::string_view section) const;
  // The sections in file order, each name once, spelled as at its first occurrence.
  std::vector<std::string> SectionNames() const;
  // The entries of the section's first occurrence in file order, each name once (the first), with
  // the values ReadString gives. Empty when the section is missing.
  std::vector<IniEntry> SectionEntries(std::string_view section) const;

  // WritePrivateProfileString with a value: replaces the entry's line in place (keeping the name's
  // spelling and the line's ending), or adds the entry after the last entry of the section, or adds
  // the section at the end of the text. A value that would not read back unchanged (blanks at
  // either end, or enclosed in a pair of quotes) is written inside double quotes, so it does.
  // Returns false, changing nothing, when the names or the value cannot be stored (see
  // IsStorable*).
  [[nodiscard]] bool WriteString(std::string_view section, std::string_view entry, std::string_view value);
  // WritePrivateProfileString with a null value: removes every line of the entry from the section's
  // first occurrence, so that reading it afterwards gives the default. True even when missing.
  void DeleteEntry(std::string_view section, std::string_view entry);
  // WritePrivateProfileString with a null entry: removes every occurrence of the section, its header
  // and all its lines up to the next section.
  void DeleteSection(std::string_view section);

  // A section name can be stored when it is not blank and holds no "]", CR or LF. An entry name
  // when it is not blank, holds no "=", CR or LF, and does not start with ";" or "[". A value when
  // it holds no CR or LF. Blanks around names are trimmed before they are written.
  static bool IsStorableSection(std::string_view section);
  static bool IsStorableEntry(std::string_view entry);
  static bool IsStorableValue(std::string_view value);

 private:
  enum class LineKind { kIgnored, kSection, kBadSection, kEntry, kComment };
  struct Line {
    size_t start = 0;       // offset of the first byte
    size_t text_end = 0;    // offset past the text, before the line ending
    size_t end = 0;         // offset past the line ending
    LineKind kind = LineKind::kIgnored;
    std::string name;       // section or entry name, trimmed
    std::string value;      // entry value, trimmed and unquoted
  };
  // A section's lines: [header, end) in lines_, where end is the next "[" line or the last line.
  struct Range {
    size_t header = 0;
    size_t end = 0;
  };

  void Parse();
  std::vector<Range> Sections(std::string_view name) const;
  const Line* FindEntryLine(const Range& range, std::string_view entry) const;
  // Replaces the bytes [from, to) and parses the text again.
  void Splice(size_t from, size_t to, std::string_view replacement);

  std::string bytes_;
  std::vector<Line> lines_;
};

class IniFile;
class IniSaveLock;

// A change of an INI file written whole beside it ("<ini>.~" + its mark), held under the INI's
// save lock until the object goes, and put in place by Commit: a caller makes another write
// between the two, and the mark lets a later start decide which of the two states stands
// (IniFile::PreparedMarks, IniFile::FinishPrepared). Gone without Commit, the file beside is
// removed; a Commit that fails leaves it for that later start.
class PreparedIni {
 public:
  ~PreparedIni();
  PreparedIni(const PreparedIni&) = delete;
  PreparedIni& operator=(const PreparedIni&) = delete;

  // Renames the file beside over the INI and syncs the folder.
  os::Status Commit();

 private:
  friend class IniFile;
  PreparedIni(const IniFile& ini, std::string mark, std::unique_ptr<IniSaveLock> lock);

  const IniFile& ini_;
  std::string mark_;
  std::unique_ptr<IniSaveLock> lock_;
  bool finished_ = false;
};

// An INI file on disk. Every call reads the file afresh, as the Windows functions do, so two
// objects on one file (or two processes) see each other's writes. Writes build the whole new text
// in a file beside the INI and rename it over the INI: a crash or a full disk leaves either the
// old file or the new one, never half of one; the new file keeps the old one's permission bits.
// A missing file reads as empty; writing creates it (its folder must exist). The temporary is
// "<ini>.~" and eight hexadecimal digits; every save removes those of its INI that saves cut
// short left (nobody holds them open and nobody wrote them for a minute), and nothing else.
//
// Two processes that save the same file at the same moment do not corrupt it, but the later save
// wins whole: an entry the earlier one wrote between the later one's read and rename is lost.
class IniFile {
 public:
  // The env is borrowed and must outlive the object.
  explicit IniFile(std::string path, os::Env* env = os::Env::Default());

  const std::string& path() const { return path_; }

  // Reads the whole file. kNotFound (with an empty text) when it does not exist; kInvalid when it
  // is larger than kMaxFileSize.
  os::Status Load(IniText& text) const;

  // The reading calls of IniText. A file that cannot be read reads as empty, as in Windows; call
  // Load to tell a missing file from an unreadable one.
  std::string ReadString(std::string_view section, std::string_view entry,
                         std::string_view default_value = {}) const;
  std::vector<std::string> SectionNames() const;
  std::vector<IniEntry> SectionEntries(std::string_view section) const;

  // The editing calls of IniText, saved at once. kInvalid when a name or value cannot be stored.
  // A file that exists but cannot be read is never replaced: its read error is returned. When the
  // edit changes nothing (deleting what is not there) the file is not written.
  os::Status WriteString(std::string_view section, std::string_view entry, std::string_view value);
  os::Status DeleteEntry(std::string_view section, std::string_view entry);
  os::Status DeleteSection(std::string_view section);
  // Writes every entry of `entries` into `section` as one change: the file is read once, every
  // entry is written (as WriteString would), and the new text is renamed into place once, all
  // under an exclusive lock on the lock file beside the INI (its name with ".lck" added; it is
  // left in place, empty), held for this change only. Two processes that save entries of the
  // same file at once therefore both keep theirs. kInvalid, writing nothing, when a name or value
  // cannot be stored; kLockRefused when the lock is not had within lock_wait_ms (kLockWaitMs
  // unless set); the lock file's open error when it cannot be made (an unwritable folder).
  os::Status WriteEntries(std::string_view section, const std::vector<IniEntry>& entries);
  // WriteEntries over several sections, still one change under one lock: every section's entries
  // are written in order, and nothing is written when any name or value cannot be stored.
  os::Status WriteSections(const std::vector<IniSection>& sections);

  // WriteSections's change written beside the INI under "<ini>.~" + `mark` (letters and digits,
  // not eight hexadecimal digits, which name the temporaries of a plain save), forced to the disk,
  // and not yet put in place: `prepared` puts it there. The object must outlive `prepared`.
  os::Status PrepareSections(const std::vector<IniSection>& sections, std::string_view mark,
                             std::unique_ptr<PreparedIni>& prepared) const;
  // The marks of the changes prepared beside the INI and neither put in place nor removed (a save
  // cut short), in no order.
  std::vector<std::string> PreparedMarks() const;
  // Puts the prepared change of `mark` in place over the INI, or removes it.
  os::Status FinishPrepared(std::string_view mark, bool put_in_place) const;
  static bool IsPreparedMark(std::string_view mark);

  static constexpr int kLockWaitMs = 3000;
  void set_lock_wait_ms(int wait_ms) { lock_wait_ms_ = wait_ms; }

  // Settings files are small; anything past this is not one, and is refused rather than read.
  static constexpr uint64_t kMaxFileSize = 16u << 20;

 private:
  // Loads the text for an edit: ok for a missing file (empty text), else Load's error.
  os::Status LoadForEdit(IniText& text) const;
  os::Status Save(const IniText& text, const std::string& target = {}) const;
  // Takes the save lock, reads the file and writes the sections' entries into `text`; `changed`
  // tells whether that changed anything.
  os::Status EditSections(const std::vector<IniSection>& sections, std::unique_ptr<IniSaveLock>& lock, IniText& text,
                          bool& changed) const;
  std::string PreparedPath(std::string_view mark) const;
  // Removes the temporaries of this INI that saves cut short left in `folder` (see the .cpp).
  void RemoveLeftoverTemporaries(const std::string& folder) const;
  os::Status RenameOver(const std::string& temp_path) const;

  std::string path_;
  os::Env* env_;
  int lock_wait_ms_ = kLockWaitMs;
};

}  // namespace kit
