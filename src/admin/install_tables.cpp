/*
 * Installs the dictionary's tables into a folder and then rebuilds their indexes. Leftovers of an
 * earlier run are cleared first, and the replace question is asked once. Each table is then built
 * whole under "~<table>.tmp" with its seed rows and swapped into place by dbf::ReplaceTable.
 * Indexes are rebuilt only for the tables this run installed. Every failure, whether a held table,
 * a build or swap error, or an index rebuild, lands in the outcome's failed list with a reason, so
 * complete() is false.
 */
#include "admin/install_tables.h"

#include <memory>

#include "admin/vnetwork.h"
#include "helpers/vindex.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_swap.h"
#include "platform/os/debug_output.h"
#include "platform/os/path.h"
#include "platform/xbase/call_by_name.h"
#include "platform/xbase/error.h"
#include "platform/xbase/names.h"
#include "platform/xbase/registry.h"
#include "screen/data/mkreindex.h"
#include "screen/data/tdatasource.h"

namespace admin {
namespace {

using xbase::Value;

void RemoveIfThere(os::Env& env, const std::string& path) {
  if (env.FileExists(path)) (void)env.RemoveFile(path);
}

// The files an interrupted run may have left beside a table: its build and the engine's own
// beside files of the swap.
void RemoveLeftovers(os::Env& env, const std::string& folder, const std::string& table) {
  // This is the same build path InstallTables uses, so the files of an interrupted build are found
  // by name.
  const std::string build = os::ResolvePath(env, folder, "~" + table + ".tmp");
  const std::string final_path = TablePathIn(env, folder, table);
  // Covers the build's table, memo and index files and the ".tmp" swap files beside the build, the
  // final table and its memo. Files that cannot be removed are passed over.
  for (const std::string& path :
       {build, dbf::Table::MemoPathFor(build), dbf::Table::IndexPathFor(build), build + ".tmp",
        final_path + ".tmp", dbf::Table::MemoPathFor(final_path) + ".tmp"}) {
    RemoveIfThere(env, path);
  }
}

// Builds the table whole at `build_path`: structure and seed rows, flushed.
dbf::Status BuildTable(os::Env* env, const DictionaryTable& table, const std::string& build_path,
                       const InstallHooks& hooks) {
  dbf::CreateOptions create;
  // Overwrites a build whose removal failed instead of refusing.
  create.replace_existing = true;
  if (dbf::Status status = dbf::Table::Create(env, build_path, table.Specs(), create); !status.ok()) return status;
  hooks.log("ok.");
  // A table with no seed rows is complete once created, with no open or flush.
  if (table.rows.empty()) return dbf::Status::Ok();
  hooks.log("\r\nAnexando Informaci\xF3n....");
  std::unique_ptr<dbf::Table> built;
  if (dbf::Status status = dbf::Table::Open(env, build_path, {dbf::OpenMode::kExclusive, false}, built); !status.ok()) {
    return status;
  }
  for (const std::string& row : table.rows) {
    if (hooks.process_events) hooks.process_events();
    uint32_t number = 0;
    // The first failing append stops the build; the caller then removes the partial build.
    if (dbf::Status status = built->AppendRecord(SeedRecord(built->header(), row), number); !status.ok()) return status;
  }
  // The flush comes before the swap, so the table put in place holds every seed row.
  return built->Flush();
}

}  // namespace

Value ProductDeclarations(bool with_params) {
  Value declarations = Value::NewArray();
  // An error raised by the call only reaches the debug output, and declarations stays an empty
  // array.
  xbase::GuardedStep(
      [&] {
        if (!xbase::IsLinked("CARGAINDICES")) return;
        Value args[] = {Value::Logical(with_params)};
        const Value answer = xbase::CallFunction("CARGAINDICES", args);
        // A non-array answer is ignored, leaving the empty array.
        if (answer.is_array()) declarations = answer;
      },
      [](const xbase::ErrorRef& error) { os::DebugOutput("CARGAINDICES: " + error->description); });
  return declarations;
}

std::string DeclarationText(const xbase::Object& declaration, std::string_view member) {
  if (!declaration.HasMember(member)) return "";
  const Value value = declaration.Get(member);
  return value.is_text() ? value.text() : "";
}

std::string TablePathIn(os::Env& env, const std::string& folder, std::string_view table) {
  return os::ResolvePath(env, folder, std::string(table) + ".dbf");
}

InstallOutcome InstallTables(const Dictionary& dictionary, const std::string& folder, const Value& declarations,
                             os::Env* env, const InstallHooks& hooks) {
  InstallOutcome outcome;
  // Runs for every table before any existence check or build, so no stale build or swap file meets
  // this run.
  for (const DictionaryTable& table : dictionary.tables) RemoveLeftovers(*env, folder, table.name);

  std::vector<std::string> existing;
  for (const DictionaryTable& table : dictionary.tables) {
    if (env->FileExists(TablePathIn(*env, folder, table.name))) existing.push_back(table.name);
  }
  // Asks only when some table exists. With the hook unset, replace is false and every existing
  // table is kept.
  const bool replace = !existing.empty() && hooks.confirm_replace && hooks.confirm_replace(existing);

  for (const DictionaryTable& table : dictionary.tables) {
    if (hooks.process_events) hooks.process_events();
    const std::string final_path = TablePathIn(*env, folder, table.name);
    // Checked again per table rather than taken from `existing`.
    const bool exists = env->FileExists(final_path);
    if (exists && !replace) {
      hooks.log("\r\nSe conserva: " + table.name + ".");
      outcome.kept.push_back(table.name);
      continue;
    }
    hooks.log("\r\nCreando: " + table.name + ".");
    if (exists) {
      // Nobody may hold a table that is replaced, this station's windows included.
      const bool free = VNETDBF(folder, table.name, false, 2, "~INSTALAR", false, true, false, {}, env);
      CloseNetTable("~INSTALAR");
      if (!free) {
        outcome.failed.emplace_back(table.name, "en uso por otro usuario");
        continue;
      }
    }
    const std::string build_path = os::ResolvePath(*env, folder, "~" + table.name + ".tmp");
    dbf::Status status = BuildTable(env, table, build_path, hooks);
    // The swap runs only after a whole build. On either failure the leftovers go and the old table
    // stays as it was.
    if (status.ok()) status = dbf::ReplaceTable(env, final_path, build_path);
    if (!status.ok()) {
      RemoveLeftovers(*env, folder, table.name);
      outcome.failed.emplace_back(table.name, TableStatusReason(status));
      continue;
    }
    outcome.installed.push_back(table.name);
  }

  IndexRebuild rebuild;
  // Names are compared by UpperName, so a declaration naming "clientes" matches an installed
  // "CLIENTES". Kept and failed tables get no rebuild.
  rebuild.wanted = [&](const std::string& name) {
    for (const std::string& done : outcome.installed) {
      if (xbase::UpperName(done) == xbase::UpperName(name)) return true;
    }
    return false;
  };
  // Index failures join the table failures, so a table can be both installed and failed.
  rebuild.failed = [&](const std::string& name, const std::string& reason) { outcome.failed.emplace_back(name, reason); };
  RebuildIndexes(declarations, folder, env, rebuild, hooks);
  return outcome;
}

void RebuildIndexes(const Value& declarations, const std::string& folder, os::Env* env, const IndexRebuild& rebuild,
                    const InstallHooks& hooks) {
  hooks.log("\r\nCreando Indices.... ");
  auto source = std::make_shared<TCdxDataSource>(folder, env);
  source->kit_source().nTimeOut = 0;
  const size_t count = declarations.is_array() ? declarations.array().size() : 0;
  for (size_t i = 0; i < count; ++i) {
    const Value& entry = declarations.array()[i];
    // Entries that are not vIndex objects are skipped silently.
    auto* declaration = entry.is_object() ? dynamic_cast<vIndex*>(&entry.object()) : nullptr;
    if (declaration == nullptr) continue;
    const std::string name = DeclarationText(*declaration, "cDBF");
    // Params is always skipped; an unset `wanted` accepts every table.
    if (xbase::UpperName(name) == "PARAMS" || (rebuild.wanted && !rebuild.wanted(name))) continue;
    if (hooks.process_events) hooks.process_events();
    hooks.log("\r\n" + rebuild.each + DeclarationText(*declaration, "cDescrip") + ".");
    // A failed rebuild is reported and the loop goes on with the next declaration.
    xbase::GuardedStep([&] { MKREINDEX(*declaration, source); },
                       [&](const xbase::ErrorRef& error) {
                         if (rebuild.failed) rebuild.failed(name, error->description);
                       });
  }
}

std::string IncompleteInstallText(const InstallOutcome& outcome) {
  std::string text = "La Instalaci\xF3n no se complet\xF3. Tablas sin instalar:";
  // Lines follow the order of failures: install failures first, then index failures.
  for (const auto& [table, reason] : outcome.failed) text += "\r\n" + table + ": " + reason;
  return text;
}

}  // namespace admin
