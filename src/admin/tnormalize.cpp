/*
 * Implements the normalising and reindexing windows on top of TFormMaintenance. Each window sets
 * its caption, banner and action text through SetTexts, then calls the base FormInitialize. It
 * also names the right that gates it. The base calls DoAction once for each selected table.
 * Normalising reads the data folder's dictionary, builds hooks for logging, event pumping,
 * reindexing and an optional question, then passes the table to admin::NormalizeTable. Reindexing
 * runs Reindex inside a guarded step, so a raised error becomes a message, a debug line and a
 * false answer.
 */
#include "admin/tnormalize.h"

#include "admin/form_parts.h"
#include "admin/install_tables.h"
#include "admin/normalize_table.h"
#include "admin/table_dictionary.h"
#include "admin/table_work_gate.h"
#include "admin/vnetwork.h"
#include "helpers/vappdata.h"
#include "helpers/verrormanager.h"
#include "helpers/vindex.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/forms/x_banner.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "screen/controls/tglassbtn.h"
#include "screen/dialogs/vmessage.h"

namespace {

using xbase::Value;

// Both windows share the same action caption; only the window caption and the banner differ.
void SetTexts(TFormMaintenance& window, const QString& caption, const QString& banner) {
  window.SetCaption(caption);
  window.oBanner1->SetText(banner);
  window.obtnReindex->SetText(QStringLiteral("&Proceder"));
}

}  // namespace

TNormalize::TNormalize() : TFormMaintenance(Class()) {}

std::shared_ptr<const xbase::ClassInfo> TNormalize::Class() {
  static const auto info = xbase::ClassBuilder<TNormalize>("TNORMALIZE", TFormMaintenance::Class()).Build();
  return info;
}

void TNormalize::FormInitialize() {
  SetTexts(*this, QStringLiteral("Normalizar Datos..."), QStringLiteral("Normalización de Datos..."));
  // The flag has to be set before LBFicherosCreate fills the list, so that Params is offered in
  // this window's list.
  set_with_params(true);
  LBFicherosCreate();
  if (!auto_normalize()) {
    // The warning is shown only interactively, so an unattended run never stops on a dialog.
    VMSGINFO(QStringLiteral("Este Proceso puede Eliminar Toda o Parte de su información Actual.\r\n"
                            "Haga un Respaldo antes de Proceder"),
             QStringLiteral("Normalización de Datos"));
  }
  TFormMaintenance::FormInitialize();
}

int TNormalize::TableRight() const { return admin::kRightNormalize; }

bool TNormalize::DoAction(vIndex& oDbFile) {
  os::Env* env = admin::DataSourceEnv();
  admin::Dictionary dictionary;
  // If the dictionary cannot be read, the answer is false and the entry stays selected.
  if (!admin::ReadDictionaryOrSay(*env, dictionary, QStringLiteral("Error en Archivo del Sistema"))) return false;
  const std::string table = admin::DeclarationText(oDbFile, "cDBF");
  const admin::DictionaryTable* section = dictionary.Find(table);
  // A table with no section in the dictionary counts as done and is deselected.
  bool done = true;
  if (section != nullptr) {
    // The guard is held for the rest of this block, so NormalizeTable runs under it.
    admin::AutoOpenOff auto_open_off;
    const Value dir = AppData().HasMember("DIR_Datos") ? AppData().Get("DIR_Datos") : Value();
    const std::string folder = admin::NativeFolder(dir.is_text() ? dir.text() : "");
    auto source = std::make_shared<TCdxDataSource>(folder, env);
    admin::NormalizeHooks hooks;
    hooks.log = [this](std::string_view text) { Log(text); };
    hooks.process_events = admin::ProcessPendingEvents;
    // Reindexes through the source opened on the data folder, not the shared AppData source.
    hooks.reindex = [&] { Reindex(oDbFile, source); };
    const Value tags = oDbFile.Get("aTagsName");
    // A missing or non-array aTagsName leaves the tag list empty; non-text entries are skipped.
    if (tags.is_array()) {
      for (const Value& tag : tags.array()) {
        if (tag.is_text()) hooks.tags.push_back(tag.text());
      }
    }
    // Unattended, no confirm_swap hook is set, so nothing can ask the user a question.
    if (!auto_normalize()) {
      hooks.confirm_swap = [](const std::string& question) { return VMSGYESNO(kit::FromCp1252(question), QString(), kMsgDefaultNo);
      };
    }
    // Only kDone counts as done; any other result keeps the entry selected.
    done = admin::NormalizeTable(*section, admin::UserFields(table), folder, env, {}, admin::DeclarationText(oDbFile, "cDescrip"),
                                 hooks) == admin::NormalizeResult::kDone;
  }
  // Written even when the table had no dictionary section.
  Log("Listo.\r\n");
  return done;
}

TFrmReindex::TFrmReindex() : TFormMaintenance(Class()) {}

std::shared_ptr<const xbase::ClassInfo> TFrmReindex::Class() {
  static const auto info = xbase::ClassBuilder<TFrmReindex>("TFRMREINDEX", TFormMaintenance::Class()).Build();
  return info;
}

int TFrmReindex::TableRight() const { return admin::kRightReindex; }

void TFrmReindex::FormInitialize() {
  SetTexts(*this, QStringLiteral("Reindexar Datos..."), QStringLiteral("Organización de Datos..."));
  TFormMaintenance::FormInitialize();
}

bool TFrmReindex::DoAction(vIndex& oDbFile) {
  Log("Creando Indice.... " + admin::DeclarationText(oDbFile, "cDescrip") + ".\r\n");
  bool done = true;
  // A raised error goes to the second lambda instead of escaping. That lambda answers false, so
  // the entry stays selected.
  xbase::GuardedStep([&] { Reindex(oDbFile); },
                     [&](const xbase::ErrorRef& error) {
                       done = false;
                       // The full error text goes only to the debug output; the user sees just the
                       // description.
                       os::DebugOutput("TFrmReindex: " + ERRORCATCH(Value::FromObject(error)));
                       VMSGINFO(kit::FromCp1252("Se Registr\xF3 un Error: \r\n" + error->description +
                                                "\r\nReportelo a su Administrador de Sistema.\r\nProceso Abortado."));
                       Log(error->description + "\r\n");
                     });
  return done;
}
