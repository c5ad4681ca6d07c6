#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// A comma-separated text file read as a table, the way the catalogue files of the tax authority
// are kept:
//
//   - the first line names the columns; every later line is a row;
//   - lines end with LF or CRLF; a line that is empty or only blanks is no row;
//   - a cell may be enclosed in double quotes, inside which commas, line breaks and doubled
//     quotes ("") stand for themselves; a cell's blanks around its text are trimmed, so every
//     cell is text and keys keep their leading zeros;
//   - the bytes are code page 1252, unless the file starts with the UTF-8 mark (EF BB BF): then
//     the text is UTF-8 and becomes code page 1252 as it is read (a character that has no place
//     in the code page becomes "?");
//   - a row with fewer cells than columns has "" in the missing ones; cells past the last
//     column are ignored.
//
// A quoted cell that is never closed, or whose closing quote is followed by anything but a comma
// or the end of the line, is damage: the rows before it are good, the rest is not read.
class CsvTable {
 public:
  // Parses `bytes` (a whole file). `columns()` holds the header's names.
  explicit CsvTable(std::string bytes);

  const std::vector<std::string>& columns() const { return columns_; }
  // The position of the column named `name` without regard to case (ASCII and code page 1252
  // letters), or -1.
  int ColumnOf(std::string_view name) const;

  // Reads the next row into `cells` (one per column). False at the end of the rows or at
  // damage (damaged() then tells which).
  bool NextRow(std::vector<std::string>& cells);
  bool damaged() const { return damaged_; }
  // The 1-based line at which the damage starts (0 when there is none).
  size_t damaged_line() const { return damaged_line_; }

 private:
  // Reads one line's cells; false at the end of the text or at damage.
  bool ReadLine(std::vector<std::string>& cells);

  std::string text_;
  size_t pos_ = 0;
  size_t line_ = 1;
  std::vector<std::string> columns_;
  std::vector<std::string> scratch_;
  bool damaged_ = false;
  size_t damaged_line_ = 0;
};

// Equality of two texts of code page 1252 without regard to case, as the text driver compares.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);
// Whether `text` begins with `prefix`, without regard to case.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);

}  // namespace kit
