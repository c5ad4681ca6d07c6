/*
 * Runs a query over a folder of comma-separated text files. XTextDataSource turns a table name
 * into a file path in its folder. XTextQuery checks its select, reads and parses the whole file
 * through CsvTable, and keeps the matching rows in memory as text. SetSelect and SetParams come
 * before Open, which compares each condition's cell, without regard to case, with the parameter at
 * the same position. GoTop, Skip and FieldGet then walk those rows, and a damaged file raises its
 * error only once the good rows are used up.
 */
#include "platform/kit/data/text_query.h"

#include <cmath>
#include <cstdio>
#include <span>
#include <utility>

#include "platform/kit/data/csv_table.h"
#include "platform/os/env.h"
#include "platform/xbase/error.h"

namespace kit {
namespace {

using xbase::Value;

// Builds an xbase::Error from the code, description and operation name and throws it, so each
// failure in this file reaches the caller as an exception rather than a return value.
[[noreturn]] void RaiseQueryError(xbase::ErrorCode code, const std::string& description, std::string_view operation) {
  throw xbase::Error(xbase::NewError(code, description, operation));
}

// The whole file, or the error raised for it.
std::string ReadTableFile(const std::string& path) {
  os::Env* env = os::Env::Default();
  std::unique_ptr<os::File> file;
  os::Status status = env->OpenFile(path, os::OpenOptions{}, file);
  uint64_t size = 0;
  // Each step runs only while the status is still ok, so the first failure (open, size or read) is
  // the one reported. A zero-size file skips the read and yields an empty string.
  if (status.ok()) status = file->Size(size);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (status.ok() && size > 0) status = file->ReadAt(0, std::as_writable_bytes(std::span(bytes.data(), bytes.size())));
  if (!status.ok()) RaiseQueryError(xbase::ErrorCode::kOpen, "no se pudo leer " + path + ": " + status.ToString(), "Open");
  return bytes;
}

// Turns a parameter into the text that Open compares with the cells.
std::string ParamText(const Value& value) {
  if (value.is_text()) return value.text();
  if (value.is_logical()) return value.logical() ? "1" : "0";
  if (value.is_number()) {
    const double number = value.number();
    char digits[64];
    // A whole number below 1e15 in magnitude prints without decimals, so 42.0 gives "42". Any
    // other number prints with the value's own decimals count, so 3.5 with two decimals gives
    // "3.50".
    if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15) {
      std::snprintf(digits, sizeof digits, "%.0f", number);
    } else {
      std::snprintf(digits, sizeof digits, "%.*f", value.decimals(), number);
    }
    return digits;
  }
  // Any other kind of value compares as empty text.
  return "";
}

}  // namespace

// Checked byte by byte against ASCII letters, digits and underscore. Any other byte, such as one
// of an accented letter, makes the name fail.
bool IsPlainColumnName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!plain) return false;
  }
  return true;
}

XTextDataSource::XTextDataSource(std::string folder, std::shared_ptr<const xbase::ClassInfo> info)
    : XComponent(std::move(info)), folder_(std::move(folder)) {
  // A trailing slash is added once, so TablePath can join folder and file by plain concatenation.
  // An empty folder stays empty and is later read as "./".
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
}

std::shared_ptr<const xbase::ClassInfo> XTextDataSource::Class() {
  // Built on the first call and shared by every instance. cFolder is given a null setter, so only
  // the constructor sets the folder.
  static const auto info =
      xbase::ClassBuilder<XTextDataSource>("XTEXTDATASOURCE", XComponent::Class())
          .Data("cConnect", xbase::MemberType::kText, Value::Text(std::string_view()))
          .Data("lConnected", xbase::MemberType::kLogical, Value::Logical(false))
          .Property(
              "cFolder", xbase::MemberType::kText,
              [](const XTextDataSource& self) { return Value::Text(self.folder_); }, nullptr)
          .Method("Create",
                  [](xbase::Object& self, std::span<const Value>) {
                    static_cast<XTextDataSource&>(self).Create();
                    return Value();
                  })
          .Build();
  return info;
}

void XTextDataSource::Create() {
  // Handlers of OnCreate still see lConnected as false.
  RaiseEvent("OnCreate");
  Set("lConnected", Value::Logical(true));
}

bool XTextDataSource::IsPlainFileName(std::string_view file) {
  // Refuses any name that could reach outside the folder: "." and "..", a slash, backslash or
  // colon, and control bytes below 32.
  if (file.empty() || file == "." || file == "..") return false;
  for (char c : file) {
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32) return false;
  }
  return true;
}

std::optional<std::string> XTextDataSource::TablePath(std::string_view file) const {
  if (!IsPlainFileName(file)) return std::nullopt;
  std::vector<os::FolderEntry> entries;
  const std::string folder = folder_.empty() ? std::string("./") : folder_;
  // The folder is listed afresh on each call. A listing failure answers nullopt, the same as a
  // missing file.
  if (!os::Env::Default()->ListFolder(folder, entries).ok()) return std::nullopt;
  // The exact spelling first, then any other case.
  for (const auto& entry : entries) {
    if (!entry.is_folder && entry.name == file) return folder + entry.name;
  }
  for (const auto& entry : entries) {
    // When two files differ only in case and neither is the exact spelling, the first in
    // ListFolder's order wins.
    if (!entry.is_folder && SameTextIgnoringCase(entry.name, file)) return folder + entry.name;
  }
  return std::nullopt;
}

XTextQuery::XTextQuery(std::shared_ptr<XTextDataSource> source, std::shared_ptr<const xbase::ClassInfo> info)
    : XComponent(std::move(info)), source_(std::move(source)) {}

std::shared_ptr<const xbase::ClassInfo> XTextQuery::Class() {
  static const auto info =
      xbase::ClassBuilder<XTextQuery>("XTEXTQUERY", XComponent::Class())
          .Property(
              "oDataSource", xbase::MemberType::kAny,
              [](const XTextQuery& self) { return self.source_ ? Value::FromObject(self.source_) : Value(); }, nullptr)
          .Data("cProcess", xbase::MemberType::kText, Value::Text(std::string_view()))
          .Data("nLockType", xbase::MemberType::kNumber, Value::Integer(1))
          .Property(
              "lOpen", xbase::MemberType::kLogical, [](const XTextQuery& self) { return Value::Logical(self.open_); },
              nullptr)
          .Build();
  return info;
}

void XTextQuery::SetSelect(TextSelect select) {
  // Closing first drops rows read under the former select, so FieldGet never indexes old rows by
  // the new column list.
  Close();
  select_ = std::move(select);
}

void XTextQuery::SetParams(std::vector<xbase::Value> params) {
  params_.clear();
  // Converted to text once, so Open compares strings only. The parameters are kept across Close
  // and SetSelect.
  for (const Value& value : params) params_.push_back(ParamText(value));
}

// Builds text for display only. For file catPais.txt, columns code and name, and conditions code
// kEqual and name kPrefix, it gives "SELECT code, name FROM catPais.txt WHERE code = ? AND name
// LIKE ?%".
std::string SelectStatement(const TextSelect& select) {
  std::string text = "SELECT ";
  for (size_t i = 0; i < select.columns.size(); ++i) text += (i ? ", " : "") + select.columns[i];
  text += " FROM " + select.file;
  for (size_t i = 0; i < select.where.size(); ++i) {
    const TextCondition& condition = select.where[i];
    text += (i ? " AND " : " WHERE ") + condition.column +
            (condition.match == TextCondition::Match::kEqual ? " = ?" : " LIKE ?%");
  }
  return text;
}

void XTextQuery::Open() {
  // Any former result is dropped first, so an Open that raises leaves the query closed with no
  // rows.
  Close();
  if (!source_) RaiseQueryError(xbase::ErrorCode::kOpen, "la consulta no tiene origen de datos", "Open");
  if (select_.columns.empty()) RaiseQueryError(xbase::ErrorCode::kArgument, "la consulta no elige columnas", "Open");
  // Column names are checked before the file is touched, so a malformed select reads nothing.
  for (const std::string& column : select_.columns) {
    if (!IsPlainColumnName(column)) RaiseQueryError(xbase::ErrorCode::kArgument, "columna no v\xE1lida: " + column, "Open");
  }
  for (const TextCondition& condition : select_.where) {
    if (!IsPlainColumnName(condition.column)) {
      RaiseQueryError(xbase::ErrorCode::kArgument, "columna no v\xE1lida: " + condition.column, "Open");
    }
  }
  const std::optional<std::string> path = source_->TablePath(select_.file);
  if (!path) {
    RaiseQueryError(xbase::ErrorCode::kOpen, "no existe el archivo " + select_.file + " en " + source_->folder(), "Open");
  }
  CsvTable table(ReadTableFile(*path));
  // Maps a column name to its position in the file's header and raises kNoVariable when the file
  // lacks it, so any unknown column ends the open before a row is kept.
  auto position = [&](const std::string& column) {
    const int at = table.ColumnOf(column);
    if (at < 0) RaiseQueryError(xbase::ErrorCode::kNoVariable, "el archivo " + select_.file + " no tiene la columna " + column, "Open");
    return static_cast<size_t>(at);
  };
  std::vector<size_t> selected;
  for (const std::string& column : select_.columns) selected.push_back(position(column));
  struct Test {
    size_t column;
    TextCondition::Match match;
    std::string value;
  };
  std::vector<Test> tests;
  for (size_t i = 0; i < select_.where.size(); ++i) {
    // A condition with no parameter at its position compares against empty text.
    tests.push_back({position(select_.where[i].column), select_.where[i].match, i < params_.size() ? params_[i] : ""});
  }
  std::vector<std::string> cells;
  // Rows are kept in file order. The conditions are tested in select order, and the first that
  // fails skips the row. Each kept row holds its cells in the order of select_.columns.
  while (table.NextRow(cells)) {
    bool holds = true;
    for (const Test& test : tests) {
      const std::string& cell = cells[test.column];
      holds = test.match == TextCondition::Match::kEqual ? SameTextIgnoringCase(cell, test.value)
                                                         : StartsWithIgnoringCase(cell, test.value);
      if (!holds) break;
    }
    if (!holds) continue;
    std::vector<std::string> row;
    row.reserve(selected.size());
    for (size_t at : selected) row.push_back(cells[at]);
    rows_.push_back(std::move(row));
  }
  // The rows before the damaged line stay kept. The message is stored rather than raised, so the
  // open succeeds and GoTop or Skip raise it once the good rows are used up.
  if (table.damaged()) {
    damage_ = "el archivo " + select_.file + " est\xE1 da\xF1" "ado en la l\xEDnea " + std::to_string(table.damaged_line()) +
              " (comillas sin cerrar)";
  }
  open_ = true;
  row_ = 0;
}

void XTextQuery::Close() {
  open_ = false;
  rows_.clear();
  row_ = 0;
  damage_.clear();
}

void XTextQuery::GoTop() {
  row_ = 0;
  // With no good rows, standing at the top is already past the last one, so the damage is raised
  // here. With at least one row, raising waits for Skip.
  if (open_ && rows_.empty() && !damage_.empty()) RaiseQueryError(xbase::ErrorCode::kCorruption, damage_, "GoTop");
}

void XTextQuery::Skip() {
  if (!open_) return;
  // row_ stops at rows_.size(). With 3 rows, Skips from 0 reach 1, 2 and then 3, which raises.
  // Each further Skip stays at 3 and raises again.
  if (row_ < rows_.size()) ++row_;
  if (row_ >= rows_.size() && !damage_.empty()) RaiseQueryError(xbase::ErrorCode::kCorruption, damage_, "Skip");
}

const std::string& XTextQuery::FieldGet(std::string_view column) const {
  // Eof also covers a closed query.
  if (Eof()) RaiseQueryError(xbase::ErrorCode::kNoVariable, "la consulta no est\xE1 sobre una fila", "FieldGet");
  // The lookup ignores case and takes the first selected column of that name, then reads the cell
  // at that column's position in the select.
  for (size_t i = 0; i < select_.columns.size(); ++i) {
    if (SameTextIgnoringCase(select_.columns[i], column)) return rows_[row_][i];
  }
  RaiseQueryError(xbase::ErrorCode::kNoVariable, "la consulta no elige la columna " + std::string(column), "FieldGet");
}

}  // namespace kit
