/*
 * Two entry points of the installation window for a SQL back end. Each reads the table dictionary,
 * rejects names the server cannot take, and fetches the connected SQL data source from AppData.
 * Installing then calls admin::InstallSqlTables and importing calls admin::ImportSqlTables, both
 * with hooks that write to the window's log and pump pending events. Each ends with an information
 * box built from the returned outcome.
 */
#include "admin/vinstallsql.h"

#include <memory>
#include <string>

#include "admin/form_parts.h"
#include "admin/install_sql.h"
#include "admin/table_dictionary.h"
#include "admin/vdbfinstall.h"
#include "admin/vnetwork.h"
#include "helpers/vappdata.h"
#include "platform/kit/app/qt_text.h"
#include "screen/controls/tcheckbox.h"
#include "screen/data/tsqldatasource.h"
#include "screen/dialogs/vmessage.h"

namespace {

// Whether the server can take every table and field name of the dictionary; the first it cannot
// is named to the user.
bool SqlNamesAcceptedOrSay(const admin::Dictionary& dictionary) {
  // BadSqlName answers the first rejected name, or empty text when every name is accepted.
  const std::string bad = admin::BadSqlName(dictionary);
  if (bad.empty()) return true;
  VMSGSTOP(kit::FromCp1252("El diccionario de tablas tiene un nombre que el servidor SQL no admite: " + bad),
           QStringLiteral("Error de Sistema"));
  return false;
}

using xbase::Value;

constexpr std::string_view kNoConnection = "No hay conexi\xF3n con el servidor SQL.";

// AppData:oDataSource when it is a connected SQL data source; else says so and answers null.
std::shared_ptr<TSqlDataSource> ConnectedSqlSource() {
  const Value value = OptionalSetting("oDataSource");
  // The result is null when the setting is missing, is not an object, or is some other kind of
  // data source.
  auto source = value.is_object() ? std::dynamic_pointer_cast<TSqlDataSource>(value.object_ref()) : nullptr;
  if (!source || !source->sql().IsOpen()) {
    VMSGSTOP(kit::FromCp1252(kNoConnection));
    return nullptr;
  }
  return source;
}

// The log hook holds the window by reference, so the hooks are only usable while the window
// exists; here they last for one install or import call.
admin::SqlRunHooks LogHooks(VDBFInstall& oWindow) {
  admin::SqlRunHooks hooks;
  hooks.log = [&oWindow](std::string_view text) { oWindow.Log(text); };
  hooks.process_events = admin::ProcessPendingEvents;
  return hooks;
}

}  // namespace

void _INSTALARSQL(VDBFInstall& oWindow) {
  os::Env* env = admin::DataSourceEnv();
  admin::Dictionary dictionary;
  // ReadDictionaryOrSay shows its message itself when the dictionary is missing or unreadable.
  if (!admin::ReadDictionaryOrSay(*env, dictionary, QStringLiteral("Archivo de Normalización o Instalación no Existe"),
                                  QStringLiteral("Error de Sistema"))) {
    return;
  }
  if (!SqlNamesAcceptedOrSay(dictionary)) return;
  const std::shared_ptr<TSqlDataSource> source = ConnectedSqlSource();
  if (!source) return;
  admin::SqlRunOutcome outcome;
  {
    // The busy cursor lives only in this block, so it is restored before the closing message box
    // appears.
    admin::BusyCursor busy;
    // Existing tables are dropped only when the oZap checkbox exists and is ticked.
    const bool drop = oWindow.oZap && oWindow.oZap->checked();
    outcome = admin::InstallSqlTables(dictionary, source->sql(), drop, LogHooks(oWindow));
  }
  // RefusedSuffix adds the count of statements the server refused.
  VMSGINFO(kit::FromCp1252("Instalaci\xF3n Finalizada" + admin::RefusedSuffix(outcome.refused)));
}

void _IMPORTSQL(VDBFInstall& oWindow) {
  os::Env* env = admin::DataSourceEnv();
  admin::Dictionary dictionary;
  // The outcome stays default-constructed when the dictionary cannot be read. The end is still
  // logged and reported from that untouched outcome.
  admin::SqlRunOutcome outcome;
  if (admin::ReadDictionaryOrSay(*env, dictionary,
                                 QStringLiteral("Error de Sistema\r\nArchivo de Estructuras no Existe."))) {
    if (!SqlNamesAcceptedOrSay(dictionary)) return;
    const std::shared_ptr<TSqlDataSource> source = ConnectedSqlSource();
    if (!source) return;
    oWindow.Log("\r\nPreparando Informaci\xF3n... ");
    // The window's folder is converted to Cp1252 and then to a native path for reading the DBF
    // files.
    const std::string folder = admin::NativeFolder(kit::ToCp1252(oWindow.Folder()));
    admin::BusyCursor busy;
    outcome = admin::ImportSqlTables(dictionary, folder, source->sql(), env, LogHooks(oWindow));
  }
  oWindow.Log("\r\n Proceso finalizado. ");
  // A rolled-back import is reported before "already imported", and both come before the success
  // message with its refused count.
  if (outcome.undone) {
    VMSGINFO(kit::FromCp1252("Importaci\xF3n de Datos no Realizada.\r\nEl servidor la deshizo: no se guard\xF3 "
                             "ning\xFAn registro. Ejec\xFAtela de nuevo."));
    return;
  }
  if (outcome.already_imported) {
    VMSGINFO(kit::FromCp1252("Importaci\xF3n de Datos no Realizada.\r\nLos datos de esta carpeta ya se hab\xED" "an "
                             "importado: no se guard\xF3 ning\xFAn registro."));
    return;
  }
  VMSGINFO(kit::FromCp1252("Importaci\xF3n de Datos Finalizada." + admin::RefusedSuffix(outcome.refused)));
}
