#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/indexed_table.h"
#include "platform/os/env.h"
#include "platform/xbase/object.h"

// Shared table opening with retries for the table work of the data administration, and the
// filter join.
//
// The tables opened here live in this module's work areas, by alias (compared without regard to
// case), until they are closed: the processes of the installation, normalisation and import
// reach them with NetTable and close them with CloseNetTables, as xBase code closes its work
// areas. Not thread-safe; the user-interface thread uses them.

namespace admin {

// The table open under `alias`, or nullptr.
dbf::IndexedTable* NetTable(std::string_view alias);
// Closes the area of that alias / every area.
void CloseNetTable(std::string_view alias);
void CloseNetTables();

// How _NETUSE waits between tries: half a second with the window events processed. Tests put a
// function that answers at once (and may free the table); nullptr restores the default.
using RetryPause = std::function<void()>;
void SetRetryPause(RetryPause pause);

}  // namespace admin

// _NETUSE(cDatabase, lOpenMode, nSeconds, cAlias, lAlert, lNew, lReadOnly): opens the table at
// the native path cDatabase shared (lOpenMode true) or exclusively, read-only by lReadOnly, under
// cAlias (the file name before its first point when empty) in a new area (lNew) or in place of
// the area opened last. While another open holds the table it tries again every half second,
// processing window events, for nSeconds (2 gives four tries; 0 tries for ever, silently).
// Answers true when opened. A failure other than sharing (a missing or damaged table) answers
// false at once, with `reason` (when given) in the user's words; a refusal for sharing after the
// time leaves `reason` empty. lAlert has no effect. `auto_open` opens the table's production
// index with it (scripts pass the data source's lAutoOpen). `env` nullptr: the data source's of
// AppData:oDataSource, else the default environment.
bool _NETUSE(const std::string& cDatabase, bool lOpenMode = true, double nSeconds = 2, std::string_view cAlias = {},
             bool lAlert = false, bool lNew = true, bool lReadOnly = false, os::Env* env = nullptr,
             std::string* reason = nullptr, bool auto_open = true);

// VNETDBF(cDir, cDbf, lAcces, nSecs, cAlias, lAlert, lNew, lROnly, aIndexs): opens the table cDbf
// (".dbf" added when it has no point) of the folder cDir (any case) through _NETUSE; the alias
// defaults to the name before the first point. Answers false after one information box:
//   "Base de Datos " + cDbf + " Inexistente."                   the table does not exist;
//   "No se puede usar el Archivo de Datos:" CR LF cDbf CR LF "Intentelo mas Tarde."
//                                                              refused, with the engine's reason
//                                                              on a further line when it was no
//                                                              refusal for sharing;
//   "Archivo Indice " + name + " Inexistente." CR LF "Utilice la Opción Reindexar del Menú UTILERIAS"
//                                                              an index file of aIndexs is missing
//                                                              (the table stays open).
// cDir is a folder as settings write it ("Datos\") or a native one.
bool VNETDBF(std::string_view cDir, std::string_view cDbf, bool lAcces = true, double nSecs = 2,
             std::string_view cAlias = {}, bool lAlert = false, bool lNew = true, bool lROnly = false,
             const std::vector<std::string>& aIndexs = {}, os::Env* env = nullptr, bool auto_open = true);

// APLIFILTRO(cFiltro1, cFiltro2): "" when both are empty, the other when one is, else
// "(" + cFiltro1 + ") .and. (" + cFiltro2 + ")", so that an .or. inside either keeps its meaning.
std::string APLIFILTRO(std::string_view cFiltro1, std::string_view cFiltro2);

namespace admin {

// Whether other users work with the system now: VUSERLOGGED() (called by name; 0 while no user
// accounts are linked), less one when this station holds its own logged-in mark
// (AppData:TAppUser with lOpen). True when any other remains.
bool OtherUsersLoggedIn();

// The box shown while others are logged in: "Existen conexiones de usuario al Sistema," /
// "no puede continuar con el proceso en curso." / "Cierre la ventana y vuelva a intentar."
void ShowOtherUsersLoggedIn();

// A folder as settings write it ("Datos\", "C:\Fondo\Datos\") or a native one, as a native path
// ending in "/", resolved in any case.
std::string NativeFolder(std::string_view folder);

// The environment of AppData:oDataSource's data source, or the default one; and whether that data
// source opens production indexes with their tables (lAutoOpen; true without one).
os::Env* DataSourceEnv();
bool DataSourceAutoOpen();

// Switches the automatic opening of production indexes off on AppData:oDataSource for its
// lifetime, and back to what it was on every path out.
class AutoOpenOff {
 public:
  AutoOpenOff();
  ~AutoOpenOff();
  AutoOpenOff(const AutoOpenOff&) = delete;
  AutoOpenOff& operator=(const AutoOpenOff&) = delete;

 private:
  std::shared_ptr<xbase::Object> source_;  // the data source, a TDataSource
  bool was_ = true;
};

// Registers VNETDBF, _NETUSE and APLIFILTRO by name: APLIFILTRO in the safe
// registry too (it only joins texts), the others in the full registry only.
void RegisterNetworkFunctions();

}  // namespace admin
