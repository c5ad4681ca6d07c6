// Mode 2 of the installation window: the normalisation of every table of a folder.

#include <memory>

#include "admin/form_parts.h"
#include "admin/install_tables.h"
#include "admin/normalize_table.h"
#include "admin/table_dictionary.h"
#include "admin/vdbfinstall.h"
#include "admin/vnetwork.h"
#include "helpers/vindex.h"
#include "platform/kit/app/qt_text.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/call_by_name.h"
#include "platform/xbase/error.h"
#include "platform/xbase/names.h"
#include "platform/xbase/registry.h"
#include "screen/controls/tcheckbox.h"
#include "screen/data/mkreindex.h"
#include "screen/data/tdatasource.h"
#include "screen/dialogs/vmessage.h"

using xbase::Value;

// Reads the dictionary, normalises each of its tables in the folder typed in the window, then
// rebuilds the indexes there; when the dictionary is missing or damaged the box has already been
// shown and nothing else runs.
void _DBUPDATE(VDBFInstall& oWindow) {
  os::Env* env = admin::DataSourceEnv();
  admin::Dictionary dictionary;
  if (!admin::ReadDictionaryOrSay(*env, dictionary, QStringLiteral("Error de Sistema"))) return;
  // A missing checkbox counts as unchecked. The one flag drives both the code-page conversion of
  // the normalisation and the two events raised after the rebuild.
  const bool dos = oWindow.oCheckbox1 && oWindow.oCheckbox1->checked();
  const std::string folder = admin::NativeFolder(kit::ToCp1252(oWindow.Folder()));
  {
    // The enclosing block bounds this guard's lifetime: the normalisation and the rebuild run
    // while it exists, and the events and the final box run after it is destroyed.
    admin::AutoOpenOff auto_open_off;
    admin::NormalizeHooks hooks;
    hooks.log = [&](std::string_view text) { oWindow.Log(text); };
    hooks.process_events = admin::ProcessPendingEvents;
    // The swap question defaults to No, so dismissing the box declines the swap.
    hooks.confirm_swap = [](const std::string& question) { return VMSGYESNO(kit::FromCp1252(question), QString(), kMsgDefaultNo); };
    admin::NormalizeOptions options;
    options.zero_fill = false;
    options.oem_to_ansi = dos;
    options.log = admin::NormalizeLog::kInstallation;
    for (const admin::DictionaryTable& table : dictionary.tables) {
      // Pumps events before each table so the log keeps repainting during a long run.
      admin::ProcessPendingEvents();
      (void)admin::NormalizeTable(table, admin::UserFields(table.name), folder, env, options, table.name, hooks);
    }

    // Every index of the folder is rebuilt, through a data source on that folder.
    admin::IndexRebuild rebuild;
    rebuild.each = "Creando Indice.... ";
    // A failed index is only sent to debug output; the run goes on, and the final box still
    // reports completion.
    rebuild.failed = [](const std::string&, const std::string& reason) { os::DebugOutput("_DBUPDATE: " + reason); };
    admin::InstallHooks install_hooks;
    install_hooks.log = hooks.log;
    install_hooks.process_events = hooks.process_events;
    // `rebuild.wanted` is left unset here, and it is the only place the index rebuild is driven
    // from.
    admin::RebuildIndexes(admin::ProductDeclarations(false), folder, env, rebuild, install_hooks);
  }
  if (dos) {
    oWindow.Log("\r\nAplicando Movimientos en CxC... ");
    oWindow.Log("\r\n");
    oWindow.RaiseEvent("OnNormalize");
    oWindow.Log("\r\n Aplicando Utilidades u Comisiones a Facturas... ");
    oWindow.RaiseEvent("OnProcess");
  }
  VMSGINFO(QStringLiteral("Normalización de Datos Finalizada."));
}
