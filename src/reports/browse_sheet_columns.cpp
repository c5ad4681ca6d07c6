/*
 * Turns a grid's visible columns into spreadsheet column definitions and decides what each read
 * value becomes in a cell. BrowseSheetColumns sets type, number format and alignment once, from
 * the first row. Each definition's aData closure reads the row that the shared counter names,
 * which the caller advances row by row. SheetCellValue applies the column's type to each value as
 * it is written.
 */
#include "reports/browse_sheet_columns.h"

#include "platform/kit/grid/x_brwcolumn.h"
#include "platform/kit/report/x_rpt_parts.h"

namespace {

using xbase::Value;

constexpr const char* kSheetAmountFormat = "#,##0.00";

}  // namespace

// The returned reference points into the vector and is invalidated by the next append, so it must
// be used before another AddRow.
BrowseSheetColumn& AddRow(std::vector<BrowseSheetColumn>& rows, std::function<Value()> aData) {
  rows.emplace_back();
  rows.back().aData = std::move(aData);
  return rows.back();
}

std::vector<BrowseSheetColumn> BrowseSheetColumns(const BrowseSource& source, std::shared_ptr<const uint64_t> row) {
  std::vector<BrowseSheetColumn> rows;
  for (const BrowseColumn& read : VisibleBrowseColumns(source)) {
    if (!read.readable) continue;
    BrowseSheetColumn& column =
        AddRow(rows, [source, read, row] { return BrowseSheetValue(source, read, row ? *row : 1); });
    // Numbered from the vector's size after the append, so unreadable columns leave no gap: 1, 2,
    // 3...
    column.nColumn = int(rows.size());
    column.type = read.type;
    if (!read.sheet_field.empty()) {
      const Value taken = BrowseSheetValue(source, read, 1);
      // The first row's value of the sheet field replaces the grid's type letter; a nil value
      // keeps the grid's.
      if (!taken.is_nil()) column.type = taken.TypeLetter();
    }
    switch (column.type) {
      case 'N':
        column.cFormat = kSheetAmountFormat;
        column.nAlign = kSheetAlignRight;
        break;
      case 'C': column.cFormat = "@"; break;
      case 'L':
      case 'D': column.nAlign = kSheetAlignCenter; break;
      case 'G': {
        const Value first = BrowseValue(source, read, 1);
        const size_t at = first.is_text() ? first.text().find('\r') : std::string::npos;
        // The width is the position of the first carriage return plus one: "ABC\rDEF" gives 4;
        // without one it is 0 and the column does not wrap.
        column.nMultiLine = at == std::string::npos ? 0 : int(at + 1);
        break;
      }
      default: break;
    }
  }
  return rows;
}

Value SheetCellValue(const BrowseSheetColumn& column, const Value& value) {
  if (value.is_nil()) return value;
  if (column.type == 'G') {
    std::string text = value.is_text() ? value.text() : kit::ReportText(value);
    std::erase(text, '\r');
    return Value::Text(std::move(text));
  }
  // A date is a date whatever the column's first row held.
  if (value.is_date()) return value;
  const bool typed = column.type == 'C' || column.type == 'N' || column.type == 'L' || column.type == 'D';
  if (typed && (value.is_text() || value.is_number() || value.is_logical())) return value;
  return Value::Text(kit::ReportText(value));
}
