/*
 * Exports a grid to a new workbook. The company name and the title go in rows 1 and 2 as merged
 * headings, the column titles in row 4, the rows from row 5, and the footer totals under the last
 * row. Values are written first, then every column is auto-fitted, then cell formats are applied.
 * Multi-line columns get their fixed width after the auto-fit. The column definitions share a row
 * counter with the row walk, which sets it before each row's reads, and the workbook is shown
 * before End is called.
 */
#include "reports/browse_sheet_export.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "helpers/vappdata.h"
#include "helpers/vtoolsstring_utils.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/data/x_dataset.h"
#include "platform/kit/grid/x_brwcolumn.h"
#include "platform/kit/sheet/sheet_format.h"
#include "platform/kit/sheet/workbook.h"
#include "platform/xbase/blanks.h"
#include "reports/browse_sheet_columns.h"
#include "screen/data/tdataset.h"
#include "screen/data/vexcel.h"
#include "screen/data/xls_application.h"

namespace {

using xbase::Value;
using kit::sheet::Area;
using kit::sheet::Format;
using kit::sheet::HAlign;

constexpr const char* kDefaultSheetName = "Exportados";
// Row 3 stays empty between the headings and the column titles.
constexpr int kHeaderRow = 4;
constexpr int kFirstDataRow = 5;

HAlign SheetAlignment(int align) {
  switch (align) {
    case kSheetAlignRight: return HAlign::kRight;
    case kSheetAlignCenter: return HAlign::kCenter;
    default: return HAlign::kLeft;
  }
}

// A heading line: the text in the first cell, centred, of `size` points, bold, merged across
// `columns` (a single column is not merged).
void PutHeading(kit::sheet::Sheet& sheet, int row, const std::string& text, double size, int columns) {
  sheet.SetText(row, 1, kit::FromCp1252(text).toStdString());
  // With no readable column the area is still one cell wide, and nothing is merged.
  const Area area{row, 1, row, std::max(columns, 1)};
  sheet.ChangeFormat(area, [size](Format& format) {
    format.horizontal = HAlign::kCenter;
    format.font.size = size;
    format.font.bold = true;
  });
  if (columns > 1) sheet.Merge(area);
}

// Writes a value as its typed cell; nil and the empty date leave the cell empty. A text loses the
// blanks that pad it to its field's width; what it begins with stays.
void PutValue(kit::sheet::Sheet& sheet, int row, int col, const Value& value) {
  if (value.is_text()) {
    // Only right-hand blanks are trimmed, so leading spaces stay in the cell.
    sheet.SetText(row, col, kit::FromCp1252(xbase::TrimRightBlanks(value.text())).toStdString());
  } else if (value.is_number()) {
    sheet.SetNumber(row, col, value.number());
  } else if (value.is_logical()) {
    sheet.SetBool(row, col, value.logical());
  } else if (const auto serial = value.is_date() ? kit::sheet::DateSerial(value.date()) : std::nullopt) {
    sheet.SetDate(row, col, *serial);
  }
}

}  // namespace

// Drops the characters a sheet name may not hold, cuts to 31 characters, then trims. For example
// "Ventas: 2/3" becomes "Ventas 23", and an empty result becomes "Exportados".
std::string BrowseSheetName(const std::string& alias) {
  std::string name;
  for (char c : alias) {
    if (std::string_view("[]:*?/\\").find(c) == std::string_view::npos) name += c;
  }
  name = std::string(xbase::TrimBlanks(name.substr(0, std::min<size_t>(name.size(), 31))));
  return name.empty() ? kDefaultSheetName : name;
}

bool ExportBrowseToSheet(vExcel& excel, const BrowseSource& source, const std::string& title,
                         const std::function<void()>& step) {
  excel.BookNew(kit::FromCp1252(BrowseSheetName(source.name())).toStdString());
  XlsWorksheet* worksheet = excel.sheet();
  if (worksheet == nullptr) return false;
  kit::sheet::Sheet& sheet = worksheet->sheet();

  const std::vector<BrowseColumn> visible = VisibleBrowseColumns(source);
  // Counts only readable columns, matching the numbering of the definitions, so headings span
  // exactly the written columns.
  const int columns =
      int(std::count_if(visible.begin(), visible.end(), [](const BrowseColumn& column) { return column.readable; }));
  const Value company = OptionalSetting("EMPRESA_Nombre");
  PutHeading(sheet, 1, company.is_text() ? std::string(xbase::TrimBlanks(company.text())) : std::string(), 14, columns);
  PutHeading(sheet, 2, std::string(xbase::TrimBlanks(title)), 12, columns);

  int header_col = 0;
  for (const BrowseColumn& column : visible) {
    if (!column.readable) continue;
    ++header_col;
    sheet.SetText(kHeaderRow, header_col, column.column->cHeader.toStdString());
    sheet.ChangeFormat(kHeaderRow, header_col, [](Format& format) {
      format.horizontal = HAlign::kCenter;
      format.font.bold = true;
      format.fill = kit::sheet::PaletteColor(15);
    });
  }
  excel.FreezePanel(kFirstDataRow, 1);

  // Shared with the definitions' readers, and set to each row's key before that row's values are
  // read.
  auto row = std::make_shared<uint64_t>(1);
  const std::vector<BrowseSheetColumn> definitions = BrowseSheetColumns(source, row);
  int sheet_row = kFirstDataRow;
  ForEachBrowseRow(source, [&](uint64_t key) {
    *row = key;
    if (step) step();
    for (const BrowseSheetColumn& definition : definitions) {
      PutValue(sheet, sheet_row, definition.nColumn, SheetCellValue(definition, definition.aData()));
    }
    ++sheet_row;
  });
  // With no rows, last_row is 4, which is below the first data row.
  const int last_row = sheet_row - 1;
  // The totals the grid's footers show, under the rows, as the printout prints them.
  std::vector<int> footed;
  {
    int col = 0;
    for (const BrowseColumn& column : visible) {
      if (!column.readable) continue;
      ++col;
      const QString footer = column.column->cFooter.trimmed();
      if (footer.isEmpty()) continue;
      if (column.type == 'N') {
        // A numeric column's footer is written as a number through VVAL; any other column's footer
        // is written as text.
        sheet.SetNumber(sheet_row, col, VVAL(kit::ToCp1252(footer)).number());
      } else {
        sheet.SetText(sheet_row, col, footer.toStdString());
      }
      footed.push_back(col);
    }
  }
  // Auto-fit runs before the multi-line widths below, so those widths are the ones kept.
  for (int col = 1; col <= sheet.last_col(); ++col) sheet.AutoFit(col);
  for (const BrowseSheetColumn& definition : definitions) {
    // With no data rows, no cell formats and no multi-line widths are applied.
    if (last_row < kFirstDataRow) break;
    for (int row = kFirstDataRow; row <= last_row; ++row) {
      // A date cell shows as a date whatever its column's format says.
      const kit::sheet::Cell* cell = sheet.Find(row, definition.nColumn);
      const bool date = definition.type == 'D' || (cell != nullptr && cell->kind == kit::sheet::Cell::Kind::kDate);
      sheet.ChangeFormat(row, definition.nColumn, [&definition, date](Format& format) {
        format.number_format = date ? kit::sheet::kDateFormat : definition.cFormat;
        format.horizontal = SheetAlignment(definition.nAlign);
        format.wrap = definition.nMultiLine > 0;
        format.font.size = definition.nSize;
      });
    }
    if (definition.nMultiLine > 0) sheet.SetColumnWidth(definition.nColumn, definition.nMultiLine);
  }
  for (const int col : footed) {
    // Footer columns use the same numbering as the definitions, so the total takes its column's
    // number format and alignment.
    const auto definition = std::find_if(definitions.begin(), definitions.end(),
                                         [col](const BrowseSheetColumn& column) { return column.nColumn == col; });
    sheet.ChangeFormat(sheet_row, col, [&](Format& format) {
      if (definition != definitions.end()) {
        format.number_format = definition->cFormat;
        format.horizontal = SheetAlignment(definition->nAlign);
      }
      format.font.bold = true;
    });
  }
  // If the workbook cannot be shown, the function answers false without calling End.
  if (!excel.Show()) return false;
  excel.End();
  return true;
}
