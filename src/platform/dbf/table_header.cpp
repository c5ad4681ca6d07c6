/*
 * Turns a table file's header bytes into a TableHeader and back. ParseHeader checks the version
 * byte, the lengths and each field descriptor up to the end byte against the file's size, and
 * answers kDamaged naming the file for anything that does not fit. CheckRecordsFit is the same
 * count check on its own, for when the record count is read again later. BuildHeader validates the
 * field specs for a new table, lays out their offsets and stamps today's date; SerializeHeader
 * then writes the descriptors after SerializeFileHeader's fixed part. Every multibyte number is
 * little-endian.
 */
#include "platform/dbf/table_header.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <set>

namespace dbf {
namespace {

// Low byte first: the bytes 0x10 0x27 read as 0x2710, that is 10000.
uint32_t Get16(std::string_view bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// Low half first; Get16 answers uint32_t, so the shift by 16 cannot lose bits.
uint32_t Get32(std::string_view bytes, size_t at) {
  return Get16(bytes, at) | (Get16(bytes, at + 2) << 16);
}

// Stores only the low 16 bits of value, low byte first.
void Put16(std::string& bytes, size_t at, uint32_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& bytes, size_t at, uint32_t value) {
  Put16(bytes, at, value & 0xFFFF);
  Put16(bytes, at + 2, value >> 16);
}

// Only these version bytes are accepted; any other makes ParseHeader refuse the file.
bool KnownVersion(uint8_t version) {
  switch (version) {
    case 0x02: case 0x03: case 0x30: case 0x31: case 0x32: case 0x43: case 0x63:
    case 0x83: case 0x8B: case 0xCB: case 0xF5: case 0xFB:
      return true;
    default:
      return false;
  }
}

// Versions whose descriptors carry the field's offset in bytes 12 to 15 and whose end byte is
// followed by 263 more header bytes.
bool IsVisualFoxPro(uint8_t version) { return version == 0x30 || version == 0x31 || version == 0x32; }

// Every type letter ParseHeader accepts; BuildHeader creates only five of them.
bool KnownType(char type) { return std::string_view("CNFDLMIYTBGV0").find(type) != std::string_view::npos; }

Status HeaderDamaged(const std::string& path, const std::string& why) {
  return Status::Error(ErrorKind::kDamaged, path, "not a valid table: " + why);
}

}  // namespace

bool TableHeader::HasMemoFields() const {
  // M and G always keep their contents in the memo file; B does when it is the 10-byte block
  // reference of dBase rather than Visual FoxPro's 8-byte double.
  return std::any_of(fields.begin(), fields.end(), [](const Field& field) {
    return field.type == FieldType::kMemo || field.type == FieldType::kGeneral ||
           (field.type == FieldType::kDouble && field.length == 10);
  });
}

// Works in 64 bits so a large count times the record length cannot wrap. Example: header_length
// 97, record_length 11, 3 records gives data_end 130; a 120-byte file holds (120 - 97) / 11 = 2
// records.
Status CheckRecordsFit(const TableHeader& header, uint32_t record_count, uint64_t file_size, const std::string& path) {
  const uint64_t data_end = uint64_t{header.header_length} + uint64_t{record_count} * header.record_length;
  if (data_end <= file_size) return Status::Ok();
  const uint64_t held = file_size > header.header_length ? (file_size - header.header_length) / header.record_length : 0;
  return HeaderDamaged(path, "header says " + std::to_string(record_count) + " records but the file holds " +
                                 std::to_string(held));
}

Status ParseHeader(std::string_view bytes, uint64_t file_size, const std::string& path, TableHeader& header) {
  // Year is stored as an offset from 1900 in byte 1.
  if (bytes.size() < kFileHeaderSize || file_size < kFileHeaderSize) return HeaderDamaged(path, "shorter than a header");
  header = TableHeader();
  header.version = static_cast<uint8_t>(bytes[0]);
  if (!KnownVersion(header.version)) return HeaderDamaged(path, "unknown version byte " + std::to_string(header.version));
  header.update_year = 1900 + static_cast<uint8_t>(bytes[1]);
  header.update_month = static_cast<uint8_t>(bytes[2]);
  header.update_day = static_cast<uint8_t>(bytes[3]);
  header.record_count = Get32(bytes, 4);
  header.header_length = Get16(bytes, 8);
  header.record_length = Get16(bytes, 10);
  header.table_flags = static_cast<uint8_t>(bytes[28]);
  header.code_page = static_cast<uint8_t>(bytes[29]);

  // The smallest sound header holds the fixed part, one descriptor and the end byte.
  if (header.header_length < kFileHeaderSize + kDescriptorSize + 1) return HeaderDamaged(path, "header length too small");
  if (header.header_length > file_size) return HeaderDamaged(path, "header length past the end of the file");
  if (bytes.size() < header.header_length) return HeaderDamaged(path, "header cut short");
  if (header.record_length < 2) return HeaderDamaged(path, "record length too small");
  if (Status fits = CheckRecordsFit(header, header.record_count, file_size, path); !fits.ok()) return fits;

  // Starts at 1 because byte 0 of every record is the delete flag.
  uint32_t offset = 1;
  size_t at = kFileHeaderSize;
  std::set<std::string> names;
  // Each pass must find either the end byte or a whole descriptor inside header_length, so a
  // missing end byte is refused rather than read past.
  for (;; at += kDescriptorSize) {
    if (at >= header.header_length) return HeaderDamaged(path, "field descriptors without their 0x0D end");
    if (bytes[at] == kDescriptorEnd) break;
    if (at + kDescriptorSize > header.header_length) return HeaderDamaged(path, "field descriptor cut short");
    std::string_view raw_name = bytes.substr(at, 11);
    Field field;
    // The name takes up to 11 bytes and stops at the first NUL.
    field.name = std::string(raw_name.substr(0, std::min(raw_name.find('\0'), raw_name.size())));
    char type = bytes[at + 11];
    if (field.name.empty()) return HeaderDamaged(path, "field without a name");
    if (!KnownType(type)) return HeaderDamaged(path, "field " + field.name + " has unknown type '" + std::string(1, type) + "'");
    field.type = static_cast<FieldType>(type);
    field.length = static_cast<uint8_t>(bytes[at + 16]);
    field.decimals = static_cast<uint8_t>(bytes[at + 17]);
    // Character widths above 255 keep their high byte in the decimals byte: a length byte of 0x2C
    // with 0x01 there gives 300.
    if (field.type == FieldType::kCharacter) {
      field.length |= field.decimals << 8;
      field.decimals = 0;
    }
    field.flags = static_cast<uint8_t>(bytes[at + 18]);
    if (field.length == 0) return HeaderDamaged(path, "field " + field.name + " has no length");
    // Decimals must be fewer than the width: N with width 5 and 5 decimals is refused, while 0
    // decimals always passes.
    if ((field.type == FieldType::kNumeric || field.type == FieldType::kFloat) && field.decimals >= field.length &&
        field.decimals > 0) {
      return HeaderDamaged(path, "field " + field.name + " has more decimals than width");
    }
    // Names are compared upper-cased, so "Name" and "NAME" count as the same field.
    std::string upper = field.name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!names.insert(upper).second) return HeaderDamaged(path, "field " + field.name + " appears twice");
    field.offset = offset;
    offset += field.length;
    header.fields.push_back(std::move(field));
  }
  if (header.fields.empty()) return HeaderDamaged(path, "no fields");
  size_t descriptors_end = at + 1 + (IsVisualFoxPro(header.version) ? 263 : 0);
  if (descriptors_end > header.header_length && !IsVisualFoxPro(header.version)) {
    return HeaderDamaged(path, "header length shorter than its descriptors");
  }
  // The widths plus the delete byte must add up to the record length exactly.
  if (offset != header.record_length) {
    return HeaderDamaged(path, "record length " + std::to_string(header.record_length) + " but fields add up to " +
                             std::to_string(offset));
  }
  return Status::Ok();
}

// Refuses the first bad spec with kInvalidArgument naming it; on success the header is complete
// except for record_count and table_flags, which stay at their defaults.
Status BuildHeader(const std::vector<FieldSpec>& specs, TableHeader& header) {
  header = TableHeader();
  if (specs.empty()) return Status::Error(ErrorKind::kInvalidArgument, "", "a table needs at least one field");
  if (specs.size() > 2046) return Status::Error(ErrorKind::kInvalidArgument, "", "too many fields");
  std::set<std::string> names;
  uint32_t offset = 1;
  for (const FieldSpec& spec : specs) {
    Field field;
    // Upper-cased before any check, so the duplicate test ignores case and the stored name is
    // upper case.
    for (char c : spec.name) field.name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto refuse = [&](const std::string& why) {
      return Status::Error(ErrorKind::kInvalidArgument, "", "field '" + spec.name + "': " + why);
    };
    if (field.name.empty() || field.name.size() > 10) return refuse("a name has 1 to 10 characters");
    bool name_ok = std::isalpha(static_cast<unsigned char>(field.name[0])) != 0;
    for (char c : field.name) name_ok = name_ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (!name_ok) return refuse("a name is a letter followed by letters, digits or '_'");
    if (!names.insert(field.name).second) return refuse("the name appears twice");
    field.type = spec.type;
    field.length = spec.length;
    field.decimals = spec.decimals;
    switch (spec.type) {
      case FieldType::kCharacter:
        if (spec.length < 1 || spec.length > 65535 || spec.decimals != 0) return refuse("width 1 to 65535, no decimals");
        break;
      case FieldType::kNumeric:
        if (spec.length < 1 || spec.length > 20) return refuse("width 1 to 20");
        // Room for the point and at least one digit: width 5 allows at most 3 decimals, since 3 +
        // 2 = 5.
        if (spec.decimals > 0 && (spec.decimals > 15 || spec.decimals + 2 > spec.length)) {
          return refuse("decimals leave no room for the point and a digit");
        }
        break;
      // Date, logical and memo widths are fixed whatever the spec asks.
      case FieldType::kDate: field.length = 8; field.decimals = 0; break;
      case FieldType::kLogical: field.length = 1; field.decimals = 0; break;
      case FieldType::kMemo: field.length = 10; field.decimals = 0; break;
      default: return refuse("only C, N, D, L and M fields are created");
    }
    field.offset = offset;
    offset += field.length;
    header.fields.push_back(std::move(field));
  }
  // The record length, delete byte included, must fit the 16-bit field that stores it.
  if (offset > 65535) return Status::Error(ErrorKind::kInvalidArgument, "", "records longer than 65535 bytes");
  header.version = header.HasMemoFields() ? kVersionFoxProMemo : kVersionPlain;
  // The fixed part, one descriptor per field and the end byte.
  header.header_length = static_cast<uint32_t>(kFileHeaderSize + kDescriptorSize * specs.size() + 1);
  header.record_length = offset;
  header.code_page = kCodePage1252;
  StampToday(header);
  return Status::Ok();
}

// Only the fixed part is filled; every byte not set stays zero.
std::string SerializeFileHeader(const TableHeader& header) {
  std::string bytes(kFileHeaderSize, '\0');
  bytes[0] = static_cast<char>(header.version);
  // Byte 1 holds the year minus 1900, held to 0..255: 2024 is written as 124.
  bytes[1] = static_cast<char>(std::clamp(header.update_year - 1900, 0, 255));
  bytes[2] = static_cast<char>(header.update_month);
  bytes[3] = static_cast<char>(header.update_day);
  Put32(bytes, 4, header.record_count);
  Put16(bytes, 8, header.header_length);
  Put16(bytes, 10, header.record_length);
  bytes[28] = static_cast<char>(header.table_flags);
  bytes[29] = static_cast<char>(header.code_page);
  return bytes;
}

// Assumes header_length has room for every descriptor and the end byte, as BuildHeader computes it
// or ParseHeader has checked it.
std::string SerializeHeader(const TableHeader& header) {
  std::string bytes = SerializeFileHeader(header);
  bytes.resize(header.header_length, '\0');
  size_t at = kFileHeaderSize;
  for (const Field& field : header.fields) {
    // Names longer than 10 bytes are cut; byte 10 stays zero, which ParseHeader's NUL cut relies
    // on.
    std::copy(field.name.begin(), field.name.begin() + std::min<size_t>(field.name.size(), 10), bytes.begin() + at);
    bytes[at + 11] = static_cast<char>(field.type);
    if (IsVisualFoxPro(header.version)) Put32(bytes, at + 12, field.offset);
    // Mirrors ParseHeader: a character width's high byte goes where decimals would be.
    if (field.type == FieldType::kCharacter) {
      bytes[at + 16] = static_cast<char>(field.length & 0xFF);
      bytes[at + 17] = static_cast<char>(field.length >> 8);
    } else {
      bytes[at + 16] = static_cast<char>(field.length);
      bytes[at + 17] = static_cast<char>(field.decimals);
    }
    bytes[at + 18] = static_cast<char>(field.flags);
    at += kDescriptorSize;
  }
  bytes[at] = kDescriptorEnd;
  return bytes;
}

// Uses the local date, not UTC; localtime_r is the POSIX reentrant form.
void StampToday(TableHeader& header) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  header.update_year = local.tm_year + 1900;
  header.update_month = local.tm_mon + 1;
  header.update_day = local.tm_mday;
}

}  // namespace dbf
