// Rows of a workbook appended to a table, or updating its records.

#include <algorithm>

#include <QString>

#include "helpers/vmessagehook.h"
#include "platform/kit/app/busy_cursor.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/print/print_files.h"
#include "platform/kit/sheet/row_reader.h"
#include "platform/kit/sheet/workbook_files.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/blanks.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/numbers.h"
#include "screen/data/tdbfdataset.h"

namespace {

using kit::sheet::Cell;
using xbase::Value;

// One named column of the first row.
struct XlsColumn {
  // Column number as the sheet's row reports it; rows are matched on it.
  int col = 0;
  std::string name;  // code page 1252, trimmed, marks removed
  // Set when the header ended in '*'. The first such column is the lookup key.
  bool key = false;
  // Set when the header ends in '<' once any '*' is removed. So "NAME<*" is both key and update,
  // while "NAME*<" is update only, named "NAME*".
  bool update = false;
  // Points into the fields vector of AppendFromXLS. It is nullptr when no field name matches.
  const kit::FieldInfo* field = nullptr;
};

std::string Cp1252Of(const std::string& utf8) { return kit::ToCp1252(QString::fromStdString(utf8)); }

// The text a cell holds or shows (code page 1252).
std::string CellText(const kit::sheet::Sheet& sheet, const Cell* cell) {
  // A missing cell reads as empty text.
  return cell != nullptr ? Cp1252Of(sheet.DisplayText(*cell)) : std::string();
}

// A text cell holding only blanks counts as empty.
bool EmptyCell(const Cell* cell) {
  return cell == nullptr || cell->kind == Cell::Kind::kEmpty ||
         (cell->kind == Cell::Kind::kText && xbase::TrimBlanks(cell->text).empty());
}

std::string WithoutQuotes(std::string text) {
  std::erase(text, '\'');
  return text;
}

// Upper-cases through Qt text, so accented code page 1252 letters change too.
std::string Upper(const std::string& text) { return kit::ToCp1252(kit::FromCp1252(text).toUpper()); }

// A cell as the value of a field, or nil when it does not convert (or does not fit).
Value FieldValue(const kit::sheet::Sheet& sheet, const Cell* cell, const kit::FieldInfo& field, const std::string& text,
                 bool updating) {
  // cell must not be null; callers only pass non-empty cells. Only the text case uses text, which
  // has already been trimmed, unquoted and maybe keyed. When updating, dates never change and
  // numbers come only from numeric cells.
  switch (field.type) {
    case 'L':
      // Legacy workbooks may hold a logical as the number 1 or 0.
      if (cell->kind == Cell::Kind::kBool || cell->kind == Cell::Kind::kNumber) return Value::Logical(cell->number != 0);
      return {};
    case 'D': {
      if (updating) return {};
      if (cell->kind == Cell::Kind::kDate) {
        return Value::FromDate(kit::sheet::SerialDate(cell->number));
      }
      const xbase::Date date = xbase::TextToDate(xbase::TrimBlanks(CellText(sheet, cell)));
      return date.empty() ? Value() : Value::FromDate(date);
    }
    case 'N':
    case 'F':
    case 'B':
    case 'I':
    case 'Y': {
      double number = 0;
      if (cell->kind == Cell::Kind::kNumber) {
        number = cell->number;
      } else if (updating) {
        return {};
      } else {
        number = xbase::TextToNumber(CellText(sheet, cell)).number();
      }
      // FormatNumber marks a value that overflows the width with '*'. For example, 12345 into
      // N(4,0) is logged and skipped.
      if ((field.type == 'N' || field.type == 'F') &&
          xbase::FormatNumber(number, int(field.len), int(field.dec)).find('*') != std::string::npos) {
        os::DebugOutput("AppendFromXLS: " + field.name + " no cabe en el campo: " + xbase::FormatNumber(number, 20, int(field.dec)));
        return {};
      }
      return Value::Number(number, int(field.dec));
    }
    default:
      break;
  }
  std::string value = text;
  // Only character fields are cut to their length; other types keep the whole text.
  if (field.type == 'C' && value.size() > field.len) {
    os::DebugOutput("AppendFromXLS: " + field.name + " recortado a " + std::to_string(field.len) + " caracteres");
    value.resize(field.len);
  }
  return Value::Text(value);
}

}  // namespace

// Returns false when no header has '*', and true otherwise. A table that is not open, or a failed
// read, raises instead. Each row is either appended, or modifies the record its key seeks.
bool TDBFDataSet::AppendFromXLS(const std::string& cXlsFile, DataSetProgress* oBar, bool lEnableModify,
                                bool lUpperCase, bool lNoSpace, const KeyCode& bCode, bool lAll) {
  if (!lOpen()) xbase::Raise(xbase::ErrorCode::kOpen, "La tabla no est\xE1 abierta", "AppendFromXLS");
  const QString path = kit::NativeFileName(cXlsFile);
  auto failed = [&](const QString& reason) {
    xbase::Raise(xbase::ErrorCode::kOpen, kit::ToCp1252(kit::sheet::ReadFailureText(path, reason)), "AppendFromXLS");
  };
  // The whole sheet is read and checked before the first row is appended; then only the row
  // being appended is held.
  std::unique_ptr<kit::sheet::RowReader> rows;
  size_t cell_count = 0;
  {
    const kit::BusyCursor busy;
    QString reason;
    rows = kit::sheet::OpenRows(path, &reason, kit::sheet::kMaxReadCells, &cell_count);
    // failed raises, so rows is never null past this block.
    if (rows == nullptr) failed(reason);
  }
  kit::sheet::Workbook book;
  kit::sheet::Sheet& sheet = book.AddSheet();
  QString reason;
  // Next gives the row number it read, 0 at the end, and a negative value on failure.
  int row = rows->Next(sheet, &reason);
  if (row < 0) failed(reason);
  uint32_t read = 0;
  // The bar counts cells: the range is the sheet's cell count, capped to 32 bits. read goes up per
  // header cell, then by each row's cell count.
  if (oBar != nullptr && cell_count > 0) oBar->SetRange(uint32_t(std::min<size_t>(cell_count, UINT32_MAX)));

  // The columns are the cells of row 1, in column order.
  const std::vector<kit::FieldInfo> fields = engine().Struct();
  std::vector<XlsColumn> columns;
  // When the first row read is not row 1, there are no columns, so no key, and the call returns
  // false.
  if (row == 1) {
    for (const auto& [col, cell] : sheet.Row(1)) {
      XlsColumn column;
      column.col = col;
      std::string name(xbase::TrimBlanks(CellText(sheet, &cell)));
      if (!name.empty() && name.back() == '*') {
        column.key = true;
        name = std::string(xbase::TrimBlanks(std::string_view(name).substr(0, name.size() - 1)));
      }
      if (!name.empty() && name.back() == '<') {
        column.update = true;
        name = std::string(xbase::TrimBlanks(std::string_view(name).substr(0, name.size() - 1)));
      }
      column.name = name;
      for (const kit::FieldInfo& field : fields) {
        // Names compare without case. The loop does not stop, so the last matching field wins.
        if (!name.empty() && Upper(field.name) == Upper(name)) column.field = &field;
      }
      if (oBar != nullptr) oBar->SetValue(++read);
      columns.push_back(column);
    }
    // Cells of the row just handled are dropped before the next row is read.
    sheet.DropCells();
    row = rows->Next(sheet, &reason);
  }
  const XlsColumn* key = nullptr;
  for (const XlsColumn& column : columns) {
    if (column.key && key == nullptr) key = &column;
  }
  if (key == nullptr) {
    helpers::ShowStopBox("No se encontraron datos suficientes para procesar.\r\nCompruebe la informaci\xF3n.", "");
    return false;
  }
  // The default code pads a key to 15 characters with spaces: "A12" gets twelve spaces. Longer
  // keys are kept whole.
  const KeyCode code = bCode ? bCode : [](const std::string& text) {
    std::string padded = text;
    if (padded.size() < 15) padded.resize(15, ' ');
    return padded;
  };
  Value names = Value::NewArray();
  for (const XlsColumn& column : columns) names.array().push_back(Value::Text(column.name));
  const bool post_append = IsEventAssigned("OnPostAppendXLS");

  kit::XDbfDataSet& table = engine();
  // Only the cells a row has are walked: a row is matched to the named columns in column order.
  for (; row > 0; sheet.DropCells(), row = rows->Next(sheet, &reason)) {
    const kit::sheet::RowCells& present = sheet.Row(row);
    std::vector<std::pair<const XlsColumn*, const Cell*>> cells;
    auto next = present.begin();
    // Both lists run in ascending column order, so a single forward pass pairs them. cells holds
    // only columns that have a cell in this row.
    for (const XlsColumn& column : columns) {
      while (next != present.end() && next->first < column.col) ++next;
      if (next != present.end() && next->first == column.col) cells.emplace_back(&column, &next->second);
    }
    if (oBar != nullptr) {
      read += uint32_t(present.size());
      oBar->SetValue(read);
    }
    auto text_of = [&](const XlsColumn& column) {
      for (const auto& [owner, cell] : cells) {
        if (owner == &column) return CellText(sheet, cell);
      }
      return std::string();
    };
    std::string key_text(xbase::TrimBlanks(text_of(*key)));
    if (lNoSpace) std::erase(key_text, ' ');
    // lAll appends every row, even one with an empty key, without seeking. Otherwise an empty key
    // skips the row, and a found key modifies the record only when lEnableModify is set.
    bool append = lAll;
    if (!lAll) {
      if (key_text.empty()) continue;
      append = !Seek(Value::Text(code(key_text)), false);
      if (!append && !lEnableModify) continue;
    }
    auto put = [&](const XlsColumn& column, const Cell* cell, bool updating) {
      // Skips unmatched columns, empty cells and memo fields on append. On update only '<' columns
      // are written, and a conversion error is logged without stopping the row.
      if (column.field == nullptr || EmptyCell(cell) || (column.field->type == 'M' && !updating)) return;
      if (updating && !column.update) return;
      try {
        std::string text = WithoutQuotes(std::string(xbase::TrimBlanks(CellText(sheet, cell))));
        if (lUpperCase) text = Upper(text);
        // The key column is stored in the same coded form the seek used.
        if (column.key) {
          if (lNoSpace) std::erase(text, ' ');
          text = code(text);
        }
        const Value value = FieldValue(sheet, cell, *column.field, text, updating);
        if (!value.is_nil()) table.FieldPut(column.field->name, value);
      } catch (const xbase::Error& error) {
        os::DebugOutput("AppendFromXLS: " + column.name + ": " + error.what());
      }
    };
    if (append) {
      // A row that cannot be added is skipped, as is one that cannot be edited below.
      if (!table.FastAddNew()) continue;
      for (const auto& [column, cell] : cells) put(*column, cell, false);
      table.FastUpdate();
      if (post_append) {
        // values lines up with names: the display text of each cell, or nil for a missing or empty
        // cell. The event fires only after an append.
        Value values = Value::NewArray();
        auto found = cells.begin();
        for (const XlsColumn& column : columns) {
          const bool has = found != cells.end() && found->first == &column;
          values.array().push_back(has && !EmptyCell(found->second) ? Value::Text(CellText(sheet, found->second)) : Value());
          if (has) ++found;
        }
        const Value args[] = {names, values};
        RaiseEvent("OnPostAppendXLS", args);
      }
    } else {
      if (!table.FastEdit()) continue;
      for (const auto& [column, cell] : cells) put(*column, cell, true);
      table.FastUpdate();
    }
  }
  // A read failure mid-sheet raises after earlier rows are already written.
  if (row < 0) failed(reason);
  return true;
}
