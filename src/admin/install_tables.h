#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "admin/table_dictionary.h"
#include "platform/os/env.h"
#include "platform/xbase/value.h"

// The installation of the tables of the dictionary into a folder (mode 1 on the DBF back end),
// without a window: the installation window and the tests drive it.
//
// Each table is built whole (structure, seed rows) under the name "~<table>.tmp" beside it and
// put in place by dbf::ReplaceTable, so a crash at any point leaves the old table or the new
// one; the leftovers of an interrupted run are removed when the next one starts. A table that
// exists is replaced only when the caller allows it and nobody holds it (this station's windows
// included): it is opened exclusively first, and the swap refuses again. Index files are then
// rebuilt from the declarations through a data source on the installed folder, for the tables
// installed by this run only, so that kept tables stay as they were, byte for byte.

namespace admin {

struct InstallHooks {
  // Appends text (code page 1252) to the run's log.
  std::function<void(std::string_view text)> log;
  // The one question before replacing: the names of the tables that exist. Unset: nothing is
  // replaced (the unattended installation).
  std::function<bool(const std::vector<std::string>& existing)> confirm_replace;
  // Runs between the steps, so that the window repaints.
  std::function<void()> process_events;
};

struct InstallOutcome {
  std::vector<std::string> installed;
  std::vector<std::string> kept;
  std::vector<std::pair<std::string, std::string>> failed;  // table, reason in the user's words
  bool complete() const { return failed.empty(); }
};

// Installs every table of `dictionary` into `folder` (a native path) through `env`, then
// rebuilds the index files of the installed tables from `declarations` (the product's index
// list, vIndex objects; the declaration of Params is passed over). Writes the log texts:
// "\r\nCreando: " + name + "." and "ok." per table, "\r\nAnexando Información...." before seed
// rows, "\r\nSe conserva: " + name + "." for a kept table, "\r\nCreando Indices.... " once and
// then with each declaration's description + ".".
InstallOutcome InstallTables(const Dictionary& dictionary, const std::string& folder, const xbase::Value& declarations,
                             os::Env* env, const InstallHooks& hooks);

// The closing text of a run that failed somewhere: "La Instalación no se completó. Tablas sin
// instalar:" and one line "name: reason" per failed table (code page 1252).
std::string IncompleteInstallText(const InstallOutcome& outcome);

// The product's index list, CARGAINDICES(lParams) called by name: an array of vIndex objects,
// empty when it is not linked or fails (the failure goes to the debug output).
xbase::Value ProductDeclarations(bool with_params);
// A text member of a declaration ("cDBF", "cDescrip"); "" when it is no text.
std::string DeclarationText(const xbase::Object& declaration, std::string_view member);

// Rebuilds the index files of a folder (a native path) from `declarations` (vIndex objects) through
// a data source on it: every declaration but Params's whose table `wanted` accepts (every one when
// unset). Logs "\r\nCreando Indices.... " once, then "\r\n" + `each` + the declaration's
// description + "." before each rebuild; a rebuild that fails goes to `failed` (table, reason) and
// the next goes on.
struct IndexRebuild {
  std::string each = "Creando Indices.... ";
  std::function<bool(const std::string& table)> wanted;
  std::function<void(const std::string& table, const std::string& reason)> failed;
};
void RebuildIndexes(const xbase::Value& declarations, const std::string& folder, os::Env* env,
                    const IndexRebuild& rebuild, const InstallHooks& hooks);

// The path of a table of `folder` by its name in any case (".dbf" added).
std::string TablePathIn(os::Env& env, const std::string& folder, std::string_view table);

}  // namespace admin
