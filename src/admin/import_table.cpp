/*
 * Carries out the table import and the follow-up steps of the DOS edition. ImportTable checks that
 * the target exists, opens it exclusively and the source under fixed aliases, builds the new
 * content in a TableRebuild, and swaps it into the target. The new content is the target's records
 * (unless replacing) followed by the source's. AreasClosed closes both aliases on every return.
 * RunRename adjusts the source folder before its tables are read. ApplyReceivableMovements and
 * UpdatePurchases then patch the imported records in place, with tables opened shared and each
 * record written under its lock through UpdateLocked. SameFolder lets the caller refuse a source
 * that is the target.
 */
#include "admin/import_table.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "admin/install_tables.h"
#include "admin/table_rebuild.h"
#include "admin/vnetwork.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/field_rename.h"
#include "platform/os/debug_output.h"
#include "platform/os/path.h"
#include "screen/data/tdatasource.h"

namespace admin {
namespace {

// These fixed work-area names are the ones AreasClosed in ImportTable closes on exit.
constexpr std::string_view kTargetAlias = "Target";
constexpr std::string_view kSourceAlias = "From";

// Closes the work areas of the aliases on every path out.
class AreasClosed {
 public:
  // The views are stored, not copied, so each alias must outlive the guard; every caller here
  // passes string literals.
  AreasClosed(std::initializer_list<std::string_view> aliases) : aliases_(aliases) {}
  ~AreasClosed() {
    for (std::string_view alias : aliases_) CloseNetTable(alias);
  }
  AreasClosed(const AreasClosed&) = delete;
  AreasClosed& operator=(const AreasClosed&) = delete;

 private:
  std::vector<std::string_view> aliases_;
};

// Rewrites the record `number` of a table opened shared, under its lock; false when the lock or
// the write failed.
bool UpdateLocked(dbf::Table& table, uint32_t number, const std::function<dbf::Status(std::string&)>& change) {
  // When the lock fails nothing is written. The unlock's result is ignored, so the answer reflects
  // only the lock and the write.
  if (!table.LockRecord(number).ok()) return false;
  const bool written = table.UpdateRecord(number, change).ok();
  (void)table.UnlockRecord(number);
  return written;
}

bool OpenShared(const std::string& folder, std::string_view name, os::Env* env) {
  // Each table is opened under its own name as alias, which is the name the callers' AreasClosed
  // closes.
  return VNETDBF(folder, name, true, 2, name, false, true, false, {}, env, /*auto_open=*/false);
}

}  // namespace

ImportOutcome ImportTable(std::string_view name_view, const std::string& source_folder,
                          const std::string& target_folder, os::Env* env, const ImportOptions& options,
                          const ImportHooks& hooks) {
  const std::string name(name_view);
  ImportOutcome outcome;
  hooks.log("\r\n Analizando: " + name + "...");
  // This test runs before any area is opened, so a missing target returns with nothing to close.
  if (!env->FileExists(TablePathIn(*env, target_folder, name))) {
    hooks.log("\r\n  No Existe.");
    outcome.result = ImportOutcome::Result::kNoTarget;
    return outcome;
  }
  AreasClosed areas{kTargetAlias, kSourceAlias};
  // Held exclusively from the first read to the swap.
  if (!VNETDBF(target_folder, name, false, 2, kTargetAlias, false, true, false, {}, env, /*auto_open=*/false)) {
    // `result` keeps its default kFailed, so this return counts as a failure carrying this reason.
    outcome.reason = "no se pudo abrir en exclusiva";
    return outcome;
  }
  dbf::Table& target = NetTable(kTargetAlias)->table();
  // Every exit returns `outcome` itself, so it is built in the caller's place and never moved
  // (GCC 12 takes the move of its string for a copy past its end).
  auto fail = [&](const std::string& reason) {
    hooks.log("\r\n  " + name + ": " + reason + ".");
    outcome.result = ImportOutcome::Result::kFailed;
    outcome.reason = reason;
  };

  const std::string source_path = TablePathIn(*env, source_folder, name);
  const bool source_there = env->FileExists(source_path);
  // This line is only a log entry. Replacing works below by not appending the target's own
  // records, so nothing is deleted before the swap.
  if (options.replace && source_there) hooks.log("\r\n  Eliminando Informaci\xF3n Existente....");
  hooks.log("\r\n  Anexando Informaci\xF3n....");
  if (!source_there) {
    hooks.log("\r\n    No Existe Or\xEDgen....");
    outcome.result = ImportOutcome::Result::kNoSource;
    return outcome;
  }
  std::string reason;
  // `reason` is filled by _NETUSE; when it stays empty the failure is reported as "en uso".
  if (!_NETUSE(source_path, true, 2, kSourceAlias, false, true, true, env, &reason, /*auto_open=*/false)) {
    fail("el or\xEDgen no se puede leer (" + (reason.empty() ? std::string("en uso") : reason) + ")");
    return outcome;
  }
  dbf::Table& source = NetTable(kSourceAlias)->table();

  TableRebuild rebuild(env, target_folder);
  // The room asked for is the source's bytes plus, unless replacing, the target's. For example, a
  // 2,000-byte source and a 3,000-byte target give 5,000, or 2,000 with replace.
  const uint64_t room = TableBytes(*env, source.path()) + (options.replace ? 0 : TableBytes(*env, target.path()));
  if (dbf::Status status = rebuild.Create(SpecsOf(target.fields()), room); !status.ok()) {
    fail(TableStatusReason(status));
    return outcome;
  }
  CopyReport report;
  CopyOptions copy;
  copy.process_events = hooks.process_events;
  if (!options.replace) {
    // The target's own records are copied before oem_to_ansi and same_type_only are set, so they
    // are neither converted nor type-filtered.
    if (dbf::Status status = rebuild.Append(target, copy, report); !status.ok()) {
      fail(TableStatusReason(status));
      return outcome;
    }
  }
  // This is taken after the target's records are in. For example, after 40 target records the
  // first source record becomes record 41.
  outcome.first_imported = rebuild.record_count() + 1;
  // Set only now, so that the conversion and the same-type rule touch source records alone.
  copy.oem_to_ansi = options.oem_to_ansi;
  copy.same_type_only = true;
  if (dbf::Status status = rebuild.Append(source, copy, report); !status.ok()) {
    // `read_failed` tells a source read error apart from a failure to write the rebuild.
    fail(rebuild.read_failed() ? "el or\xEDgen no se puede leer (" + TableStatusReason(status) + ")"
                               : TableStatusReason(status));
    return outcome;
  }
  // The source is released before the swap, while the target stays exclusive until the swap ends.
  CloseNetTable(kSourceAlias);
  // Each entry pairs a target field with the number of values that were cut to fit it.
  for (const auto& [field, values] : report.cut) {
    hooks.log("\r\n    Campo " + field + ": " + std::to_string(values) + " valores recortados");
  }
  // Only a log line; the conversion already happened during the append.
  if (options.oem_to_ansi) {
    hooks.log("\r\n       Convirtiendo a Ansi....");
    hooks.log("\r\n");
  }
  if (dbf::Status status = rebuild.SwapInto(target); !status.ok()) {
    fail(TableStatusReason(status));
    return outcome;
  }
  hooks.log("\r\n Anexo Finalizado.");
  outcome.result = ImportOutcome::Result::kImported;
  return outcome;
}

void RunRename(const DictionaryRename& rename, const std::string& source_folder, os::Env* env,
               const ImportHooks& hooks) {
  // A block with no table renames files in the folder; otherwise it renames fields in that table's
  // header.
  if (rename.table.empty()) {
    hooks.log("\r\n  Renombrando Archivo...");
    for (const auto& [old_name, new_name] : rename.pairs) {
      const std::string from = os::ResolvePath(*env, source_folder, old_name);
      const std::string to = os::ResolvePath(*env, source_folder, new_name);
      // Skipped when the old file is missing, or when the new name is taken by a different file. A
      // case-only rename, such as "ventas.dbf" to "VENTAS.DBF", still proceeds even though `to`
      // already exists.
      if (!env->FileExists(from) || (env->FileExists(to) && !os::SameNameIgnoringCase(from, to))) {
        os::DebugOutput("_IMPORT: no se renombra " + old_name + " a " + new_name);
        continue;
      }
      if (os::Status status = env->RenameFile(from, to); !status.ok()) {
        os::DebugOutput("_IMPORT: " + old_name + ": " + status.ToString());
      }
    }
  } else {
    hooks.log("\r\n  Renombrando Campos DOS...");
    std::vector<dbf::FieldRename> renames;
    for (const auto& [old_name, new_name] : rename.pairs) {
      hooks.log("\r\n    " + old_name + new_name);
      renames.push_back({old_name, new_name});
    }
    std::vector<std::string> skipped;
    const std::string path = TablePathIn(*env, source_folder, rename.table);
    // A failure of the whole rename is added to the skipped lines, and all of them go only to
    // debug output; the log still ends with "listo".
    if (dbf::Status status = dbf::RenameFields(env, path, renames, skipped); !status.ok()) {
      skipped.push_back(status.ToString());
    }
    for (const std::string& line : skipped) os::DebugOutput("_IMPORT: " + rename.table + ": " + line);
  }
  hooks.log("\r\n  listo.");
}

void ApplyReceivableMovements(const std::string& folder, os::Env* env, uint32_t first) {
  AreasClosed areas{"Concepto", "CuenxCob"};
  // If either table will not open the step ends, and the guard closes whichever one did open.
  if (!OpenShared(folder, "Concepto", env) || !OpenShared(folder, "CuenxCob", env)) return;
  dbf::Table& concepts = NetTable("Concepto")->table();
  dbf::Table& receivables = NetTable("CuenxCob")->table();
  const dbf::Field* type = concepts.FindField("TIPO");
  const dbf::Field* key = concepts.FindField("CLAVE");
  const dbf::Field* movement = concepts.FindField("MOVTO");
  const dbf::Field* concept_field = receivables.FindField("CONCEPTO");
  const dbf::Field* target = receivables.FindField("MOVTO");
  // A missing field ends the step silently, with no record changed.
  if (type == nullptr || key == nullptr || movement == nullptr || concept_field == nullptr || target == nullptr) return;

  // TIPO + CLAVE -> MOVTO of the first record from the top.
  std::map<std::string, std::string> movements;
  // One counter is reused: first for Concepto, then for CuenxCob.
  uint32_t count = 0;
  std::string record;
  if (!concepts.RecordCount(count).ok()) return;
  for (uint32_t number = 1; number <= count; ++number) {
    if (!concepts.ReadRecord(number, record).ok()) return;
    // A leading '*' is the deletion mark, so deleted concepts are left out of the map.
    if (record[0] == '*') continue;
    // The key is the TIPO bytes plus the CLAVE bytes, right-trimmed. For example, TIPO "C" and
    // CLAVE "12  " give "C12".
    const std::string code = RightTrimmed(std::string(dbf::FieldBytes(*type, record)) + std::string(dbf::FieldBytes(*key, record)));
    // emplace keeps the first entry for a key, so the topmost record wins over later duplicates.
    movements.emplace(code, std::string(dbf::FieldBytes(*movement, record)));
  }
  if (!receivables.RecordCount(count).ok()) return;
  // A `first` of 0 starts at record 1.
  for (uint32_t number = std::max<uint32_t>(first, 1); number <= count; ++number) {
    if (!receivables.ReadRecord(number, record).ok()) return;
    // The fixed "C" prefix means only concepts whose TIPO is "C" can match.
    const auto found = movements.find(RightTrimmed(std::string("C").append(dbf::FieldBytes(*concept_field, record))));
    if (found == movements.end()) continue;
    const std::string value = found->second;
    const bool written = UpdateLocked(receivables, number, [&](std::string& buffer) {
      // When both fields are numeric, the stored bytes are parsed from a scratch record sized to
      // the MOVTO field and rewritten in the target's width and decimals. Otherwise the trimmed
      // raw bytes are placed as they are.
      if (movement->type == dbf::FieldType::kNumeric && target->type == dbf::FieldType::kNumeric) {
        double number_value = 0;
        std::string source_record(movement->offset + movement->length, ' ');
        dbf::PutFieldBytes(*movement, source_record, value);
        if (dbf::Status status = dbf::ReadNumber(*movement, source_record, number_value); !status.ok()) return status;
        return dbf::WriteNumber(*target, buffer, number_value);
      }
      dbf::PutFieldBytes(*target, buffer, RightTrimmed(value));
      return dbf::Status::Ok();
    });
    // A record that cannot be locked or written is only reported to debug output; the loop goes
    // on.
    if (!written) os::DebugOutput("_IMPORT: CuenxCob " + std::to_string(number) + " sin movimiento");
  }
}

void UpdatePurchases(const std::string& folder, os::Env* env, uint32_t first) {
  AreasClosed areas{"Compras"};
  if (!OpenShared(folder, "Compras", env)) return;
  dbf::Table& purchases = NetTable("Compras")->table();
  const dbf::Field* total = purchases.FindField("TOTAL");
  const dbf::Field* subtotal = purchases.FindField("SUBTOTAL");
  const dbf::Field* net = purchases.FindField("SUBTNETO");
  const dbf::Field* tax = purchases.FindField("IVA");
  if (total == nullptr || subtotal == nullptr || net == nullptr || tax == nullptr) return;
  uint32_t count = 0;
  if (!purchases.RecordCount(count).ok()) return;
  for (uint32_t number = std::max<uint32_t>(first, 1); number <= count; ++number) {
    const bool written = UpdateLocked(purchases, number, [&](std::string& buffer) {
      double amount = 0, before_tax = 0;
      if (dbf::Status status = dbf::ReadNumber(*total, buffer, amount); !status.ok()) return status;
      // The subtotal as stored (rounded to its decimals) makes the tax.
      if (dbf::Status status = dbf::WriteNumber(*subtotal, buffer, amount / 1.15); !status.ok()) return status;
      // The subtotal is read back after rounding so that the tax closes the total exactly. For
      // example, with two decimals a TOTAL of 100.00 gives 86.956… stored as 86.96, so SUBTNETO is
      // 86.96 and IVA is 13.04.
      if (dbf::Status status = dbf::ReadNumber(*subtotal, buffer, before_tax); !status.ok()) return status;
      if (dbf::Status status = dbf::WriteNumber(*net, buffer, before_tax); !status.ok()) return status;
      return dbf::WriteNumber(*tax, buffer, amount - before_tax);
    });
    // A failed record is reported to debug output and left unchanged.
    if (!written) os::DebugOutput("_IMPORT: Compras " + std::to_string(number) + " sin actualizar");
  }
}

bool SameFolder(const std::string& a, const std::string& b) {
  auto canonical = [](const std::string& path) {
    std::error_code error;
    // weakly_canonical resolves the existing part of the path, symlinks included. On an error or
    // an empty answer the purely lexical normal form is used instead.
    std::string answer = std::filesystem::weakly_canonical(path, error).string();
    if (error || answer.empty()) answer = std::filesystem::path(path).lexically_normal().string();
    while (answer.size() > 1 && answer.back() == '/') answer.pop_back();
    return answer;
  };
  return os::SameNameIgnoringCase(canonical(a), canonical(b));
}

}  // namespace admin
