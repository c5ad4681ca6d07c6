#include "admin/install_sql.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QCryptographicHash>
#include <QDateTime>

#include "admin/install_tables.h"
#include "admin/vnetwork.h"
#include "platform/dbf/field_codec.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/data/sql/x_sql_row_writer.h"
#include "platform/os/path.h"
#include "screen/data/vdbuse.h"

namespace admin {
namespace {

constexpr std::string_view kSourceArea = "SqlOrigen";

void Say(const SqlRunHooks& hooks, std::string_view text) {
  if (hooks.log) hooks.log(text);
}

void Pump(const SqlRunHooks& hooks) {
  if (hooks.process_events) hooks.process_events();
}

void ReportRefused(const SqlRunHooks& hooks, std::string_view table, long row, const kit::SqlError& error) {
  std::string line = "\r\n  Rechazado: " + std::string(table);
  if (row > 0) line += ", registro " + std::to_string(row);
  Say(hooks, line + ": " + error.Line());
}

// The source's value of one field for the server.
QVariant FieldValue(dbf::Table& table, const dbf::Field& field, const std::string& record, uint32_t number) {
  switch (field.type) {
    case dbf::FieldType::kNumeric:
    case dbf::FieldType::kFloat: {
      double value = 0;
      bool blank = false;
      if (!dbf::ReadNumber(field, record, value, &blank).ok() || blank || value == 0) return QVariant(qlonglong{0});
      if (field.decimals == 0 && std::fabs(value) < 9e15) return QVariant(static_cast<qlonglong>(value));
      // The digits as stored: the server reads them into its decimal column exactly.
      const std::string_view digits = dbf::TrimmedText(field, record);
      return QString::fromLatin1(digits.data(), static_cast<qsizetype>(digits.size())).trimmed();
    }
    case dbf::FieldType::kDate: {
      dbf::CalendarDate date;
      if (!dbf::ReadDate(field, record, date).ok() || date.empty()) return QVariant(QMetaType(QMetaType::QDateTime));
      return QDateTime(QDate(date.year, date.month, date.day), QTime(0, 0, 0));
    }
    case dbf::FieldType::kLogical: {
      const std::optional<bool> value = dbf::ReadLogical(field, record);
      return QVariant(value.value_or(false) ? 1 : 0);
    }
    case dbf::FieldType::kInteger:
      return QVariant(static_cast<qlonglong>(dbf::ReadInteger(field, record)));
    case dbf::FieldType::kDouble:
      return QVariant(dbf::ReadDouble(field, record));
    case dbf::FieldType::kMemo: {
      std::string text;
      if (!table.ReadMemo(record, field, text, number).ok()) text.clear();
      return kit::FromCp1252(text);
    }
    default:
      return kit::FromCp1252(dbf::FieldBytes(field, record));
  }
}

// Closes the source's work area on every path out.
struct SourceClosed {
  ~SourceClosed() { CloseNetTable(kSourceArea); }
};

}  // namespace

std::string SqlColumnDefinition(const DictionaryField& field) {
  const dbf::FieldSpec& spec = field.spec;
  std::string column = kit::QuoteSqlName(spec.name) + " ";
  switch (spec.type) {
    case dbf::FieldType::kMemo:
      return column + "TEXT DEFAULT ''";
    case dbf::FieldType::kNumeric:
      return column + "NUMERIC(" + std::to_string(spec.length) + "," + std::to_string(spec.decimals) +
             ") NOT NULL DEFAULT 0";
    case dbf::FieldType::kDate:
      return column + "DATETIME";
    case dbf::FieldType::kLogical:
      return column + "BIT DEFAULT 0";
    default:
      return column + "CHAR(" + std::to_string(spec.length) + ") DEFAULT ''";
  }
}

std::string SqlCreateStatement(const DictionaryTable& table) {
  std::string columns;
  for (const DictionaryField& field : table.fields) {
    if (!columns.empty()) columns += ", ";
    columns += SqlColumnDefinition(field);
  }
  return "CREATE TABLE " + kit::QuoteSqlName(table.name) + " ( " + columns + " ); ";
}

std::string SqlInsertStatement(std::string_view table, const std::vector<std::string>& columns) {
  std::string names;
  std::string marks;
  for (const std::string& column : columns) {
    if (!names.empty()) {
      names += ", ";
      marks += ", ";
    }
    names += kit::QuoteSqlName(column);
    marks += "?";
  }
  return "INSERT INTO " + kit::QuoteSqlName(table) + " (" + names + ") VALUES (" + marks + ")";
}

QVariantList SeedValues(std::string_view row) {
  QVariantList values;
  size_t start = 0;
  while (start < row.size()) {
    size_t end = row.find(',', start);
    if (end == std::string_view::npos) end = row.size();
    const std::string_view value = row.substr(start, end - start);
    if (!value.empty()) {
      if (value == "T" || value == "F") {
        values.push_back(QVariant(value == "T" ? 1 : 0));
      } else if (value.find('.') != std::string_view::npos) {
        bool ok = false;
        const double number = QString::fromLatin1(value.data(), static_cast<qsizetype>(value.size())).toDouble(&ok);
        values.push_back(ok ? QVariant(number) : QVariant(kit::FromCp1252(value)));
      } else {
        values.push_back(kit::FromCp1252(value));
      }
    }
    // A run of commas is one separator.
    start = end;
    while (start < row.size() && row[start] == ',') ++start;
  }
  return values;
}

std::string BadSqlName(const Dictionary& dictionary) {
  for (const DictionaryTable& table : dictionary.tables) {
    if (!kit::IsPlainSqlName(table.name)) return table.name;
    for (const DictionaryField& field : table.fields) {
      if (!kit::IsPlainSqlName(field.spec.name)) return field.spec.name;
    }
  }
  return {};
}

std::string RefusedSuffix(long refused) {
  return refused > 0 ? "\r\nSentencias rechazadas: " + std::to_string(refused) : std::string();
}

SqlRunOutcome InstallSqlTables(const Dictionary& dictionary, kit::XSqlDataSource& source, bool drop_existing,
                               const SqlRunHooks& hooks) {
  SqlRunOutcome outcome;
  for (const DictionaryTable& table : dictionary.tables) {
    Say(hooks, "\r\nTabla: " + table.name + ".");
    if (source.File(table.name)) {
      if (drop_existing) {
        Say(hooks, "\r\n Eliminando...");
        if (!source.DelTable(table.name)) {
          ++outcome.refused;
          ReportRefused(hooks, table.name, 0, source.last_error());
        }
      } else {
        Say(hooks, "\r\n ya existe.");
      }
    }
    Say(hooks, "\r\nCreando...");
    if (!source.Execute(SqlCreateStatement(table))) {
      ++outcome.refused;
      ReportRefused(hooks, table.name, 0, source.last_error());
    }
    Say(hooks, "\r\n Listo.");
    std::vector<std::string> columns;
    for (const DictionaryField& field : table.fields) columns.push_back(field.spec.name);
    long row_number = 0;
    for (const std::string& row : table.rows) {
      ++row_number;
      const QVariantList values = SeedValues(row);
      const std::vector<std::string> named(columns.begin(),
                                           columns.begin() + std::min<qsizetype>(values.size(), columns.size()));
      if (source.Execute(SqlInsertStatement(table.name, named), values.mid(0, static_cast<qsizetype>(named.size())))) {
        ++outcome.stored;
      } else {
        ++outcome.refused;
        ReportRefused(hooks, table.name, row_number, source.last_error());
      }
    }
    Pump(hooks);
  }
  return outcome;
}

namespace {

// Sends the rows of the source table `name` inside the run's transaction. False when the server
// lost the transaction (nothing of the run is stored then).
bool ImportSqlTable(const std::string& name, const std::string& folder, kit::XSqlDataSource& source, os::Env* env,
                    const SqlRunHooks& hooks, SqlRunOutcome& outcome) {
  Say(hooks, "\r\nTabla: " + name + ".");
  if (!source.File(name)) Say(hooks, "\r\n no existe la tabla." + name);
  Say(hooks, "\r\n  Anexando Informaci\xF3n....");
  SourceClosed closed;
  if (!VNETDBF(folder, name, true, 2, kSourceArea, false, true, true, {}, env, /*auto_open=*/false)) return true;
  dbf::Table& table = NetTable(kSourceArea)->table();
  std::vector<std::string> columns;
  for (const dbf::Field& field : table.fields()) columns.push_back(field.name);
  uint32_t count = 0;
  if (!table.RecordCount(count).ok()) count = 0;
  long deleted = 0;
  kit::XSqlTransactionWriter writer(source, SqlInsertStatement(name, columns),
                                   [&](long row, const kit::SqlError& error) { ReportRefused(hooks, name, row, error); });
  // A hundred rows a statement: the round trips to the server, not the rows, cost the time.
  std::string marks = "(";
  for (size_t i = 0; i < columns.size(); ++i) marks += i == 0 ? "?" : ", ?";
  writer.GroupRows(marks + ")", 100);
  std::string record;
  for (uint32_t number = 1; number <= count && !writer.lost(); ++number) {
    if (!table.ReadRecord(number, record).ok()) {
      ++outcome.refused;
      ReportRefused(hooks, name, number, kit::SqlError{0, "el registro no se puede leer"});
      continue;
    }
    if (!record.empty() && record[0] == '*') {
      ++deleted;
      continue;
    }
    QVariantList values;
    values.reserve(static_cast<qsizetype>(columns.size()));
    for (const dbf::Field& field : table.fields()) values.push_back(FieldValue(table, field, record, number));
    writer.Add(number, std::move(values));
    if (number % 1000 == 0) Pump(hooks);
  }
  writer.Finish();
  if (writer.lost()) return false;
  outcome.stored += writer.stored();
  outcome.refused += writer.refused();
  outcome.deleted += deleted;
  if (deleted > 0) Say(hooks, "\r\n  Registros eliminados no importados: " + std::to_string(deleted));
  Say(hooks, "\r\n Anexo Finalizado.");
  return true;
}

// The state of the source tables: for each table of the dictionary, its name and the size and
// modification time of its table and memo files (missing: "-").
std::string SourceState(const Dictionary& dictionary, const std::string& folder, os::Env& env) {
  std::string state;
  for (const DictionaryTable& table : dictionary.tables) {
    state += table.name;
    for (const std::string& extension : {VDBFILEEXT(), std::string(".fpt")}) {
      os::FileStamp stamp;
      if (env.GetFileStamp(os::ResolvePath(env, folder, table.name + extension), stamp).ok()) {
        state += " " + std::to_string(stamp.size) + "/" + std::to_string(stamp.modified_ns);
      } else {
        state += " -";
      }
    }
    state += "\n";
  }
  return state;
}

std::string RunMark(const std::string& folder, const std::string& state) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(QByteArrayView(folder.data(), qsizetype(folder.size())));
  hash.addData(QByteArrayView("\n", 1));
  hash.addData(QByteArrayView(state.data(), qsizetype(state.size())));
  return hash.result().toHex().toStdString();
}

enum class MarkFound { kYes, kNo, kUnknown };

MarkFound FindRunMark(kit::XSqlDataSource& source, const std::string& mark) {
  QVariant count;
  if (!source.QueryValue("SELECT COUNT(*) FROM " + kit::QuoteSqlName(kImportRunsTable) + " WHERE Marca = ?",
                         {QString::fromLatin1(mark.data(), qsizetype(mark.size()))}, count)) {
    return MarkFound::kUnknown;
  }
  return count.toLongLong() > 0 ? MarkFound::kYes : MarkFound::kNo;
}

SqlRunOutcome Undone(const SqlRunHooks& hooks, const kit::SqlError& error) {
  Say(hooks, "\r\n Importaci\xF3n deshecha por el servidor: " + error.Line());
  SqlRunOutcome undone;
  undone.undone = true;
  return undone;
}

}  // namespace

// The whole run is one transaction: the tables have no key, so rows a run cut short had stored
// could not be told from the rows of the next run, which would store them again. Cut short (a
// kill, a crash, a lost connection), the server undoes it all, and the next run stores every row
// once. Refused rows undo only themselves. A transaction the server loses is run again once,
// from the first table, on a new connection.
//
// A run that reaches its commit may still not learn that it did (the answer lost with the
// connection, or the program killed before it could say so): the run's mark, a row of the runs
// table naming the source folder and the state of its tables, is stored in the same transaction,
// and a run that finds the mark of its source stores nothing. The mark's key keeps two stations
// that import the same source at once from both storing it.
SqlRunOutcome ImportSqlTables(const Dictionary& dictionary, const std::string& folder, kit::XSqlDataSource& source,
                              os::Env* env, const SqlRunHooks& hooks) {
  const std::string state = SourceState(dictionary, folder, *env);
  const std::string mark = RunMark(folder, state);
  // Before the run's transaction: the server commits whatever is open when it creates a table.
  if (!source.Execute("CREATE TABLE IF NOT EXISTS " + kit::QuoteSqlName(kImportRunsTable) +
                      " (Marca CHAR(64) NOT NULL PRIMARY KEY, Origen TEXT, Tablas TEXT, Fecha DATETIME, "
                      "Registros INT NOT NULL DEFAULT 0)")) {
    return Undone(hooks, source.last_error());
  }
  for (int attempt = 1;; ++attempt) {
    switch (FindRunMark(source, mark)) {
      case MarkFound::kYes: {
        Say(hooks, "\r\n Los datos de esta carpeta ya se hab\xED" "an importado: no se guard\xF3 nada.");
        SqlRunOutcome already;
        already.already_imported = true;
        return already;
      }
      case MarkFound::kNo:
        break;
      case MarkFound::kUnknown:
        // Without knowing whether the source is in, nothing may be sent.
        if (attempt == 2) return Undone(hooks, source.last_error());
        (void)source.Reconnect();
        continue;
    }
    SqlRunOutcome outcome;
    bool whole = source.Begin();
    for (auto table = dictionary.tables.begin(); whole && table != dictionary.tables.end(); ++table) {
      whole = ImportSqlTable(table->name, folder, source, env, hooks, outcome);
    }
    whole = whole && source.Execute("INSERT INTO " + kit::QuoteSqlName(kImportRunsTable) +
                                        " (Marca, Origen, Tablas, Fecha, Registros) VALUES (?, ?, ?, NOW(), ?)",
                                    {QString::fromLatin1(mark.data(), qsizetype(mark.size())), kit::FromCp1252(folder),
                                     kit::FromCp1252(state), qlonglong(outcome.stored)});
    if (whole && source.Commit()) return outcome;
    const kit::SqlError error = source.last_error();
    (void)source.Rollback();
    if (attempt == 2) return Undone(hooks, error);
    Say(hooks, "\r\n El servidor deshizo la importaci\xF3n (" + error.Line() + "); se repite desde el principio.");
    (void)source.Reconnect();
  }
}

}  // namespace admin
