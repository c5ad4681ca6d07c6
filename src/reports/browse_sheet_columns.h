#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/xbase/value.h"
#include "reports/browse_source.h"

// The spreadsheet's horizontal alignments (the constants of the sheet's object model).
inline constexpr int kSheetAlignLeft = -4131;
inline constexpr int kSheetAlignRight = -4152;
inline constexpr int kSheetAlignCenter = -4108;

// How one grid column goes to the sheet: its sheet column (from 1), the reader of its value in
// the current row, the data cells' font size, alignment and number format, and, for a
// multi-line value, the width its column is given with wrapping (0 for others). `type` is the
// value's type letter (see VisibleBrowseColumns), which decides how the value is written.
struct BrowseSheetColumn {
  int nColumn = 0;
  std::function<xbase::Value()> aData;
  int nSize = 10;
  int nAlign = kSheetAlignLeft;
  std::string cFormat;
  int nMultiLine = 0;
  char type = 0;
};

// Appends a new column definition reading `aData` to `rows` (the defaults above) and answers it.
BrowseSheetColumn& AddRow(std::vector<BrowseSheetColumn>& rows, std::function<xbase::Value()> aData);

// One definition per visible grid column that has something to read (an array column always, a
// dataset column with a field of the dataset), in grid order, in consecutive sheet columns from
// 1; a column that names a sheet field reads that field (BrowseSheetValue) and takes its type.
// By type: "N" "#,##0.00" right; "C" "@" left; "L" and "D" centred; "G" left, its width the
// position of the first carriage return of the first row's value; anything else left. An array
// column reads row `*row` (a key position, from 1, that the caller steps); a dataset column the
// dataset's current record.
std::vector<BrowseSheetColumn> BrowseSheetColumns(const BrowseSource& source, std::shared_ptr<const uint64_t> row);

// The value a definition writes for `value`: a date as it is, in any column; in a "C", "N", "L"
// or "D" column a text, number or logical as it is (a text is always a string cell, never a
// formula); a multi-line value without its carriage returns; anything else (an unknown type
// included) its own text; nil stays nil.
xbase::Value SheetCellValue(const BrowseSheetColumn& column, const xbase::Value& value);
