// Mode 3 of the installation window: the import of the tables of another folder.

#include <map>
#include <string>
#include <vector>

#include "admin/form_parts.h"
#include "admin/import_table.h"
#include "admin/install_tables.h"
#include "admin/table_dictionary.h"
#include "admin/vdbfinstall.h"
#include "admin/vnetwork.h"
#include "helpers/vappdata.h"
#include "platform/kit/app/qt_text.h"
#include "platform/xbase/names.h"
#include "screen/controls/tcheckbox.h"
#include "screen/dialogs/vmessage.h"

using xbase::Value;

// The steps are the dictionary read, then the folder checks, then each dictionary table imported
// with the rename blocks run between tables, then the DOS fix-ups, then an index rebuild of the
// imported tables only, and finally one box listing any failures.
void _IMPORT(VDBFInstall& oWindow) {
  os::Env* env = admin::DataSourceEnv();
  admin::Dictionary dictionary;
  if (!admin::ReadDictionaryOrSay(*env, dictionary,
                                  QStringLiteral("Error de Sistema\r\nArchivo de Estructuras no Existe."))) {
    return;
  }
  // A DIR_Datos that is missing or not text gives NativeFolder("") as the target.
  const Value dir = AppData().HasMember("DIR_Datos") ? AppData().Get("DIR_Datos") : Value();
  const std::string target = admin::NativeFolder(dir.is_text() ? dir.text() : "");
  const std::string written = kit::ToCp1252(oWindow.Folder());
  const std::string source = admin::NativeFolder(written);
  // The same-folder test comes before the existence test, so importing a folder onto itself is
  // refused even when the folder exists.
  if (admin::SameFolder(source, target)) {
    VMSGINFO(QStringLiteral("No se puede Importar desde éste Orígen"));
    return;
  }
  // An empty typed folder is refused, whatever NativeFolder("") resolves to.
  if (written.empty() || !env->FolderExists(source)) {
    VMSGINFO(kit::FromCp1252("El Directorio de Or\xEDgen no Existe:\r\n" + written));
    return;
  }
  const bool dos = oWindow.oCheckbox1 && oWindow.oCheckbox1->checked();
  admin::ImportOptions options;
  options.replace = oWindow.oZap && oWindow.oZap->checked();
  options.oem_to_ansi = dos;
  admin::ImportHooks hooks;
  hooks.log = [&](std::string_view text) { oWindow.Log(text); };
  hooks.process_events = admin::ProcessPendingEvents;

  std::map<std::string, uint32_t> imported;  // upper-case name -> first imported record
  std::vector<std::pair<std::string, std::string>> failed;
  {
    admin::AutoOpenOff auto_open_off;
    oWindow.Log("\r\nPreparando Informaci\xF3n... ");
    admin::BusyCursor busy;
    // Rename blocks are consumed in list order, and the scan stops at the first block whose
    // before_table is still ahead. A block therefore runs once, just before the first table whose
    // index reaches its before_table. For example, blocks at 0 and 3 run before tables 0 and 3.
    // This depends on the list being ordered by before_table.
    size_t next_rename = 0;
    auto renames_before = [&](size_t table) {
      for (; next_rename < dictionary.renames.size() && dictionary.renames[next_rename].before_table <= table;
           ++next_rename) {
        // Without the DOS option the blocks are still consumed but never run.
        if (dos) admin::RunRename(dictionary.renames[next_rename], source, env, hooks);
      }
    };
    for (size_t i = 0; i < dictionary.tables.size(); ++i) {
      renames_before(i);
      admin::ProcessPendingEvents();
      const std::string& name = dictionary.tables[i].name;
      const admin::ImportOutcome outcome = admin::ImportTable(name, source, target, env, options, hooks);
      if (outcome.result == admin::ImportOutcome::Result::kImported) {
        imported[xbase::UpperName(name)] = outcome.first_imported;
      } else if (outcome.result == admin::ImportOutcome::Result::kFailed) {
        failed.emplace_back(name, outcome.reason);
      }
    }
    // Blocks whose before_table is at or past the table count run after the last table.
    renames_before(dictionary.tables.size());

    if (dos) {
      auto first = [&](const char* table) {
        const auto found = imported.find(table);
        // Zero marks a table that was not imported; an imported table's first_imported is always
        // at least 1.
        return found == imported.end() ? 0u : found->second;
      };
      oWindow.Log("\r\n Aplicando Movimientos en Cuentas por Cobrar... ");
      oWindow.Log("\r\n");
      // Each fix-up runs only when its table was imported, and then only over the records from the
      // first imported one onwards.
      if (first("CUENXCOB") > 0) admin::ApplyReceivableMovements(target, env, first("CUENXCOB"));
      oWindow.Log("\r\n Actualizando Compras... ");
      oWindow.Log("\r\n");
      if (first("COMPRAS") > 0) admin::UpdatePurchases(target, env, first("COMPRAS"));
      oWindow.Log("\r\n Aplicando Utilidades y Comisiones a Facturas... ");
      oWindow.RaiseEvent("OnProcess");
    }

    // The swaps dropped the indexes of the imported tables.
    admin::IndexRebuild rebuild;
    rebuild.each = "Creando Indice.... ";
    // Names are matched upper-cased, as the keys of `imported` were stored.
    rebuild.wanted = [&](const std::string& table) { return imported.count(xbase::UpperName(table)) > 0; };
    // Index failures join the import failures in the closing box.
    rebuild.failed = [&](const std::string& table, const std::string& reason) { failed.emplace_back(table, reason); };
    admin::InstallHooks install_hooks;
    install_hooks.log = hooks.log;
    install_hooks.process_events = hooks.process_events;
    if (!imported.empty()) admin::RebuildIndexes(admin::ProductDeclarations(false), target, env, rebuild, install_hooks);
  }
  oWindow.Log("\r\n Proceso finalizado. ");
  // Tables skipped as kNoTarget or kNoSource do not count as failures.
  if (failed.empty()) {
    VMSGINFO(QStringLiteral("Importación de Datos Finalizada."));
    return;
  }
  std::string text = "La Importaci\xF3n no se complet\xF3:";
  for (const auto& [table, reason] : failed) text += "\r\n" + table + ": " + reason;
  VMSGSTOP(kit::FromCp1252(text));
}
