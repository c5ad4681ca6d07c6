#pragma once

// The on-disk layout of a table (.dbf) and of its memo file (.fpt), as FoxPro-family engines
// read and write them. Integers in the .dbf are little-endian; in the .fpt big-endian.
//
// Table file (.dbf)
//   0     1  version: 0x03 table without memo fields, 0xF5 table with FoxPro memo fields (.fpt).
//            Read also: 0x02, 0x30/0x31/0x32 (Visual FoxPro, 263-byte backlink after the
//            descriptors), 0x43, 0x63, 0x83/0x8B/0xCB (dBase memo), 0xFB.
//   1     3  date of last update: year - 1900, month, day
//   4     4  record count
//   8     2  header length: the offset of record 1
//   10    2  record length, the delete flag included
//   12   16  reserved (zero)
//   28    1  table flags: 0x01 a structural .cdx exists, 0x02 memo fields (Visual FoxPro)
//   29    1  code page mark: 0x03 Windows 1252
//   30    2  reserved (zero)
//   32  32n  field descriptors, one per field, in record order:
//              0  11  name, upper case, padded with zero bytes
//              11  1  type letter: C N F D L M I Y T B G V (0 for Visual FoxPro's _NullFlags)
//              12  4  offset in the record (Visual FoxPro; zero otherwise, never relied on)
//              16  1  length; for C fields wider than 255 the low byte (FoxPro/Clipper way)
//              17  1  decimals; for C fields the high byte of the length
//              18  1  field flags (Visual FoxPro: 0x01 system, 0x02 nullable, 0x04 binary)
//              19 13  reserved
//   then  1  0x0D, the end of the descriptors; Visual FoxPro tables add 263 bytes here.
// Records follow at the header length, each the record length long: one delete-flag byte
// (' ' live, '*' deleted) then the fields in descriptor order, no separators. 0x1A ends the
// file. Field contents:
//   C  code-page bytes, padded with blanks; every byte is kept, 0 and edge blanks included
//   N, F  the number as text, right-aligned, with a point when it has decimals; blanks when empty
//   D  YYYYMMDD, blanks when empty
//   L  'T', 'F' ('Y', 'N' read too), blank or '?' when unknown
//   M, G, B (width 10)  the first memo block number, ASCII digits right-aligned, blanks when
//            none; with width 4 (Visual FoxPro) a 32-bit integer, 0 when none
//   I  32-bit integer; Y  64-bit integer in ten-thousandths; B (width 8)  IEEE double
//   T  32-bit Julian day number then 32-bit milliseconds since midnight
//   V  bytes, Visual FoxPro varchar
//
// Memo file (.fpt), in blocks of the block size (64 bytes here):
//   0     4  the next free block number (where the next memo is appended)
//   4     2  reserved
//   6     2  block size
//   8   504  reserved (zero); the header fills 512 bytes, so with 64-byte blocks block 8 comes first
// Each memo starts at a block boundary: 4 bytes type (1 text, 0 picture, 2 object), 4 bytes
// length, then the bytes; it fills as many whole blocks as it needs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/status.h"

namespace dbf {

enum class FieldType : char {
  kCharacter = 'C',
  kNumeric = 'N',
  kFloat = 'F',
  kDate = 'D',
  kLogical = 'L',
  kMemo = 'M',
  kInteger = 'I',
  kCurrency = 'Y',
  kDateTime = 'T',
  kDouble = 'B',
  kGeneral = 'G',
  kVarchar = 'V',
  kNullFlags = '0',
};

// A field as the caller asks for it when creating a table.
struct FieldSpec {
  std::string name;  // at most 10 characters; stored upper case
  FieldType type = FieldType::kCharacter;
  uint32_t length = 1;  // C up to 65535; N up to 20; D 8; L 1; M 10
  uint32_t decimals = 0;
};

// A field as a table holds it.
struct Field {
  std::string name;  // upper case, as stored
  FieldType type = FieldType::kCharacter;
  uint32_t length = 0;
  uint32_t decimals = 0;
  uint32_t offset = 0;  // in the record buffer; byte 0 is the delete flag
  uint8_t flags = 0;
};

inline constexpr size_t kFileHeaderSize = 32;
inline constexpr size_t kDescriptorSize = 32;
inline constexpr char kDescriptorEnd = 0x0D;
inline constexpr char kEndOfFile = 0x1A;
inline constexpr uint8_t kVersionPlain = 0x03;
inline constexpr uint8_t kVersionFoxProMemo = 0xF5;
inline constexpr uint8_t kFlagStructuralIndex = 0x01;
inline constexpr uint8_t kCodePage1252 = 0x03;
inline constexpr char kLiveFlag = ' ';
inline constexpr char kDeletedFlag = '*';

struct TableHeader {
  uint8_t version = kVersionPlain;
  int update_year = 0;  // full year
  int update_month = 0;
  int update_day = 0;
  uint32_t record_count = 0;
  uint32_t header_length = 0;
  uint32_t record_length = 0;
  uint8_t table_flags = 0;
  uint8_t code_page = kCodePage1252;
  std::vector<Field> fields;

  bool HasMemoFields() const;
};

// Checks the header bytes (at least the first 32, and the whole header length when the file has
// it) against themselves and against the file size; fills `header`. Every failure is kDamaged
// naming `path`.
Status ParseHeader(std::string_view bytes, uint64_t file_size, const std::string& path, TableHeader& header);

// kDamaged naming `path` when `record_count` records of `header`'s layout do not fit in a file of
// `file_size` bytes: a count that another program wrote wrong, or a file cut short.
Status CheckRecordsFit(const TableHeader& header, uint32_t record_count, uint64_t file_size, const std::string& path);
// Builds the header of a new table, with today's date; refuses (kInvalidArgument) an empty
// structure, a bad or repeated name, a type that cannot be created or a width out of range.
Status BuildHeader(const std::vector<FieldSpec>& specs, TableHeader& header);

// The whole header, header_length bytes, descriptors and 0x0D included.
std::string SerializeHeader(const TableHeader& header);

// The 32-byte file header alone (the part that changes when records are appended).
std::string SerializeFileHeader(const TableHeader& header);

// Sets the update date of `header` to today.
void StampToday(TableHeader& header);

}  // namespace dbf
