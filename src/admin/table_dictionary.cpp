/*
 * Reads the normalisation and installation dictionary into tables (a name, typed fields and seed
 * rows) and into rename blocks, and turns seed rows into DBF records. ReadDictionary reads the
 * whole file in 64 KiB chunks. ParseDictionary then walks it line by line as a state machine and
 * reports the failing line through bad_line. Width letters Z, X and K take the folio, serie and
 * cliente widths that WidthsFromSettings reads from AppData. SeedRecord fills a blank record for a
 * header from a comma-separated row.
 */
#include "admin/table_dictionary.h"

#include <cctype>
#include <cmath>

#include "helpers/vappdata.h"
#include "helpers/vmiscellaneous.h"
#include "helpers/vtoolsdisk.h"
#include "platform/dbf/field_codec.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/names.h"
#include "platform/xbase/numbers.h"

namespace admin {
namespace {

// A longer line, measured after its CR is removed, rejects the whole file.
constexpr size_t kMaxLineLength = 79;

// Only spaces and tabs are trimmed.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Runs of spaces and tabs separate words, so "NAME  C\t10" gives NAME, C and 10.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

// The whole-number width a setting holds, or the fallback.
int WidthSetting(std::string_view member, int fallback) {
  VAppData& settings = AppData();
  if (!settings.HasMember(member)) return fallback;
  const xbase::Value value = settings.Get(member);
  if (!value.is_number()) return fallback;
  const double number = value.number();
  // Only whole numbers from 1 to 254 are accepted: 8 is kept, while 8.5, 0 and 300 give the
  // fallback.
  if (number != std::floor(number) || number < 1 || number > 254) return fallback;
  return static_cast<int>(number);
}

// One field line; false when it is not one.
bool ParseField(std::string_view line, const DictionaryWidths& widths, DictionaryField& field) {
  const std::vector<std::string_view> words = Words(line);
  // A field line is name, type and width, with optional decimals. For example, "IMPORTE N 12 2" is
  // numeric, 12 wide with 2 decimals, and "FOLIO C Z" takes widths.folio and records the letter Z.
  if (words.size() < 3 || words.size() > 4) return false;
  const std::string type = xbase::UpperName(words[1]);
  // The type is a single letter among C, N, D, L and M, in any case.
  if (type.size() != 1 || std::string_view("CNDLM").find(type[0]) == std::string_view::npos) return false;
  field.spec.name = std::string(words[0]);
  field.spec.type = static_cast<dbf::FieldType>(type[0]);
  const std::string width = xbase::UpperName(words[2]);
  field.width_letter = 0;
  if (width == "Z" || width == "X" || width == "K") {
    field.width_letter = width[0];
    field.spec.length = static_cast<uint32_t>(width == "Z" ? widths.folio : width == "X" ? widths.serie : widths.cliente);
  } else if (AllDigits(width) && width.size() <= 5) {
    // stoi cannot overflow here because the width is all digits and at most five of them.
    field.spec.length = static_cast<uint32_t>(std::stoi(width));
  } else {
    return false;
  }
  field.spec.decimals = 0;
  if (words.size() == 4) {
    const double decimals = xbase::TextToNumber(words[3]).number();
    // Decimals outside the open range 0 to 100 leave 0. Fractions are truncated, so 2.7 gives 2.
    if (decimals > 0 && decimals < 100) field.spec.decimals = static_cast<uint32_t>(decimals);
  }
  // The engine's own rules on names, widths and decimals, one field at a time.
  dbf::TableHeader header;
  return dbf::BuildHeader({field.spec}, header).ok();
}

bool ParseRenamePair(std::string_view line, std::pair<std::string, std::string>& pair) {
  // The line splits at the first hyphen, so "OLD.DBF - NEW.DBF" gives OLD.DBF and NEW.DBF. Both
  // trimmed sides must be plain file names.
  const size_t hyphen = line.find('-');
  if (hyphen == std::string_view::npos) return false;
  const std::string_view from = Trim(line.substr(0, hyphen));
  const std::string_view to = Trim(line.substr(hyphen + 1));
  if (!IsPlainFileName(from) || !IsPlainFileName(to)) return false;
  pair = {std::string(from), std::string(to)};
  return true;
}

}  // namespace

bool AllDigits(std::string_view text) {
  // Empty text is not all digits.
  if (text.empty()) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

DictionaryWidths WidthsFromSettings() {
  // Each width keeps the DictionaryWidths default when its setting is missing or invalid.
  DictionaryWidths widths;
  widths.folio = WidthSetting("nFolioDigs", widths.folio);
  widths.serie = WidthSetting("nSerieDigs", widths.serie);
  widths.cliente = WidthSetting("nClienteDigs", widths.cliente);
  return widths;
}

std::vector<dbf::FieldSpec> DictionaryTable::Specs() const {
  std::vector<dbf::FieldSpec> specs;
  for (const DictionaryField& field : fields) specs.push_back(field.spec);
  return specs;
}

const DictionaryTable* Dictionary::Find(std::string_view name) const {
  // The first table whose name matches without regard to case wins.
  const std::string upper = xbase::UpperName(name);
  for (const DictionaryTable& table : tables) {
    if (xbase::UpperName(table.name) == upper) return &table;
  }
  return nullptr;
}

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name.size() > 128 || name.front() == '.') return false;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

bool ParseDictionary(std::string_view bytes, const DictionaryWidths& widths, Dictionary& dictionary, int& bad_line) {
  // The output is reset first, so a rejected file leaves an empty dictionary.
  dictionary = Dictionary();
  enum class State { kOutside, kName, kFields, kStructured, kRows, kRenameFiles, kRenameTable, kRenameFields };
  State state = State::kOutside;
  Dictionary read;
  DictionaryTable table;
  DictionaryRename rename;
  int line_number = 1;
  size_t at = bytes.find('\n');
  at = at == std::string_view::npos ? bytes.size() : at + 1;

  auto finish_table = [&] {
    // Only a table whose structure closed with {B-} is kept.
    if (state == State::kStructured) read.tables.push_back(std::move(table));
    table = DictionaryTable();
  };
  while (at < bytes.size()) {
    ++line_number;
    size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view raw = bytes.substr(at, end - at);
    at = end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    // bad_line follows each line, so a rejection names the line being read.
    bad_line = line_number;
    if (raw.size() > kMaxLineLength) return false;
    const std::string_view line = Trim(raw);
    const std::string marker = xbase::UpperName(line);
    // kStructured counts as outside, so a table without rows can be followed directly by another
    // block.
    const bool outside = state == State::kOutside || state == State::kStructured;

    if (marker == "{C+}") {
      if (!outside) return false;
      finish_table();
      state = State::kOutside;
    } else if (marker == "{B+}") {
      if (state != State::kOutside) return false;
      table = DictionaryTable();
      state = State::kName;
    } else if (marker == "{B-}") {
      // {B-} needs at least one field and a header the engine can build from the fields together.
      if (state != State::kFields || table.fields.empty()) return false;
      dbf::TableHeader header;
      if (!dbf::BuildHeader(table.Specs(), header).ok()) return false;
      state = State::kStructured;
    } else if (marker == "{D+}") {
      if (state != State::kStructured) return false;
      state = State::kRows;
    } else if (marker == "{D-}") {
      if (state != State::kRows) return false;
      // The state is set to kStructured first so that finish_table keeps the table.
      state = State::kStructured;
      finish_table();
      state = State::kOutside;
    } else if (marker == "{R+}" || marker == "{RF+}") {
      if (!outside) return false;
      finish_table();
      rename = DictionaryRename();
      // Records how many tables precede the rename, which places it among them.
      rename.before_table = read.tables.size();
      state = marker == "{R+}" ? State::kRenameFiles : State::kRenameTable;
    } else if (marker == "{R-}" || marker == "{RF-}") {
      if (state != (marker == "{R-}" ? State::kRenameFiles : State::kRenameFields)) return false;
      read.renames.push_back(std::move(rename));
      state = State::kOutside;
    } else if (state == State::kName) {
      if (!IsPlainFileName(line)) return false;
      table.name = std::string(line);
      state = State::kFields;
    } else if (state == State::kFields) {
      DictionaryField field;
      if (!ParseField(line, widths, field)) return false;
      table.fields.push_back(std::move(field));
    } else if (state == State::kRows) {
      table.rows.emplace_back(line);
    } else if (state == State::kRenameTable) {
      if (!IsPlainFileName(line)) return false;
      rename.table = std::string(line);
      state = State::kRenameFields;
    } else if (state == State::kRenameFiles || state == State::kRenameFields) {
      std::pair<std::string, std::string> pair;
      if (!ParseRenamePair(line, pair)) return false;
      rename.pairs.push_back(std::move(pair));
    }
  }
  // An open block at the end of the text is reported one line past the last.
  bad_line = line_number + 1;
  if (state != State::kOutside && state != State::kStructured) return false;
  finish_table();
  bad_line = 0;
  dictionary = std::move(read);
  return true;
}

DictionaryRead ReadDictionary(os::Env& env, const std::string& path, const DictionaryWidths& widths,
                              Dictionary& dictionary, int& bad_line) {
  bad_line = 0;
  // A missing file and a file that will not open both give kMissing.
  if (!env.FileExists(path)) return DictionaryRead::kMissing;
  std::unique_ptr<os::File> file;
  os::OpenOptions options;
  options.access = os::Access::kRead;
  options.share = os::Share::kDenyNone;
  if (!env.OpenFile(path, options, file).ok()) return DictionaryRead::kMissing;
  std::string bytes;
  std::string buffer(1 << 16, '\0');
  for (uint64_t offset = 0;;) {
    size_t got = 0;
    auto span = std::span<std::byte>(reinterpret_cast<std::byte*>(buffer.data()), buffer.size());
    if (!file->ReadSomeAt(offset, span, got).ok()) {
      bad_line = 1;
      return DictionaryRead::kDamaged;
    }
    // A zero-byte read marks the end of the file.
    if (got == 0) break;
    bytes.append(buffer, 0, got);
    offset += got;
  }
  return ParseDictionary(bytes, widths, dictionary, bad_line) ? DictionaryRead::kOk : DictionaryRead::kDamaged;
}

std::string DictionaryPath() {
  VAppData& settings = AppData();
  std::string folder;
  // A missing or non-text DIR_Drivers leaves the folder empty.
  if (settings.HasMember("DIR_Drivers") && settings.Get("DIR_Drivers").is_text()) {
    folder = settings.Get("DIR_Drivers").text();
  }
  return helpers::NativeFileName(VPATHOK(folder) + std::string(kDictionaryFileName));
}

std::string DamagedDictionaryText(int line) {
  return "Archivo de Normalizaci\xF3n o Instalaci\xF3n Da\xF1" "ado, l\xEDnea " + std::to_string(line);
}

std::string SeedRecord(const dbf::TableHeader& header, std::string_view row) {
  std::string record = dbf::BlankRecord(header);
  std::vector<std::string_view> values;
  size_t at = 0;
  // The row splits on commas and empty pieces are skipped. Fields beyond the values stay blank,
  // and extra values are ignored.
  while (at <= row.size()) {
    size_t comma = row.find(',', at);
    if (comma == std::string_view::npos) comma = row.size();
    if (comma > at) values.push_back(row.substr(at, comma - at));
    at = comma + 1;
  }
  for (size_t i = 0; i < header.fields.size() && i < values.size(); ++i) {
    const dbf::Field& field = header.fields[i];
    const std::string_view value = values[i];
    switch (field.type) {
      case dbf::FieldType::kNumeric:
      case dbf::FieldType::kFloat:
        (void)dbf::WriteNumber(field, record, xbase::TextToNumber(value).number());
        break;
      case dbf::FieldType::kDate: {
        int year = 0, month = 0, day = 0;
        // The value is trimmed before it is read as a date.
        xbase::SplitDate(xbase::TextToDate(Trim(value)), year, month, day);
        (void)dbf::WriteDate(field, record, {year, month, day});
        break;
      }
      case dbf::FieldType::kLogical:
        // Only a leading uppercase T gives true; the value is not trimmed, so " T" gives false.
        dbf::WriteLogical(field, record, !value.empty() && value.front() == 'T');
        break;
      case dbf::FieldType::kMemo:
        // Memo fields stay blank.
        break;
      default:
        // Character values are cut to the field's length.
        dbf::PutFieldBytes(field, record, value.substr(0, field.length));
        break;
    }
  }
  return record;
}

}  // namespace admin
