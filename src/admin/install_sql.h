#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QVariantList>

#include "admin/table_dictionary.h"
#include "platform/kit/data/sql/x_sql_data_source.h"
#include "platform/os/env.h"

// The installation of the dictionary's tables on a SQL server and the import of a folder's DBF
// tables into them, without a window: the installation window and the tests drive them.
//
// Every table and column name goes into a statement quoted (QuoteSqlName), every value as a bound
// parameter. A statement the server refuses is reported in the log ("\r\n  Rechazado: " + table
// + ", registro " + n + ": " + the server's number and text) and in the data source's error
// list, and the run goes on; nothing else is undone.

namespace admin {

struct SqlRunHooks {
  std::function<void(std::string_view text)> log;  // code page 1252
  std::function<void()> process_events;
};

// What a run did.
struct SqlRunOutcome {
  long stored = 0;    // rows the server committed
  long refused = 0;   // statements the server refused (creations and rows)
  long deleted = 0;   // deleted DBF records passed over (import)
  bool undone = false;  // the server undid the import twice: nothing of it is stored
  bool already_imported = false;  // the server holds this source's import already: nothing stored
};

// The server's table of imports: one row a run that stored its rows, keyed by the run's mark
// (Marca, the SHA-256 of the source folder and its tables' state), with the folder (Origen), that
// state (Tablas: each table's name and the size and time of its files), the time (Fecha) and the
// rows stored (Registros).
inline constexpr std::string_view kImportRunsTable = "Importaciones";

// The column of a dictionary field: the quoted name followed by its type:
//   M "TEXT DEFAULT ''", N "NUMERIC(w,d) NOT NULL DEFAULT 0", D "DATETIME", L "BIT DEFAULT 0",
//   C "CHAR(w) DEFAULT ''" (the widths of "Z", "X" and "K" already replaced).
std::string SqlColumnDefinition(const DictionaryField& field);
// "CREATE TABLE " + quoted name + " ( " + the columns joined by ", " + " ); ".
std::string SqlCreateStatement(const DictionaryTable& table);
// "INSERT INTO `table` (`c1`, ...) VALUES (?, ...)" over the given columns.
std::string SqlInsertStatement(std::string_view table, const std::vector<std::string>& columns);

// The values of a seed row, typed by their text: "T" the bit 1, "F" the bit 0, a value holding
// "." a number, anything else text. Values are separated by commas, a run of commas being one
// separator; an empty row has no values.
QVariantList SeedValues(std::string_view row);

// The first table or field name of the dictionary that is not a letter followed by letters,
// digits or "_"; "" when every name is plain.
std::string BadSqlName(const Dictionary& dictionary);

// Installs every table of the dictionary: logs "\r\nTabla: " + name + "."; an existing table is
// dropped first when `drop_existing` ("\r\n Eliminando..."), else logged "\r\n ya existe."; then
// "\r\nCreando...", the creation, "\r\n Listo." and the seed rows. No index is made.
SqlRunOutcome InstallSqlTables(const Dictionary& dictionary, kit::XSqlDataSource& source, bool drop_existing,
                               const SqlRunHooks& hooks);

// Imports, for every table of the dictionary, the DBF table of that name in `folder` (a native
// path) into the server's table, record by record in physical order, the deleted ones passed over
// and counted. Values by field: numbers exactly (empty or zero 0), dates at 00:00:00 (empty
// NULL), logicals the bits 1 and 0, character and memo texts as stored. A table the server lacks
// is logged "\r\n no existe la tabla." + name and its rows are still sent (and refused). The run
// is one transaction: a run cut short leaves nothing on the server, so running it again stores
// every row once; the rows the server held before are never touched. A transaction the server
// undoes is run again once from the start (logged "\r\n El servidor deshizo la importación (" +
// error + "); se repite desde el principio."); undone again, it is logged "\r\n Importación
// deshecha por el servidor: " + error, and the outcome says `undone`. The run stores its mark in
// the runs table (kImportRunsTable, made when missing) in the same transaction; a run that finds
// the mark of the same folder in the same state, whether it starts over after a commit whose
// answer was lost or is started again after a kill, stores nothing, logs "\r\n Los datos de esta
// carpeta ya se habían importado: no se guardó nada." and says `already_imported`.
SqlRunOutcome ImportSqlTables(const Dictionary& dictionary, const std::string& folder, kit::XSqlDataSource& source,
                              os::Env* env, const SqlRunHooks& hooks);

// "\r\nSentencias rechazadas: " + n when n > 0, else "".
std::string RefusedSuffix(long refused);

}  // namespace admin
