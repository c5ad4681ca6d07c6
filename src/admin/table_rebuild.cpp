/*
 * Builds a replacement table beside an existing one and fills it by field name. The constructor
 * clears leftovers of the temporary name, Create makes and holds the temporary table after a
 * free-space check, Append copies every record of a source table into it, and SwapInto hands the
 * held table to dbf::ReplaceTable; the destructor removes the temporary files unless that swap
 * succeeded. Create has to run before Append and SwapInto, since both use the table it holds.
 * CopyValue converts each non-memo value and tells Append whether it fit, while memos are gathered
 * per record and written after the record is appended.
 */
#include "admin/table_rebuild.h"

#include <cctype>

#include "admin/table_dictionary.h"
#include "helpers/vtoolsstring.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/table_swap.h"
#include "platform/os/codepage.h"
#include "platform/os/path.h"
#include "platform/xbase/names.h"
#include "platform/xbase/numbers.h"

namespace admin {
namespace {

// Base name of the temporary table: ".dbf" is added for its path and ".*" for the leftover mask.
constexpr std::string_view kTempName = "dbtemp";

// Leading blanks only (not zero bytes) go first, then RightTrimmed strips trailing blanks and zero
// bytes; "  12 \0" gives "12".
std::string Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return RightTrimmed(text);
}

// Removes the temporary table's files in any case ("dbtemp", "dbTemp", "DBTEMP"), with the
// engine's beside files.
void RemoveTempFiles(os::Env& env, const std::string& folder) {
  std::vector<os::FolderEntry> entries;
  // A folder that cannot be listed leaves everything in place without a word.
  if (!env.ListFolder(folder, entries).ok()) return;
  for (const os::FolderEntry& entry : entries) {
    if (entry.is_folder) continue;
    // The stem is the name up to its first dot, upper-cased, so "DBTEMP.DBF", "dbtemp.fpt" and a
    // dotless "dbtemp" all match; failed removals are ignored.
    const std::string stem = xbase::UpperName(entry.name.substr(0, entry.name.find('.')));
    if (stem == xbase::UpperName(kTempName)) (void)env.RemoveFile(os::JoinPath(folder, entry.name));
  }
}

bool IsText(dbf::FieldType type) { return type == dbf::FieldType::kCharacter; }
// Numeric and float count as one kind, so copying between them is not a change of type.
bool IsNumber(dbf::FieldType type) { return type == dbf::FieldType::kNumeric || type == dbf::FieldType::kFloat; }

// Copies one old field's value into the new record; false when it did not fit.
bool CopyValue(const dbf::Field& from, std::string_view old_record, const dbf::Field& to, std::string& record,
               bool refill, const CopyOptions& options, CopyReport& report) {
  std::string converted;
  std::string_view bytes = dbf::FieldBytes(from, old_record);
  if (options.oem_to_ansi && IsText(from.type)) {
    converted = os::Cp850ToCp1252(bytes);
    bytes = converted;
  }
  const bool same_kind = from.type == to.type || (IsNumber(from.type) && IsNumber(to.type));
  // With same_type_only, a field of another kind stays blank and still answers true, so it never
  // counts as cut.
  if (options.same_type_only && !same_kind) return true;
  switch (to.type) {
    case dbf::FieldType::kCharacter: {
      // Text sources keep their leading blanks and lose only trailing ones; values of other types
      // are trimmed on both sides.
      std::string value = IsText(from.type) ? RightTrimmed(bytes) : Trimmed(bytes);
      // Only a key field that grew is refilled: its digits are rewritten zero-filled to the new
      // width, while a non-digit value is kept as written and counted in not_digits.
      if (refill && !value.empty()) {
        const std::string digits = Trimmed(value);
        if (AllDigits(digits)) {
          value = VFILLZERO(xbase::TextToNumber(digits), static_cast<int>(to.length));
        } else {
          ++report.not_digits[to.name];
        }
      }
      dbf::PutFieldBytes(to, record, value.substr(0, to.length));
      // A value longer than the field is stored cut to the width and answers false, so Append
      // counts it in report.cut; 12 characters into a 10-wide field keep the first 10.
      return value.size() <= to.length;
    }
    case dbf::FieldType::kNumeric:
    case dbf::FieldType::kFloat: {
      const std::string text = Trimmed(bytes);
      // A blank source leaves the number blank and counts as fitting.
      if (text.empty()) return true;
      // Only text or numbers convert to a number; a non-empty date or logical is lost and counted
      // as cut.
      if (!IsText(from.type) && !IsNumber(from.type)) return false;
      return dbf::WriteNumber(to, record, xbase::TextToNumber(text).number()).ok();
    }
    default:
      // Dates, logicals and other types copy raw bytes only between equal types; across types the
      // field stays blank and fits only when the source was blank.
      if (from.type != to.type) return Trimmed(bytes).empty();
      dbf::PutFieldBytes(to, record, bytes);
      return true;
  }
}

}  // namespace

std::string RightTrimmed(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return std::string(text);
}

std::string CopyReport::LossLines() const {
  std::string lines;
  for (const std::string& field : dropped) lines += "\r\nCampo " + field + " eliminado";
  // Dropped fields come first, then cut fields in the map's order of field names.
  for (const auto& [field, values] : cut) lines += "\r\nCampo " + field + ": " + std::to_string(values) + " valores recortados";
  return lines;
}

void RegisterRebuildLeftovers() { dbf::AddRebuildLeftoverMask(std::string(kTempName) + ".*"); }

TableRebuild::TableRebuild(os::Env* env, std::string folder)
    : env_(env), folder_(std::move(folder)), path_(os::JoinPath(folder_, std::string(kTempName) + ".dbf")) {
  // Leftovers go before anything else so that Create never meets files of an earlier, unfinished
  // rebuild.
  RemoveTempFiles(*env_, folder_);
}

TableRebuild::~TableRebuild() {
  // The held table is closed first so that its files can be removed.
  temp_.reset();
  if (!swapped_) RemoveTempFiles(*env_, folder_);
}

dbf::Status TableRebuild::Create(const std::vector<dbf::FieldSpec>& fields, uint64_t room) {
  os::DiskSpace space;
  // A failed query of the disk space does not stop the work; only a known shortfall answers
  // kNoSpace.
  if (env_->GetDiskSpace(folder_, space).ok() && space.free_bytes < room) {
    return dbf::Status::Error(dbf::ErrorKind::kNoSpace, path_, "not enough free space for the rebuilt table");
  }
  return dbf::Table::CreateHeld(env_, path_, fields, temp_);
}

dbf::Status TableRebuild::Append(dbf::Table& from, const CopyOptions& options, CopyReport& report) {
  // Reset on each call, so read_failed() describes only the last Append.
  read_failed_ = false;
  auto read_failure = [this](const dbf::Status& status) {
    read_failed_ = true;
    return status;
  };
  const std::vector<dbf::Field>& old_fields = from.fields();
  const std::vector<dbf::Field>& new_fields = temp_->fields();
  std::vector<int> source(new_fields.size(), -1);
  std::vector<bool> refill(new_fields.size(), false);
  for (size_t i = 0; i < new_fields.size(); ++i) {
    source[i] = from.FieldIndex(new_fields[i].name);
    // Fields without a namesake keep -1 and stay blank; a key is refilled only when flagged at its
    // position and longer than the old field, e.g. old width 5, new width 7.
    if (source[i] < 0 || i >= options.keys.size() || !options.keys[i]) continue;
    refill[i] = new_fields[i].length > old_fields[source[i]].length;
    if (refill[i]) ++report.grown_keys;
  }
  std::vector<bool> unmatched(old_fields.size(), false);
  // Without report_dropped every entry stays false and the per-record dropped check does nothing.
  if (options.report_dropped) {
    for (size_t j = 0; j < old_fields.size(); ++j) unmatched[j] = temp_->FieldIndex(old_fields[j].name) < 0;
  }
  std::vector<uint32_t> dropped_values(old_fields.size(), 0);
  uint32_t count = 0;
  if (dbf::Status status = from.RecordCount(count); !status.ok()) return read_failure(status);
  const std::string blank = dbf::BlankRecord(temp_->header());
  std::string old_record;
  std::string memo;
  std::vector<std::pair<size_t, std::string>> memos;
  for (uint32_t number = 1; number <= count; ++number) {
    // Every 512 records the callback, when given, lets the interface handle its events.
    if (number % 512 == 0 && options.process_events) options.process_events();
    if (dbf::Status status = from.ReadRecord(number, old_record); !status.ok()) return read_failure(status);
    std::string record = blank;
    // Only the deletion mark carries over; any other first byte becomes a blank.
    record[0] = old_record[0] == '*' ? '*' : ' ';
    memos.clear();
    for (size_t i = 0; i < new_fields.size(); ++i) {
      if (source[i] < 0) continue;
      const dbf::Field& old_field = old_fields[source[i]];
      // A memo moves only to a memo; a memo paired with another type leaves the new field blank
      // and is not counted as cut.
      if (new_fields[i].type == dbf::FieldType::kMemo || old_field.type == dbf::FieldType::kMemo) {
        if (old_field.type != new_fields[i].type) continue;
        if (dbf::Status status = from.ReadMemo(old_record, old_field, memo); !status.ok()) return read_failure(status);
        // Memos wait until the record is appended, because their record number is known only then;
        // empty memos are not written.
        if (!memo.empty()) memos.emplace_back(i, options.oem_to_ansi ? os::Cp850ToCp1252(memo) : memo);
        continue;
      }
      if (!CopyValue(old_field, old_record, new_fields[i], record, refill[i], options, report)) {
        ++report.cut[new_fields[i].name];
      }
    }
    for (size_t j = 0; j < old_fields.size(); ++j) {
      if (!unmatched[j]) continue;
      // A memo that cannot be read counts as holding a value, so its field may be reported as
      // dropped.
      const bool empty = old_fields[j].type == dbf::FieldType::kMemo
                             ? (from.ReadMemo(old_record, old_fields[j], memo).ok() && memo.empty())
                             : Trimmed(dbf::FieldBytes(old_fields[j], old_record)).empty();
      if (!empty) ++dropped_values[j];
    }
    uint32_t appended = 0;
    // Write failures return without setting read_failed_, which tells the caller the source was
    // read fine.
    if (dbf::Status status = temp_->AppendRecord(record, appended); !status.ok()) return status;
    // The number of the last record appended, which record_count() reports.
    appended_ = appended;
    for (const auto& [field, text] : memos) {
      if (dbf::Status status = temp_->WriteMemo(appended, field, text); !status.ok()) return status;
    }
  }
  for (size_t j = 0; j < old_fields.size(); ++j) {
    // A field is named only if at least one record held a value in it.
    if (dropped_values[j] > 0) report.dropped.push_back(old_fields[j].name);
  }
  return dbf::Status::Ok();
}

dbf::Status TableRebuild::SwapInto(dbf::Table& held) {
  // Handed over open: another station's exclusive open in this folder removes a rebuild's
  // leftovers, and would take a temporary table nobody held.
  dbf::Status status = dbf::ReplaceTable(held, std::move(temp_));
  // The destructor removes the temporary files only when this stays false.
  swapped_ = status.ok();
  return status;
}

std::vector<dbf::FieldSpec> SpecsOf(const std::vector<dbf::Field>& fields) {
  std::vector<dbf::FieldSpec> specs;
  for (const dbf::Field& field : fields) specs.push_back({field.name, field.type, field.length, field.decimals});
  return specs;
}

uint64_t TableBytes(os::Env& env, const std::string& table_path) {
  uint64_t total = 0;
  // The table file and its memo file; a file that is missing or cannot be sized adds 0.
  for (const std::string& path : {table_path, dbf::Table::MemoPathFor(table_path)}) {
    std::unique_ptr<os::File> file;
    uint64_t size = 0;
    if (env.OpenFile(path, {}, file).ok() && file->Size(size).ok()) total += size;
  }
  return total;
}

}  // namespace admin
