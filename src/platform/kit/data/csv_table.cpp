/*
 * Reads a whole comma-separated file as a table. The constructor turns UTF-8 text into code page
 * 1252 when the file starts with the UTF-8 mark, then reads the header into columns_. ReadLine
 * parses one line from the shared cursor pos_ and counts lines in line_; NextRow calls it into the
 * reused scratch_ and fits the cells to the column count. Once damaged_ is set, or when there is
 * no header, NextRow answers false on every later call. The case-insensitive comparisons compare
 * bytes through xbase::UpperByte.
 */
#include "platform/kit/data/csv_table.h"

#include <utility>

#include "platform/os/codepage.h"
#include "platform/xbase/text1252.h"

namespace kit {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Only space and tab are blanks; CR and LF are not.
bool IsCellBlank(char c) { return c == ' ' || c == '\t'; }

// Cutting the end first leaves the start index valid: "  ab \t" gives end 4 and start 2, then "
// ab", then "ab".
void TrimCell(std::string& cell) {
  size_t end = cell.size();
  while (end > 0 && IsCellBlank(cell[end - 1])) --end;
  size_t start = 0;
  while (start < end && IsCellBlank(cell[start])) ++start;
  cell.erase(end);
  cell.erase(0, start);
}

}  // namespace

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Equal bytes match without conversion; otherwise both are compared in upper case.
    if (a[i] != b[i] && xbase::UpperByte(static_cast<unsigned char>(a[i])) !=
                            xbase::UpperByte(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameTextIgnoringCase(text.substr(0, prefix.size()), prefix);
}

CsvTable::CsvTable(std::string bytes) : text_(std::move(bytes)) {
  if (std::string_view(text_).substr(0, kUtf8Mark.size()) == kUtf8Mark) {
    text_ = os::Utf8ToCp1252(std::string_view(text_).substr(kUtf8Mark.size()));
  }
  // A text that is empty or only blanks has no header: columns_ stays empty and NextRow answers
  // false.
  if (ReadLine(columns_)) {
    for (std::string& name : columns_) TrimCell(name);
  }
}

int CsvTable::ColumnOf(std::string_view name) const {
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (SameTextIgnoringCase(columns_[i], name)) return static_cast<int>(i);
  }
  return -1;
}

bool CsvTable::NextRow(std::vector<std::string>& cells) {
  if (damaged_ || columns_.empty()) return false;
  if (!ReadLine(scratch_)) return false;
  cells.resize(columns_.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i < scratch_.size()) {
      // Swapping moves the text without a copy. With 3 columns, the row "a,b" gives {"a","b",""},
      // and "a,b,c,d" drops "d".
      cells[i].swap(scratch_[i]);
      TrimCell(cells[i]);
    } else {
      cells[i].clear();
    }
  }
  return true;
}

bool CsvTable::ReadLine(std::vector<std::string>& cells) {
  const size_t size = text_.size();
  for (;;) {
    // Lines of blanks only are no rows.
    size_t probe = pos_;
    while (probe < size && IsCellBlank(text_[probe])) ++probe;
    // Only blanks are left, so there are no more rows; pos_ goes to the end so later calls stop at
    // once.
    if (probe >= size) {
      pos_ = size;
      return false;
    }
    // A line of blanks ended by LF or CRLF is skipped and counted.
    if (text_[probe] == '\n' || (text_[probe] == '\r' && probe + 1 < size && text_[probe + 1] == '\n')) {
      pos_ = probe + (text_[probe] == '\r' ? 2 : 1);
      ++line_;
      continue;
    }
    break;
  }
  size_t count = 0;
  // The row's first line, reported as the damaged line even when a quoted cell runs over several
  // lines.
  const size_t start_line = line_;
  for (;;) {
    // Cells are reused across calls; the vector grows only when a line has more cells than before,
    // and is cut to count at the end.
    if (cells.size() <= count) cells.emplace_back();
    std::string& cell = cells[count++];
    cell.clear();
    while (pos_ < size && IsCellBlank(text_[pos_])) ++pos_;
    if (pos_ < size && text_[pos_] == '"') {
      ++pos_;
      for (;;) {
        // Each stretch up to the next quote is taken; a doubled quote adds one quote and goes on:
        // "a""b" gives a"b.
        const size_t quote = text_.find('"', pos_);
        if (quote == std::string::npos) {
          damaged_ = true;
          damaged_line_ = start_line;
          return false;
        }
        for (size_t i = pos_; i < quote; ++i) {
          // Line breaks inside the quotes still count as lines.
          if (text_[i] == '\n') ++line_;
        }
        cell.append(text_, pos_, quote - pos_);
        pos_ = quote + 1;
        if (pos_ < size && text_[pos_] == '"') {
          cell.push_back('"');
          ++pos_;
          continue;
        }
        break;
      }
      while (pos_ < size && IsCellBlank(text_[pos_])) ++pos_;
      // After the closing quote and its blanks, only a comma, a CR, an LF or the end of the text
      // may follow.
      if (pos_ < size && text_[pos_] != ',' && text_[pos_] != '\n' &&
          !(text_[pos_] == '\r' && pos_ + 1 < size && text_[pos_ + 1] == '\n') && text_[pos_] != '\r') {
        damaged_ = true;
        damaged_line_ = start_line;
        return false;
      }
    } else {
      // An unquoted cell runs to the next comma, CR or LF.
      const size_t stop = text_.find_first_of(",\r\n", pos_);
      const size_t end = stop == std::string::npos ? size : stop;
      cell.append(text_, pos_, end - pos_);
      pos_ = end;
      // A lone CR inside a line is text; only CRLF ends one.
      while (pos_ < size && text_[pos_] == '\r' && !(pos_ + 1 < size && text_[pos_ + 1] == '\n')) {
        const size_t next = text_.find_first_of(",\r\n", pos_ + 1);
        const size_t until = next == std::string::npos ? size : next;
        cell.append(text_, pos_, until - pos_);
        pos_ = until;
      }
    }
    // A comma starts another cell, so a line ending in a comma has an empty last cell.
    if (pos_ < size && text_[pos_] == ',') {
      ++pos_;
      continue;
    }
    if (pos_ < size && text_[pos_] == '\r') ++pos_;
    if (pos_ < size && text_[pos_] == '\n') {
      ++pos_;
      ++line_;
    }
    break;
  }
  // Drops the cells left from a longer earlier line.
  cells.resize(count);
  return true;
}

}  // namespace kit
