/*
 * Stores worksheets sparsely and turns their cells into text. A Sheet maps each row number to a
 * vector of its cells sorted by column, so a lookup binary-searches one row and adding a cell at
 * the right end needs no search. Each cell holds a format id into its Workbook, whose Intern
 * removes duplicates by Format::Key; id 0 is the default, made in the constructor. Format changes
 * copy the shared format, apply the callback and intern the result, so a shared entry is never
 * edited. Free functions format numbers and dates for display, measure text for column fitting,
 * convert run-time dates to serials and parse A1-style references.
 */
#include "platform/kit/sheet/workbook.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QDate>
#include <QString>

namespace kit::sheet {

namespace {

// Julian day numbers of the sheets' day 0 (30 December 1899), and of the first and last days of
// the run time's dates (1 January of the year 0, 31 December 9999).
constexpr int32_t kSerialEpochJulian = 2415019;
// These bounds are doubles so that the floored serial is checked before it is converted to
// int32_t.
constexpr double kFirstJulian = 1721060;
constexpr double kLastJulian = 5373484;

// Row() answers a reference, so a row without cells needs a lasting empty vector to point to.
const RowCells& NoCells() {
  static const RowCells none;
  return none;
}

// The first cell of a row at or right of `col`.
template <typename Cells>
auto CellFrom(Cells& cells, int col) {
  // Binary search over cells sorted by column; the result is end() when every cell lies left of
  // col.
  return std::lower_bound(cells.begin(), cells.end(), col,
                          [](const std::pair<int, Cell>& cell, int wanted) { return cell.first < wanted; });
}

// The bounds are inclusive: two areas that share even one corner cell overlap.
bool Overlap(const Area& a, const Area& b) {
  return a.first_row <= b.last_row && b.first_row <= a.last_row && a.first_col <= b.last_col &&
         b.first_col <= a.last_col;
}

}  // namespace

std::string NumberText(double number, int decimals, bool grouped) {
  char buffer[400];
  // Decimals are clamped to 0..30; the largest finite double printed with %f plus 30 decimals
  // still fits the 400-byte buffer.
  std::snprintf(buffer, sizeof buffer, "%.*f", std::clamp(decimals, 0, 30), number);
  std::string text = buffer;
  if (!grouped) return text;
  // Commas go in from the decimal point leftward, every three digits, and stop before the sign:
  // "-1234567.5" becomes "-1234,567.5", then "-1,234,567.5".
  const size_t sign = text[0] == '-' ? 1 : 0;
  size_t end = text.find('.');
  if (end == std::string::npos) end = text.size();
  for (size_t index = end; index > sign + 3; index -= 3) text.insert(index - 3, 1, ',');
  return text;
}

size_t NumberTextLength(double number, int decimals, bool grouped) {
  decimals = std::clamp(decimals, 0, 30);
  const double magnitude = std::fabs(number);
  // Non-finite values and magnitudes of 1e15 or more are measured on the text itself.
  if (!std::isfinite(number) || magnitude >= 1e15) return NumberText(number, decimals, grouped).size();
  // digits counts the integer part: 999 gives 3, with next ending at 1000.
  size_t digits = 1;
  double next = 10;
  while (magnitude >= next) {
    ++digits;
    next *= 10;
  }
  // Where rounding to the decimals may carry into one more digit, the text itself decides.
  if (magnitude + 0.5 * std::pow(10.0, -decimals) >= next) return NumberText(number, decimals, grouped).size();
  // The length is the digits, plus a point and the decimals when there are any, plus one for a
  // sign; signbit also counts -0.0, which %f writes as "-0".
  size_t length = digits + (decimals > 0 ? size_t(decimals) + 1 : 0) + (std::signbit(number) ? 1 : 0);
  // One comma for each full group of three after the first digit: 7 digits give 2 commas, as in
  // 1,234,567.
  if (grouped) length += (digits - 1) / 3;
  return length;
}

std::string DisplayText(const Cell& cell, const Format& format) {
  switch (cell.kind) {
    case Cell::Kind::kEmpty:
      return {};
    case Cell::Kind::kText:
    case Cell::Kind::kFormula:
      return cell.text;
    case Cell::Kind::kBool:
      return cell.number != 0 ? "VERDADERO" : "FALSO";
    case Cell::Kind::kDate: {
      const xbase::Date date = SerialDate(cell.number);
      // A serial outside the run time's years gives the empty date and shows as blank.
      if (date.empty()) return {};
      return QDate::fromJulianDay(date.julian).toString(QStringLiteral("dd/MM/yyyy")).toStdString();
    }
    case Cell::Kind::kNumber:
      break;
  }
  // Without a number format, %.10g keeps at most 10 significant digits: one third shows as
  // 0.3333333333.
  if (format.number_format.empty()) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10g", cell.number);
    return buffer;
  }
  // A ',' anywhere in the format turns on grouping, while FormatDecimals reads the decimals from
  // the first section only.
  return NumberText(cell.number, FormatDecimals(format.number_format),
                    format.number_format.find(',') != std::string::npos);
}

size_t LongestLine(std::string_view text) {
  size_t longest = 0;
  size_t length = 0;
  for (const char c : text) {
    if (c == '\n') {
      length = 0;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      // A character starts here (continuation bytes are not counted).
      longest = std::max(longest, ++length);
    }
  }
  return longest;
}

// 10 characters give 12 (10 × 1.1 + 1); any line over 90 characters reaches the cap of 100.
double FittedWidth(size_t longest) { return std::min(100.0, double(longest) * 1.1 + 1); }

const Cell* Sheet::Find(int row, int col) const {
  const auto found = rows_.find(row);
  if (found == rows_.end()) return nullptr;
  const auto cell = CellFrom(found->second, col);
  // The search finds the first cell at or right of col; only an exact column match counts as
  // found.
  return cell != found->second.end() && cell->first == col ? &cell->second : nullptr;
}

Cell& Sheet::At(int row, int col) {
  // A row or column below 1 is raised to 1, so no cell is stored outside the 1-based range.
  row = std::max(row, 1);
  col = std::max(col, 1);
  RowCells& cells = rows_[row];
  // Rows are mostly filled left to right: a cell past the last one is added at the end.
  auto place = cells.empty() || cells.back().first < col ? cells.end() : CellFrom(cells, col);
  if (place == cells.end() || place->first != col) {
    Cell cell;
    cell.format = ColumnFormat(col);
    // A new cell starts with its column's format, so an earlier ChangeColumnFormat carries over to
    // it; inserting at place keeps the row sorted by column.
    place = cells.emplace(place, col, std::move(cell));
    ++cell_count_;
  }
  // last_col_ only grows here; only DropCells resets it.
  last_col_ = std::max(last_col_, col);
  return place->second;
}

void Sheet::DropCells() {
  rows_.clear();
  last_col_ = 0;
  cell_count_ = 0;
}

void Sheet::SetText(int row, int col, std::string text) {
  Cell& cell = At(row, col);
  cell.kind = Cell::Kind::kText;
  cell.text = std::move(text);
  cell.number = 0;
}

void Sheet::SetNumber(int row, int col, double number) {
  Cell& cell = At(row, col);
  // NaN and the infinities leave the cell empty with number 0 instead of being stored.
  cell.kind = std::isfinite(number) ? Cell::Kind::kNumber : Cell::Kind::kEmpty;
  cell.number = std::isfinite(number) ? number : 0;
  cell.text.clear();
}

void Sheet::SetBool(int row, int col, bool value) {
  Cell& cell = At(row, col);
  cell.kind = Cell::Kind::kBool;
  cell.number = value ? 1 : 0;
  cell.text.clear();
}

void Sheet::SetDate(int row, int col, double serial) {
  Cell& cell = At(row, col);
  cell.kind = Cell::Kind::kDate;
  cell.number = serial;
  cell.text.clear();
}

void Sheet::SetFormula(int row, int col, std::string formula) {
  Cell& cell = At(row, col);
  cell.kind = Cell::Kind::kFormula;
  cell.text = std::move(formula);
  cell.number = 0;
}

void Sheet::Clear(int row, int col) {
  // A missing cell stays missing. An existing one keeps its place and format and only loses its
  // value, so it still counts in cell_count and in the used range.
  if (Find(row, col) == nullptr) return;
  Cell& cell = At(row, col);
  cell.kind = Cell::Kind::kEmpty;
  cell.text.clear();
  cell.number = 0;
}

const Format& Sheet::FormatOf(int row, int col) const {
  const Cell* cell = Find(row, col);
  // A cell not yet made gets its column's format id, the same one At would give it.
  return book_->format(cell != nullptr ? cell->format : ColumnFormat(col));
}

void Sheet::ChangeFormat(int row, int col, const std::function<void(Format&)>& change) {
  Cell& cell = At(row, col);
  // The change is made on a copy, which is then interned, so other cells with the same id keep the
  // old format.
  Format format = book_->format(cell.format);
  change(format);
  cell.format = book_->Intern(format);
}

void Sheet::ChangeFormat(const Area& area, const std::function<void(Format&)>& change) {
  // Every cell of the area is made when missing, so formatting a large area creates that many
  // cells.
  for (int row = area.first_row; row <= area.last_row; ++row) {
    for (int col = area.first_col; col <= area.last_col; ++col) ChangeFormat(row, col, change);
  }
}

void Sheet::ChangeColumnFormat(int col, const std::function<void(Format&)>& change) {
  if (col < 1) return;
  Format format = book_->format(ColumnFormat(col));
  change(format);
  // The column format changes first, so cells made later take it. Then the same change is applied
  // to each existing cell of the column on top of that cell's own format, which keeps its other
  // differences.
  column_formats_[col] = book_->Intern(format);
  for (auto& [row, cells] : rows_) {
    const auto found = CellFrom(cells, col);
    if (found == cells.end() || found->first != col) continue;
    Cell& cell = found->second;
    Format own = book_->format(cell.format);
    change(own);
    cell.format = book_->Intern(own);
  }
}

uint32_t Sheet::ColumnFormat(int col) const {
  const auto found = column_formats_.find(col);
  return found == column_formats_.end() ? 0 : found->second;
}

std::optional<double> Sheet::ColumnWidth(int col) const {
  const auto found = column_widths_.find(col);
  return found == column_widths_.end() ? std::nullopt : std::optional<double>(found->second);
}

void Sheet::SetColumnWidth(int col, double width) {
  // Widths are clamped to 0..255 and heights (below) to 0..409; a column or row below 1, or a size
  // that is not finite, is ignored.
  if (col >= 1 && std::isfinite(width)) column_widths_[col] = std::clamp(width, 0.0, 255.0);
}

std::optional<double> Sheet::RowHeight(int row) const {
  const auto found = row_heights_.find(row);
  return found == row_heights_.end() ? std::nullopt : std::optional<double>(found->second);
}

void Sheet::SetRowHeight(int row, double height) {
  if (row >= 1 && std::isfinite(height)) row_heights_[row] = std::clamp(height, 0.0, 409.0);
}

void Sheet::Merge(const Area& area) {
  // Unmerging first removes every area that overlaps the new one, so merged areas never overlap
  // and the first hit in MergedAt is the only one.
  Unmerge(area);
  // A one-cell area only unmerges the areas it touches.
  if (area.first_row == area.last_row && area.first_col == area.last_col) return;
  merges_.push_back(area);
}

void Sheet::Unmerge(const Area& area) {
  std::erase_if(merges_, [&](const Area& merged) { return Overlap(merged, area); });
}

std::optional<Area> Sheet::MergedAt(int row, int col) const {
  for (const Area& area : merges_) {
    if (area.Contains(row, col)) return area;
  }
  return std::nullopt;
}

void Sheet::Freeze(int row, int col) {
  frozen_row_ = std::max(row, 1);
  frozen_col_ = std::max(col, 1);
}

const RowCells& Sheet::Row(int row) const {
  const auto found = rows_.find(row);
  return found != rows_.end() ? found->second : NoCells();
}

std::string Sheet::DisplayText(const Cell& cell) const { return kit::sheet::DisplayText(cell, book_->format(cell.format)); }

void Sheet::AutoFit(int col) {
  size_t longest = 0;
  bool any = false;
  for (const auto& [row, cells] : rows_) {
    const auto found = CellFrom(cells, col);
    if (found == cells.end() || found->first != col || found->second.kind == Cell::Kind::kEmpty) continue;
    // Cells inside any merged area are skipped, since their text spreads over several columns.
    if (MergedAt(row, col)) continue;
    any = true;
    longest = std::max(longest, LongestLine(DisplayText(found->second)));
  }
  // A column with no measured cell keeps its width; otherwise its longest displayed line sets the
  // width.
  if (any) SetColumnWidth(col, FittedWidth(longest));
}

// Format id 0 is the default Format, registered under its key, so interning a default format
// answers 0.
Workbook::Workbook() { formats_.emplace_back(); format_ids_.emplace(formats_.front().Key(), 0); }

Sheet& Workbook::AddSheet(std::string name, size_t position) {
  if (name.empty()) {
    // Counts up from 1 until a name is free: with Hoja1 and Hoja3 present, the next one is Hoja2.
    for (int number = 1;; ++number) {
      name = "Hoja" + std::to_string(number);
      if (FindSheet(name) == nullptr) break;
    }
  }
  position = std::min(position, sheets_.size());
  // position was clamped to the end, so the default SIZE_MAX appends.
  sheets_.insert(sheets_.begin() + long(position), std::make_unique<Sheet>(*this, std::move(name)));
  return *sheets_[position];
}

Sheet* Workbook::FindSheet(const std::string& name) {
  for (auto& sheet : sheets_) {
    if (sheet->name() == name) return sheet.get();
  }
  return nullptr;
}

bool Workbook::ValidSheetName(const std::string& name, const Sheet* except) const {
  const QString text = QString::fromStdString(name);
  // The length counts QString's UTF-16 units. The name clash check ignores case and skips
  // `except`, so a sheet being renamed can keep its own name.
  if (text.isEmpty() || text.size() > 31) return false;
  for (const QChar c : text) {
    if (QStringLiteral("[]:*?/\\").contains(c)) return false;
  }
  for (const auto& sheet : sheets_) {
    if (sheet.get() != except && QString::fromStdString(sheet->name()).compare(text, Qt::CaseInsensitive) == 0) {
      return false;
    }
  }
  return true;
}

uint32_t Workbook::Intern(const Format& format) {
  const std::string key = format.Key();
  const auto found = format_ids_.find(key);
  if (found != format_ids_.end()) return found->second;
  formats_.push_back(format);
  // Ids are indexes into formats_, which only grows, so an id once handed out stays valid.
  const auto id = uint32_t(formats_.size() - 1);
  format_ids_.emplace(key, id);
  return id;
}

std::optional<double> DateSerial(xbase::Date date) {
  if (date.empty()) return std::nullopt;
  // The serial is the difference in Julian days from day 0.
  return double(date.julian - kSerialEpochJulian);
}

xbase::Date SerialDate(double serial) {
  if (!std::isfinite(serial)) return {};
  // floor drops the time of day; it also moves a negative fraction such as -0.5 to the day before
  // day 0.
  const double julian = std::floor(serial) + kSerialEpochJulian;
  if (julian < kFirstJulian || julian > kLastJulian) return {};
  return xbase::Date{int32_t(julian)};
}

std::string ColumnLetters(int col) {
  if (col < 1 || col > 16384) return {};
  std::string letters;
  while (col > 0) {
    // Bijective base 26 with no zero digit: 28 gives rest 1 ('B'), then col 1 gives 'A', so "AB".
    const int rest = (col - 1) % 26;
    letters.insert(letters.begin(), char('A' + rest));
    col = (col - 1) / 26;
  }
  return letters;
}

std::optional<std::pair<int, int>> ParseCellRef(const std::string& reference) {
  size_t index = 0;
  // One optional '$' before the letters and one before the digits, so "$B3" and "B$3" parse too.
  auto skip_dollar = [&] {
    if (index < reference.size() && reference[index] == '$') ++index;
  };
  skip_dollar();
  int col = 0;
  const size_t letters_from = index;
  while (index < reference.size() && std::isalpha(static_cast<unsigned char>(reference[index]))) {
    // Letters are read without regard to case: "ab" gives 1 × 26 + 2 = 28. Passing 16384 rejects
    // the reference inside the loop, so col cannot overflow.
    col = col * 26 + (std::toupper(static_cast<unsigned char>(reference[index])) - 'A' + 1);
    if (col > 16384) return std::nullopt;
    ++index;
  }
  if (index == letters_from) return std::nullopt;
  skip_dollar();
  int row = 0;
  const size_t digits_from = index;
  while (index < reference.size() && std::isdigit(static_cast<unsigned char>(reference[index]))) {
    row = row * 10 + (reference[index] - '0');
    if (row > 1048576) return std::nullopt;
    ++index;
  }
  // No digits, trailing characters or row 0 reject the text: "B", "B3x" and "B0" all fail.
  if (index == digits_from || index != reference.size() || row < 1) return std::nullopt;
  return std::make_pair(row, col);
}

std::optional<Area> ParseAreaRef(const std::string& reference) {
  const size_t colon = reference.find(':');
  // Without a colon, substr takes the whole text, and that one cell is both corners.
  const auto first = ParseCellRef(reference.substr(0, colon));
  if (!first) return std::nullopt;
  auto last = first;
  if (colon != std::string::npos) last = ParseCellRef(reference.substr(colon + 1));
  if (!last) return std::nullopt;
  // The corners are sorted, so "C2:A1" gives the same area as "A1:C2".
  return Area{std::min(first->first, last->first), std::min(first->second, last->second),
              std::max(first->first, last->first), std::max(first->second, last->second)};
}

}  // namespace kit::sheet
