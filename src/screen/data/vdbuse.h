#pragma once

#include <memory>
#include <source_location>
#include <string>
#include <string_view>

#include "platform/xbase/object.h"
#include "screen/data/tdatasource.h"

class TDBFDataSet;

// Table opening per storage back end. The back end is resolved once by VRDD and cached in
// AppData:cDriver. This system opens DBF tables with CDX indexes ("DBFCDX"). Of the SQL back
// ends that settings may name ("SQL", "MySQL", "Firebird") only MySQL/MariaDB has a data source
// (ADO_DATASOURCE), for the installation on a server; tables are not opened as datasets on any
// of them: their openings show the stop box kSqlUnavailable and answer nothing.

inline constexpr std::string_view kSqlUnavailable =
    "Los servidores de datos SQL no est\xE1n disponibles en este sistema: "
    "las tablas se abren con el servidor de archivos DBFCDX.";

// CDX_DATASOURCE(oSender, cDir): a new TCdxDataSource on the folder cDir (AppData:DIR_Datos when
// cDir is empty), written the Windows way ("Datos\") or native, resolved to its native path,
// with the time-out 0 (try locks for ever). oSender is not kept: the caller holds
// the answer.
std::shared_ptr<TCdxDataSource> CDX_DATASOURCE(xbase::Object* oSender = nullptr, std::string_view cDir = {});

// The stop box of a connection the server refused, followed by the server's text.
inline constexpr std::string_view kSqlRefused = "No se pudo conectar al servidor SQL:\r\n";

// ADO_DATASOURCE(oSender): a TSqlDataSource connected with the members of AppData:oSQLDriver, a
// MySQLConnect: cServer (a host name, or the server's Unix socket when it begins with "/"),
// cPort, cDataBase, cUserID and cPassword. A refused connection shows kSqlRefused with the
// server's text (never the password) and answers nothing. Any other oSQLDriver (SQL Server,
// Firebird, none): the stop box kSqlUnavailable, and nothing.
// ODBC_DATASOURCE(oSender): not available; the stop box kSqlUnavailable, and nothing.
std::shared_ptr<TDataSource> ADO_DATASOURCE(xbase::Object* oSender = nullptr);
std::shared_ptr<TDataSource> ODBC_DATASOURCE(xbase::Object* oSender = nullptr);

// VRDD(): the back end. AppData:cDriver when set; otherwise from AppData:RDD: absent (or nil)
// gives "DBFCDX"; "ADS" gives "ADSCDX", or by AppData:ADS_RDD "_ADTCDX_" -> "ADTCDX" and
// "_ADTADI_" -> "ADTADI"; "DBFCDX", "SQL" and "MySQL" as they are (compared exactly); "Firebird"
// in any case gives "Firebird". The answer is stored in AppData:cDriver. Any other value shows
// the stop box "No se ha definido Tipo de Servidor de Archivos" and answers "", leaving
// cDriver empty so that the next call asks again.
std::string VRDD();

// VDBUSE(oSender, cDbFile, lShared, oDataSource, lOpen): opens the table cDbFile (trailing
// blanks removed) on oDataSource (AppData:oDataSource when null) for the back end: a back end
// that contains "SQL" or is "Firebird" goes to VSQLUSE, every other to VNETUSE. Answers the
// dataset, or null when it could not be opened. `where` names the caller in the refusal notice.
std::shared_ptr<TDBFDataSet> VDBUSE(xbase::Object* oSender, std::string_view cDbFile, bool lShared = true,
                                    std::shared_ptr<TDataSource> oDataSource = nullptr, bool lOpen = false,
                                    std::source_location where = std::source_location::current());

// VNETUSE(oSender, cDbFile, lShared, oDataSource, lOpen): with the back end "DBFCDX" a
// TDBFDataSet of process "GENERAL" on the data source, with its own error display off, opened
// when lOpen. Answers null (and leaves no table open):
//   - for any other back end;
//   - when the table or its index is missing or damaged: the debug output gets the line
//     "No se Pudo Abrir Archivo de Datos " with the folder and table, then the description,
//     general code, OS code, sub-code and operation of the error, one line each;
//   - when other users hold the table: the data source's notice (TDataSource::ReportOpenRefused).
std::shared_ptr<TDBFDataSet> VNETUSE(xbase::Object* oSender, std::string_view cDbFile, bool lShared = true,
                                     std::shared_ptr<TDataSource> oDataSource = nullptr, bool lOpen = false,
                                     std::source_location where = std::source_location::current());
// The same, with the place of the request given (for calls made from scripts).
std::shared_ptr<TDBFDataSet> VNETUSEAt(xbase::Object* oSender, std::string_view cDbFile, bool lShared,
                                       std::shared_ptr<TDataSource> oDataSource, bool lOpen,
                                       const OpenRequestPlace& where);

// VSQLUSE(oSender, cDbFile, oDataSource, lOpen): not available; the stop box kSqlUnavailable,
// and null.
std::shared_ptr<TDBFDataSet> VSQLUSE(xbase::Object* oSender, std::string_view cDbFile,
                                     std::shared_ptr<TDataSource> oDataSource = nullptr, bool lOpen = false);

// VDBFILEEXT(): ".adt" when AppData:ADS_RDD exists and is "_ADTADI_", else ".dbf".
// VIDXEXT(): ".adi" in that case, else ".cdx".
std::string VDBFILEEXT();
std::string VIDXEXT();

// Registers CDX_DATASOURCE, ADO_DATASOURCE, ODBC_DATASOURCE, VRDD, VDBUSE, VNETUSE, VSQLUSE,
// VDBFILEEXT and VIDXEXT by name, in the full registry only (they open tables and change
// settings).
void RegisterTableOpeningFunctions();
