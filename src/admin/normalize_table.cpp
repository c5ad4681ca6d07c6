/*
 * Brings one DBF table to the structure of a dictionary section plus user fields. NormalizeTable
 * creates a missing table, then holds it exclusively under a fixed alias that a guard closes on
 * every return. It compares structures with StructureChanged. When they differ, it builds a copy
 * through TableRebuild, appends the old records, asks the user or checks for losses, swaps the
 * copy in and reindexes. An unchanged table is reindexed only when IndexSound finds its production
 * index unopenable or missing a tag. Progress and failures go to hooks.log, shaped by
 * NormalizeLog.
 */
#include "admin/normalize_table.h"

#include <cctype>
#include <memory>

#include "admin/install_tables.h"
#include "admin/table_rebuild.h"
#include "admin/vnetwork.h"
#include "helpers/vappdata.h"
#include "platform/dbf/cdx_index.h"
#include "platform/dbf/indexed_table.h"
#include "platform/dbf/table.h"
#include "platform/os/path.h"
#include "platform/xbase/error.h"
#include "platform/xbase/names.h"
#include "screen/data/tdatasource.h"

namespace admin {
namespace {

using xbase::Value;

// The alias the table is held under. The guard and rebuild_index both close the table by this
// name.
constexpr std::string_view kHeldAlias = "~NORMALIZAR";

uint32_t StoredWidth(dbf::FieldType type, uint32_t length) {
  switch (type) {
    // Date, logical and memo fields count their fixed stored width whatever length they declare.
    case dbf::FieldType::kDate: return 8;
    case dbf::FieldType::kLogical: return 1;
    case dbf::FieldType::kMemo: return 10;
    default: return length;
  }
}

bool IndexSound(os::Env* env, const std::string& table_path, const std::vector<std::string>& tags) {
  const std::string index_path = dbf::IndexedTable::FindProductionIndex(env, table_path);
  // With no production index, the index is sound only when no tags are required.
  if (index_path.empty()) return tags.empty();
  std::unique_ptr<dbf::CdxIndex> index;
  if (!dbf::CdxIndex::Open(env, index_path, {}, {true, false, false}, index).ok()) return false;
  for (const std::string& tag : tags) {
    // One required tag missing makes the index unsound: tags {A, B} against an index holding only
    // A give false.
    if (index->FindTag(tag) == nullptr) return false;
  }
  return true;
}

}  // namespace

std::vector<dbf::FieldSpec> UserFields(std::string_view table) {
  std::vector<dbf::FieldSpec> fields;
  VAppData& settings = AppData();
  // A missing or non-array aUserStru gives no user fields.
  if (!settings.HasMember("aUserStru")) return fields;
  const Value entries = settings.Get("aUserStru");
  if (!entries.is_array()) return fields;
  for (const Value& entry : entries.array()) {
    // Malformed entries and entries for other tables are skipped. Every matching entry contributes
    // its fields.
    if (!entry.is_array() || entry.array().size() < 2 || !entry.array()[0].is_text() ||
        xbase::UpperName(entry.array()[0].text()) != xbase::UpperName(table) || !entry.array()[1].is_array()) {
      continue;
    }
    for (const Value& spec : entry.array()[1].array()) {
      if (!spec.is_array() || spec.array().size() < 3) continue;
      const xbase::Array& parts = spec.array();
      // A spec needs a text name, a non-empty text type and a numeric width; decimals are optional
      // and default to 0.
      if (!parts[0].is_text() || !parts[1].is_text() || parts[1].text().empty() || !parts[2].is_number()) continue;
      dbf::FieldSpec field;
      field.name = parts[0].text();
      // The type is the first letter uppercased, so "numeric" gives 'N'.
      field.type = static_cast<dbf::FieldType>(std::toupper(static_cast<unsigned char>(parts[1].text()[0])));
      field.length = static_cast<uint32_t>(parts[2].number());
      field.decimals = parts.size() > 3 && parts[3].is_number() ? static_cast<uint32_t>(parts[3].number()) : 0;
      fields.push_back(field);
    }
  }
  return fields;
}

bool StructureChanged(const std::vector<dbf::Field>& current, const std::vector<dbf::FieldSpec>& wanted) {
  // Only the field count and the width sums are compared; names and order are not. For example,
  // current C10 and N8.2 sum 20, while wanted C10 and N10.2 sum 22, so the structure has changed.
  if (current.size() != wanted.size()) return true;
  uint64_t current_sum = 0, wanted_sum = 0;
  for (const dbf::Field& field : current) current_sum += StoredWidth(field.type, field.length) + field.decimals;
  for (const dbf::FieldSpec& field : wanted) {
    const bool stored = field.type == dbf::FieldType::kDate || field.type == dbf::FieldType::kLogical ||
                        field.type == dbf::FieldType::kMemo;
    // Decimals of wanted date, logical and memo fields are ignored, while current fields always
    // add their decimals.
    wanted_sum += StoredWidth(field.type, field.length) + (stored ? 0 : field.decimals);
  }
  return current_sum != wanted_sum;
}

NormalizeResult NormalizeTable(const DictionaryTable& section, const std::vector<dbf::FieldSpec>& user_fields,
                               const std::string& folder, os::Env* env, const NormalizeOptions& options,
                               std::string_view description, const NormalizeHooks& hooks) {
  const std::string& name = section.name;
  const bool window = options.log == NormalizeLog::kWindow;
  const bool zero_fill = options.zero_fill;
  // One line of the log, in the manner of the window that shows it.
  auto line = [&](const std::string& text) { hooks.log(window ? text + "\r\n" : "\r\n" + text); };
  hooks.log(window ? "Ananlizando " + name + ", \r\n" : "\r\nAnalizando: " + name + ".");
  std::vector<dbf::FieldSpec> wanted = section.Specs();
  // User fields follow the dictionary's fields, so they always come last.
  wanted.insert(wanted.end(), user_fields.begin(), user_fields.end());
  const std::string path = TablePathIn(*env, folder, name);
  if (!env->FileExists(path)) {
    line(window ? "Creando: " + name + "..." : "Creando...");
    // A created table has the full wanted structure, then goes through the same hold and
    // comparison as any other table.
    if (dbf::Status status = dbf::Table::Create(env, path, wanted); !status.ok()) {
      hooks.log(name + ": " + TableStatusReason(status) + "\r\n");
      return NormalizeResult::kKept;
    }
  }

  // Held exclusively from the first read to the swap.
  if (!VNETDBF(folder, name, false, 2, kHeldAlias, false, true, false, {}, env, /*auto_open=*/false)) {
    return NormalizeResult::kKept;
  }
  // The guard closes the held alias on every return, including after rebuild_index has already
  // closed it.
  struct ReleaseHeld {
    ~ReleaseHeld() { CloseNetTable(kHeldAlias); }
  } release_held;
  dbf::Table& old_table = NetTable(kHeldAlias)->table();

  auto rebuild_index = [&] {
    // The held table is closed first so that reindex can open it. In installation mode it is only
    // closed, leaving the indexes to the caller.
    CloseNetTable(kHeldAlias);
    if (!window) return;
    hooks.log("Creando Indice.... " + std::string(description) + ".\r\n");
    if (!hooks.reindex) return;
    // Reindex errors are logged, not returned, so the result stays kDone.
    xbase::GuardedStep([&] { hooks.reindex(); },
                       [&](const xbase::ErrorRef& error) { hooks.log(error->description + "\r\n"); });
  };

  if (!StructureChanged(old_table.fields(), wanted)) {
    line("Nada que Modificar.");
    // A missing or unreadable index (an interrupted swap, say) is rebuilt all the same.
    if (!IndexSound(env, path, hooks.tags)) rebuild_index();
    return NormalizeResult::kDone;
  }

  hooks.log(window ? "Modificando, \r\n" : "\r\nModificando... ");
  auto fail = [&](const dbf::Status& status) {
    hooks.log(name + ": " + TableStatusReason(status) + "\r\n");
    return NormalizeResult::kKept;
  };
  TableRebuild rebuild(env, folder);
  if (dbf::Status status = rebuild.Create(wanted, TableBytes(*env, old_table.path())); !status.ok()) return fail(status);
  hooks.log(window ? "Anexando Informaci\xF3n,\r\n" : "\r\nAnexando Informaci\xF3n....");
  CopyReport report;
  CopyOptions copy;
  copy.oem_to_ansi = options.oem_to_ansi;
  copy.report_dropped = true;
  copy.process_events = hooks.process_events;
  if (zero_fill) {
    // One key flag per dictionary field, in order; user fields appended after them get no flag.
    for (const DictionaryField& field : section.fields) copy.keys.push_back(field.is_key());
  }
  if (dbf::Status status = rebuild.Append(old_table, copy, report); !status.ok()) return fail(status);
  if (report.grown_keys > 0) {
    std::string count = std::to_string(report.grown_keys);
    // The count is right-aligned in ten columns, so 7 gets nine leading spaces. Counts of ten or
    // more digits get no padding.
    hooks.log("Campos Ampliados: " + std::string(count.size() < 10 ? 10 - count.size() : 0, ' ') + count + "\r\n");
    for (const auto& [field, values] : report.not_digits) {
      hooks.log("Campo " + field + ": " + std::to_string(values) + " valores no num\xE9ricos sin rellenar\r\n");
    }
    hooks.log("\r\n");
  }

  const std::string question = "La tabla " + name + " ser\xE1 reemplazada por su nueva estructura.";
  const std::string losses = report.LossLines();
  // With a confirm hook the user decides even when nothing would be lost. Without one, the swap
  // goes ahead only when LossLines is empty.
  if (hooks.confirm_swap) {
    if (!hooks.confirm_swap(question + losses + "\r\n\xBF" "Desea continuar?")) return NormalizeResult::kKept;
  } else if (!losses.empty()) {
    hooks.log(name + " no se modifica: se perder\xED" "a informaci\xF3n." + losses + "\r\n");
    return NormalizeResult::kKept;
  }

  if (dbf::Status status = rebuild.SwapInto(old_table); !status.ok()) return fail(status);
  line(window ? "Finalizado." : "Modificaci\xF3n Finalizada.");
  // The swap has dropped the old index, so it is rebuilt here.
  rebuild_index();
  return NormalizeResult::kDone;
}

}  // namespace admin
