#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/kit/sheet/sheet_format.h"
#include "platform/xbase/value.h"

namespace kit::sheet {

class Workbook;

// One cell: a typed value (text is always text, never read as a number or a formula), a
// formula, and the number of its format in the workbook's format table (0 the default). Dates
// are serial numbers (days since 30 December 1899, the fraction the time of day). Texts are UTF-8.
struct Cell {
  enum class Kind : uint8_t { kEmpty, kText, kNumber, kBool, kDate, kFormula };
  Kind kind = Kind::kEmpty;
  double number = 0;  // the number, the date's serial, 1/0 for a logical
  std::string text;   // the text, or the formula with its leading "="
  uint32_t format = 0;
};

// A rectangle of cells, 1-based and inclusive.
struct Area {
  int first_row = 1, first_col = 1, last_row = 1, last_col = 1;
  bool Contains(int row, int col) const {
    return row >= first_row && row <= last_row && col >= first_col && col <= last_col;
  }
  bool operator==(const Area&) const = default;
};

// The cells of one row that exist, by column (1-based), in column order.
using RowCells = std::vector<std::pair<int, Cell>>;

// A worksheet: cells by row and column (1-based), column widths and formats, row heights,
// merged areas and frozen panes. Formats live in the owning workbook. Only the cells put there
// take room: a cell far down or far right costs no more than a near one.
class Sheet {
 public:
  Sheet(Workbook& book, std::string name) : book_(&book), name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  Workbook& book() const { return *book_; }

  // The cell, or null when nothing was ever put there.
  const Cell* Find(int row, int col) const;
  // The cell, made when missing (a new cell takes its column's format).
  Cell& At(int row, int col);

  void SetText(int row, int col, std::string text);
  void SetNumber(int row, int col, double number);
  void SetBool(int row, int col, bool value);
  void SetDate(int row, int col, double serial);
  void SetFormula(int row, int col, std::string formula);
  void Clear(int row, int col);

  // The cell's format (its column's when the cell does not exist), and changes to it.
  const Format& FormatOf(int row, int col) const;
  void ChangeFormat(int row, int col, const std::function<void(Format&)>& change);
  void ChangeFormat(const Area& area, const std::function<void(Format&)>& change);
  // A whole column: its format and every cell of it that exists.
  void ChangeColumnFormat(int col, const std::function<void(Format&)>& change);
  // The format number a column gives its new cells (0 the default).
  uint32_t ColumnFormat(int col) const;
  const std::map<int, uint32_t>& column_formats() const { return column_formats_; }

  // Widths in characters, heights in points; nullopt is the default size.
  std::optional<double> ColumnWidth(int col) const;
  void SetColumnWidth(int col, double width);
  std::optional<double> RowHeight(int row) const;
  void SetRowHeight(int row, double height);
  const std::map<int, double>& column_widths() const { return column_widths_; }
  const std::map<int, double>& row_heights() const { return row_heights_; }

  // Merges an area (a single cell merges nothing); areas it overlaps are unmerged first.
  void Merge(const Area& area);
  void Unmerge(const Area& area);
  // The merged area that holds the cell.
  std::optional<Area> MergedAt(int row, int col) const;
  const std::vector<Area>& merges() const { return merges_; }

  // Rows above `row` and columns left of `col` stay in view; (1, 1) freezes nothing.
  void Freeze(int row, int col);
  int frozen_row() const { return frozen_row_; }
  int frozen_col() const { return frozen_col_; }

  // The used range: the last row and column that hold a cell (0 when empty).
  int last_row() const { return rows_.empty() ? 0 : rows_.rbegin()->first; }
  int last_col() const { return last_col_; }
  // The cells of a row; empty for a row without cells.
  const RowCells& Row(int row) const;
  // The rows that hold cells, by row number, in row order.
  const std::map<int, RowCells>& rows() const { return rows_; }
  // How many cells exist.
  size_t cell_count() const { return cell_count_; }
  // Forgets every cell (formats, widths and merges stay); the used range becomes empty.
  void DropCells();

  // The text a cell shows: a number by its format's decimals and thousands separator, a
  // logical as VERDADERO/FALSO, a date as dd/mm/yyyy.
  std::string DisplayText(const Cell& cell) const;
  // Fits a column to its contents: the longest displayed line times 1.1 plus 1, capped at 100;
  // merged cells are not measured; an empty column keeps its width.
  void AutoFit(int col);

 private:
  Workbook* book_;
  std::string name_;
  std::map<int, RowCells> rows_;
  int last_col_ = 0;
  size_t cell_count_ = 0;
  std::map<int, uint32_t> column_formats_;
  std::map<int, double> column_widths_;
  std::map<int, double> row_heights_;
  std::vector<Area> merges_;
  int frozen_row_ = 1, frozen_col_ = 1;
};

// A workbook: its sheets in order, the active one, and the table of formats its cells share.
class Workbook {
 public:
  Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  // Adds a sheet at `position` (0-based; past the end appends) and answers it. Without a name
  // the sheet is "Hoja" + the first number no sheet of that name uses.
  Sheet& AddSheet(std::string name = {}, size_t position = SIZE_MAX);
  size_t sheet_count() const { return sheets_.size(); }
  Sheet& sheet(size_t index) { return *sheets_.at(index); }
  const Sheet& sheet(size_t index) const { return *sheets_.at(index); }
  // The sheet of that exact name, or null.
  Sheet* FindSheet(const std::string& name);
  size_t active() const { return active_; }
  void set_active(size_t index) { active_ = index < sheets_.size() ? index : active_; }
  Sheet& active_sheet() { return *sheets_.at(active_); }
  // Whether a sheet name is acceptable: 1 to 31 characters, none of []:*?/\, not taken by
  // another sheet.
  bool ValidSheetName(const std::string& name, const Sheet* except = nullptr) const;

  // Dates count from 1904 instead of 1900 (only read workbooks have it).
  bool date1904 = false;

  const Format& format(uint32_t id) const { return formats_.at(id); }
  uint32_t Intern(const Format& format);
  size_t format_count() const { return formats_.size(); }

 private:
  std::vector<std::unique_ptr<Sheet>> sheets_;
  size_t active_ = 0;
  std::vector<Format> formats_;
  std::unordered_map<std::string, uint32_t> format_ids_;
};

// The text a cell shows under `format`: a number by the format's decimals and thousands
// separator, a logical as VERDADERO/FALSO, a date as dd/mm/yyyy, a text or formula as it is.
std::string DisplayText(const Cell& cell, const Format& format);
// A number with `decimals` decimals and, when `grouped`, thousands separators: "-1,234.50".
std::string NumberText(double number, int decimals, bool grouped);
// The length of NumberText(number, decimals, grouped), mostly without writing it.
size_t NumberTextLength(double number, int decimals, bool grouped);
// The characters of the longest line of a UTF-8 text.
size_t LongestLine(std::string_view text);
// The width of a column fitted to contents whose longest line has `longest` characters: 1.1
// times that plus 1, at most 100.
double FittedWidth(size_t longest);

// A date of the run time as a date cell's serial; nullopt for the empty date, which a sheet
// holds as an empty cell. Every writer of a date into a sheet goes through it.
std::optional<double> DateSerial(xbase::Date date);
// The date of a serial's day (its fraction, the time of day, dropped); the empty date outside
// the years 0 to 9999.
xbase::Date SerialDate(double serial);

// Column letters: 1 "A", 26 "Z", 27 "AA", 16384 "XFD"; "" outside 1..16384.
std::string ColumnLetters(int col);
// "B3" or "$B$3" as (row, col); nullopt when it is no cell reference.
std::optional<std::pair<int, int>> ParseCellRef(const std::string& reference);
// "A1:C2" (or one cell) as an area.
std::optional<Area> ParseAreaRef(const std::string& reference);

}  // namespace kit::sheet
