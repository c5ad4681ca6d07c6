#include "admin/normalize_table.h"

#include <cctype>
#include <map>
#include <memory>

#include "admin/install_tables.h"
#include "admin/vnetwork.h"
#include "helpers/vappdata.h"
#include "helpers/vtoolsstring.h"
#include "platform/dbf/cdx_index.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/indexed_table.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_swap.h"
#include "platform/os/codepage.h"
#include "platform/os/path.h"
#include "platform/xbase/error.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/names.h"
#include "screen/tdatasource.h"

namespace admin {
namespace {

using xbase::Value;

constexpr std::string_view kHeldAlias = "~NORMALIZAR";
constexpr std::string_view kTempName = "dbtemp";

uint32_t StoredWidth(dbf::FieldType type, uint32_t length) {
  switch (type) {
    case dbf::FieldType::kDate: return 8;
    case dbf::FieldType::kLogical: return 1;
    case dbf::FieldType::kMemo: return 10;
    default: return length;
  }
}

std::string RightTrimmed(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return std::string(text);
}

std::string Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return RightTrimmed(text);
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Removes the temporary table's files in any case ("dbtemp", "dbTemp", "DBTEMP"), with the
// engine's beside files.
void RemoveTempFiles(os::Env& env, const std::string& folder) {
  std::vector<os::FolderEntry> entries;
  if (!env.ListFolder(folder, entries).ok()) return;
  for (const os::FolderEntry& entry : entries) {
    if (entry.is_folder) continue;
    const std::string stem = xbase::UpperName(entry.name.substr(0, entry.name.find('.')));
    if (stem == xbase::UpperName(kTempName)) (void)env.RemoveFile(os::JoinPath(folder, entry.name));
  }
}

bool IndexSound(os::Env* env, const std::string& table_path, const std::vector<std::string>& tags) {
  const std::string index_path = dbf::IndexedTable::FindProductionIndex(env, table_path);
  if (index_path.empty()) return tags.empty();
  std::unique_ptr<dbf::CdxIndex> index;
  if (!dbf::CdxIndex::Open(env, index_path, {}, {true, false, false}, index).ok()) return false;
  for (const std::string& tag : tags) {
    if (index->FindTag(tag) == nullptr) return false;
  }
  return true;
}

// What the copy of one table found.
struct CopyReport {
  std::map<std::string, uint32_t> cut;     // field -> values that did not fit
  std::vector<std::string> dropped;        // old fields with values and no new field
  std::map<std::string, uint32_t> not_digits;  // grown key field -> values kept as they were
  uint32_t grown_keys = 0;
  bool lost() const { return !cut.empty() || !dropped.empty(); }
};

// Copies one old field's value into the new record; false when it did not fit.
bool CopyValue(const dbf::Field& from, std::string_view old_record, const dbf::Field& to, std::string& record,
               bool refill, bool oem_to_ansi, CopyReport& report) {
  std::string converted;
  std::string_view bytes = dbf::FieldBytes(from, old_record);
  if (oem_to_ansi && from.type == dbf::FieldType::kCharacter) {
    converted = os::Cp850ToCp1252(bytes);
    bytes = converted;
  }
  const bool text_from = from.type == dbf::FieldType::kCharacter;
  const bool number_from = from.type == dbf::FieldType::kNumeric || from.type == dbf::FieldType::kFloat;
  switch (to.type) {
    case dbf::FieldType::kCharacter: {
      std::string value = RightTrimmed(bytes);
      if (!text_from) value = Trimmed(bytes);
      if (refill && !value.empty()) {
        const std::string digits = Trimmed(value);
        if (AllDigits(digits)) {
          value = VFILLZERO(xbase::TextToNumber(digits), static_cast<int>(to.length));
        } else {
          ++report.not_digits[to.name];
        }
      }
      dbf::PutFieldBytes(to, record, value.substr(0, to.length));
      return value.size() <= to.length;
    }
    case dbf::FieldType::kNumeric:
    case dbf::FieldType::kFloat: {
      const std::string text = Trimmed(bytes);
      if (text.empty()) return true;
      if (!text_from && !number_from) return false;
      return dbf::WriteNumber(to, record, xbase::TextToNumber(text).number()).ok();
    }
    default:
      if (from.type != to.type) return Trimmed(bytes).empty();
      dbf::PutFieldBytes(to, record, bytes);
      return true;
  }
}

}  // namespace

std::vector<dbf::FieldSpec> UserFields(std::string_view table) {
  std::vector<dbf::FieldSpec> fields;
  VAppData& settings = AppData();
  if (!settings.HasMember("aUserStru")) return fields;
  const Value entries = settings.Get("aUserStru");
  if (!entries.is_array()) return fields;
  for (const Value& entry : entries.array()) {
    if (!entry.is_array() || entry.array().size() < 2 || !entry.array()[0].is_text() ||
        xbase::UpperName(entry.array()[0].text()) != xbase::UpperName(table) || !entry.array()[1].is_array()) {
      continue;
    }
    for (const Value& spec : entry.array()[1].array()) {
      if (!spec.is_array() || spec.array().size() < 3) continue;
      const xbase::Array& parts = spec.array();
      if (!parts[0].is_text() || !parts[1].is_text() || parts[1].text().empty() || !parts[2].is_number()) continue;
      dbf::FieldSpec field;
      field.name = parts[0].text();
      field.type = static_cast<dbf::FieldType>(std::toupper(static_cast<unsigned char>(parts[1].text()[0])));
      field.length = static_cast<uint32_t>(parts[2].number());
      field.decimals = parts.size() > 3 && parts[3].is_number() ? static_cast<uint32_t>(parts[3].number()) : 0;
      fields.push_back(field);
    }
  }
  return fields;
}

bool StructureChanged(const std::vector<dbf::Field>& current, const std::vector<dbf::FieldSpec>& wanted) {
  if (current.size() != wanted.size()) return true;
  uint64_t current_sum = 0, wanted_sum = 0;
  for (const dbf::Field& field : current) current_sum += StoredWidth(field.type, field.length) + field.decimals;
  for (const dbf::FieldSpec& field : wanted) {
    const bool stored = field.type == dbf::FieldType::kDate || field.type == dbf::FieldType::kLogical ||
                        field.type == dbf::FieldType::kMemo;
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
  wanted.insert(wanted.end(), user_fields.begin(), user_fields.end());
  const std::string path = TablePathIn(*env, folder, name);
  if (!env->FileExists(path)) {
    line(window ? "Creando: " + name + "..." : "Creando...");
    if (dbf::Status status = dbf::Table::Create(env, path, wanted); !status.ok()) {
      hooks.log(name + ": " + TableStatusReason(status) + "\r\n");
      return NormalizeResult::kKept;
    }
  }

  // Held exclusively from the first read to the swap.
  if (!VNETDBF(folder, name, false, 2, kHeldAlias, false, true, false, {}, env, /*auto_open=*/false)) {
    return NormalizeResult::kKept;
  }
  struct ReleaseHeld {
    ~ReleaseHeld() { CloseNetTable(kHeldAlias); }
  } release_held;
  dbf::Table& old_table = NetTable(kHeldAlias)->table();

  auto rebuild_index = [&] {
    CloseNetTable(kHeldAlias);
    if (!window) return;
    hooks.log("Creando Indice.... " + std::string(description) + ".\r\n");
    if (!hooks.reindex) return;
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
  RemoveTempFiles(*env, folder);
  const std::string temp_path = os::JoinPath(folder, std::string(kTempName) + ".dbf");
  struct RemoveTemp {
    os::Env& env;
    const std::string& folder;
    bool keep = false;
    ~RemoveTemp() {
      if (!keep) RemoveTempFiles(env, folder);
    }
  } remove_temp{*env, folder};
  auto fail = [&](const dbf::Status& status) {
    hooks.log(name + ": " + TableStatusReason(status) + "\r\n");
    return NormalizeResult::kKept;
  };
  if (dbf::Status status = dbf::Table::Create(env, temp_path, wanted); !status.ok()) return fail(status);
  CopyReport report;
  {
    std::unique_ptr<dbf::Table> temp;
    if (dbf::Status status = dbf::Table::Open(env, temp_path, {dbf::OpenMode::kExclusive, false}, temp); !status.ok()) {
      return fail(status);
    }
    hooks.log(window ? "Anexando Informaci\xF3n,\r\n" : "\r\nAnexando Informaci\xF3n....");
    const std::vector<dbf::Field>& old_fields = old_table.fields();
    const std::vector<dbf::Field>& new_fields = temp->fields();
    std::vector<int> source(new_fields.size(), -1);
    std::vector<bool> refill(new_fields.size(), false);
    for (size_t i = 0; i < new_fields.size(); ++i) {
      source[i] = old_table.FieldIndex(new_fields[i].name);
      if (!zero_fill || source[i] < 0 || i >= section.fields.size() || !section.fields[i].is_key()) continue;
      refill[i] = new_fields[i].length > old_fields[source[i]].length;
      if (refill[i]) ++report.grown_keys;
    }
    std::vector<uint32_t> dropped_values(old_fields.size(), 0);
    uint32_t count = 0;
    if (dbf::Status status = old_table.RecordCount(count); !status.ok()) return fail(status);
    std::string old_record;
    std::string memo;
    for (uint32_t number = 1; number <= count; ++number) {
      if (number % 512 == 0 && hooks.process_events) hooks.process_events();
      if (dbf::Status status = old_table.ReadRecord(number, old_record); !status.ok()) return fail(status);
      std::string record = dbf::BlankRecord(temp->header());
      record[0] = old_record[0];
      std::vector<std::pair<size_t, std::string>> memos;
      for (size_t i = 0; i < new_fields.size(); ++i) {
        if (source[i] < 0) continue;
        const dbf::Field& from = old_fields[source[i]];
        if (new_fields[i].type == dbf::FieldType::kMemo || from.type == dbf::FieldType::kMemo) {
          if (from.type != new_fields[i].type) continue;
          if (dbf::Status status = old_table.ReadMemo(old_record, from, memo); !status.ok()) return fail(status);
          if (!memo.empty()) memos.emplace_back(i, options.oem_to_ansi ? os::Cp850ToCp1252(memo) : memo);
          continue;
        }
        if (!CopyValue(from, old_record, new_fields[i], record, refill[i], options.oem_to_ansi, report)) {
          ++report.cut[new_fields[i].name];
        }
      }
      for (size_t j = 0; j < old_fields.size(); ++j) {
        if (temp->FieldIndex(old_fields[j].name) >= 0) continue;
        const bool empty = old_fields[j].type == dbf::FieldType::kMemo
                               ? (old_table.ReadMemo(old_record, old_fields[j], memo).ok() && memo.empty())
                               : Trimmed(dbf::FieldBytes(old_fields[j], old_record)).empty();
        if (!empty) ++dropped_values[j];
      }
      uint32_t appended = 0;
      if (dbf::Status status = temp->AppendRecord(record, appended); !status.ok()) return fail(status);
      for (const auto& [field, text] : memos) {
        if (dbf::Status status = temp->WriteMemo(appended, field, text); !status.ok()) return fail(status);
      }
    }
    for (size_t j = 0; j < old_fields.size(); ++j) {
      if (dropped_values[j] > 0) report.dropped.push_back(old_fields[j].name);
    }
    if (dbf::Status status = temp->Flush(); !status.ok()) return fail(status);
  }
  if (report.grown_keys > 0) {
    std::string count = std::to_string(report.grown_keys);
    hooks.log("Campos Ampliados: " + std::string(count.size() < 10 ? 10 - count.size() : 0, ' ') + count + "\r\n");
    for (const auto& [field, values] : report.not_digits) {
      hooks.log("Campo " + field + ": " + std::to_string(values) + " valores no num\xE9ricos sin rellenar\r\n");
    }
    hooks.log("\r\n");
  }

  std::string question = "La tabla " + name + " ser\xE1 reemplazada por su nueva estructura.";
  std::string losses;
  for (const std::string& field : report.dropped) losses += "\r\nCampo " + field + " eliminado";
  for (const auto& [field, values] : report.cut) {
    losses += "\r\nCampo " + field + ": " + std::to_string(values) + " valores recortados";
  }
  if (hooks.confirm_swap) {
    if (!hooks.confirm_swap(question + losses + "\r\n\xBF" "Desea continuar?")) return NormalizeResult::kKept;
  } else if (!losses.empty()) {
    hooks.log(name + " no se modifica: se perder\xED" "a informaci\xF3n." + losses + "\r\n");
    return NormalizeResult::kKept;
  }

  if (dbf::Status status = dbf::ReplaceTable(old_table, temp_path); !status.ok()) return fail(status);
  line(window ? "Finalizado." : "Modificaci\xF3n Finalizada.");
  rebuild_index();
  return NormalizeResult::kDone;
}

}  // namespace admin
