// Rows of a workbook appended to a table, or updating its records.

#include <algorithm>

#include <QDate>
#include <QString>

#include "helpers/vmessagehook.h"
#include "platform/kit/app/busy_cursor.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/print/print_files.h"
#include "platform/kit/sheet/workbook_files.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/numbers.h"
#include "screen/data/tdbfdataset.h"

namespace {

using kit::sheet::Cell;
using xbase::Value;

// One named column of the first row.
struct XlsColumn {
  int col = 0;
  std::string name;  // code page 1252, trimmed, marks removed
  bool key = false;
  bool update = false;
  const kit::FieldInfo* field = nullptr;
};

std::string Cp1252Of(const std::string& utf8) { return kit::ToCp1252(QString::fromStdString(utf8)); }

std::string TrimmedText(std::string text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The text a cell holds or shows (code page 1252).
std::string CellText(const kit::sheet::Sheet& sheet, const Cell* cell) {
  return cell != nullptr ? Cp1252Of(sheet.DisplayText(*cell)) : std::string();
}

bool EmptyCell(const Cell* cell) {
  return cell == nullptr || cell->kind == Cell::Kind::kEmpty ||
         (cell->kind == Cell::Kind::kText && TrimmedText(cell->text).empty());
}

std::string WithoutQuotes(std::string text) {
  std::erase(text, '\'');
  return text;
}

std::string Upper(const std::string& text) { return kit::ToCp1252(kit::FromCp1252(text).toUpper()); }

// A cell as the value of a field, or nil when it does not convert (or does not fit).
Value FieldValue(const kit::sheet::Sheet& sheet, const Cell* cell, const kit::FieldInfo& field, const std::string& text,
                 bool updating) {
  switch (field.type) {
    case 'L':
      // Legacy workbooks may hold a logical as the number 1 or 0.
      if (cell->kind == Cell::Kind::kBool || cell->kind == Cell::Kind::kNumber) return Value::Logical(cell->number != 0);
      return {};
    case 'D': {
      if (updating) return {};
      if (cell->kind == Cell::Kind::kDate) {
        return Value::FromDate(kit::FromQDate(QDate(1899, 12, 30).addDays(int64_t(cell->number))));
      }
      const xbase::Date date = xbase::TextToDate(TrimmedText(CellText(sheet, cell)));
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
  if (field.type == 'C' && value.size() > field.len) {
    os::DebugOutput("AppendFromXLS: " + field.name + " recortado a " + std::to_string(field.len) + " caracteres");
    value.resize(field.len);
  }
  return Value::Text(value);
}

}  // namespace

bool TDBFDataSet::AppendFromXLS(const std::string& cXlsFile, DataSetProgress* oBar, bool lEnableModify,
                                bool lUpperCase, bool lNoSpace, const KeyCode& bCode, bool lAll) {
  if (!lOpen()) xbase::Raise(xbase::ErrorCode::kOpen, "La tabla no est\xE1 abierta", "AppendFromXLS");
  const QString path = kit::NativeFileName(cXlsFile);
  std::unique_ptr<kit::sheet::Workbook> book;
  {
    const kit::BusyCursor busy;
    QString reason;
    book = kit::sheet::ReadWorkbook(path, &reason);
    if (book == nullptr) {
      xbase::Raise(xbase::ErrorCode::kOpen, kit::ToCp1252(kit::sheet::ReadFailureText(path, reason)), "AppendFromXLS");
    }
  }
  const kit::sheet::Sheet& sheet = book->sheet(0);
  const int rows = sheet.last_row();
  const int cols = sheet.last_col();
  uint32_t read = 0;
  if (oBar != nullptr && rows > 0 && cols > 0) oBar->SetRange(uint32_t(std::min<int64_t>(int64_t(rows) * cols, UINT32_MAX)));

  const std::vector<kit::FieldInfo> fields = engine().Struct();
  std::vector<XlsColumn> columns;
  const XlsColumn* key = nullptr;
  for (int col = 1; col <= cols; ++col) {
    XlsColumn column;
    column.col = col;
    std::string name = TrimmedText(CellText(sheet, sheet.Find(1, col)));
    if (!name.empty() && name.back() == '*') {
      column.key = true;
      name = TrimmedText(name.substr(0, name.size() - 1));
    }
    if (!name.empty() && name.back() == '<') {
      column.update = true;
      name = TrimmedText(name.substr(0, name.size() - 1));
    }
    column.name = name;
    for (const kit::FieldInfo& field : fields) {
      if (!name.empty() && Upper(field.name) == Upper(name)) column.field = &field;
    }
    if (oBar != nullptr) oBar->SetValue(++read);
    columns.push_back(column);
  }
  for (const XlsColumn& column : columns) {
    if (column.key && key == nullptr) key = &column;
  }
  if (key == nullptr) {
    helpers::ShowStopBox("No se encontraron datos suficientes para procesar.\r\nCompruebe la informaci\xF3n.", "");
    return false;
  }
  const KeyCode code = bCode ? bCode : [](const std::string& text) {
    std::string padded = text;
    if (padded.size() < 15) padded.resize(15, ' ');
    return padded;
  };
  Value names = Value::NewArray();
  for (const XlsColumn& column : columns) names.array().push_back(Value::Text(column.name));

  kit::XDbfDataSet& table = engine();
  for (int row = 2; row <= rows; ++row) {
    std::vector<std::string> texts;
    Value cells = Value::NewArray();
    for (const XlsColumn& column : columns) {
      const Cell* cell = sheet.Find(row, column.col);
      texts.push_back(CellText(sheet, cell));
      cells.array().push_back(EmptyCell(cell) ? Value() : Value::Text(texts.back()));
      if (oBar != nullptr) oBar->SetValue(++read);
    }
    std::string key_text = TrimmedText(texts[size_t(key - columns.data())]);
    if (lNoSpace) std::erase(key_text, ' ');
    bool append = lAll;
    if (!lAll) {
      if (key_text.empty()) continue;
      append = !Seek(Value::Text(code(key_text)), false);
      if (!append && !lEnableModify) continue;
    }
    auto put = [&](const XlsColumn& column, bool updating) {
      const Cell* cell = sheet.Find(row, column.col);
      if (column.field == nullptr || EmptyCell(cell) || (column.field->type == 'M' && !updating)) return;
      if (updating && !column.update) return;
      try {
        std::string text = WithoutQuotes(TrimmedText(texts[size_t(&column - columns.data())]));
        if (lUpperCase) text = Upper(text);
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
      if (!table.FastAddNew()) continue;
      for (const XlsColumn& column : columns) put(column, false);
      table.FastUpdate();
      if (IsEventAssigned("OnPostAppendXLS")) {
        const Value args[] = {names, cells};
        RaiseEvent("OnPostAppendXLS", args);
      }
    } else {
      if (!table.FastEdit()) continue;
      for (const XlsColumn& column : columns) put(column, true);
      table.FastUpdate();
    }
  }
  return true;
}
