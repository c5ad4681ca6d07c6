#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dbf/status.h"

namespace dbf {

// The kinds of index key and how their bytes are made. A tag's keys all have the tag's length.
//
// - Character: the text's code-page 1252 bytes as they stand, padded with blanks (cut) to the
//   key length. The bytes are stored raw, not translated, and are ordered by the Spanish
//   collation of xbase::CollationWeight, position by position. For texts made of plain ASCII
//   letters, digits and punctuation that order is the byte order, so an engine that compares
//   bytes reads and seeks such a file correctly; only accented capitals and small letters sort
//   differently (after their base letter here, by code point there).
// - Numeric: the IEEE double, most significant byte first; a value of zero or more gets its sign
//   bit set, a negative value has every bit inverted, so that the bytes compare in the order of
//   the numbers. -0 is stored as 0.
// - Date: the Julian day number (1 January 2000 is 2451545) as a numeric key; a blank date is 0.
// - Logical: one byte, "T" or "F".
enum class KeyType { kCharacter, kNumeric, kDate, kLogical };

// The longest key a tag may have.
inline constexpr size_t kMaxKeyLength = 240;

std::string CharacterKey(std::string_view text, size_t key_length);
std::string NumericKey(double value);
// The Julian day number of a calendar date (proleptic Gregorian), the value of a date key.
int32_t JulianDay(int year, int month, int day);
// requires: `yyyymmdd` is eight digits or eight blanks (a blank date).
std::string DateKeyFromText(std::string_view yyyymmdd);
std::string DateKey(int32_t julian_day);
std::string LogicalKey(bool value);

// <0, 0 or >0. Character keys compare by collation weight, the others byte by byte. Compares
// the first min(left, right) bytes, then the shorter first: a partial key ranks just before the
// keys it begins.
int CompareKeys(KeyType type, std::string_view left, std::string_view right);

// What a tag asks of a record: its key and whether the tag's condition holds for it. The binding
// to a compiled key expression and condition lives above; any function of the record will do.
class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual KeyType type() const = 0;
  virtual size_t length() const = 0;
  // `record` is a whole record buffer, the delete flag in byte 0. Sets `key` (length() bytes) and
  // `included` (the condition holds). An error means the key cannot be made for this record.
  // The record's number is not known here: a key that asks for it (RecNo()) is an error.
  virtual Status Evaluate(std::string_view record, std::string& key, bool& included) = 0;
  // The same for the record numbered `record_number` (from 1), which a key or condition may ask
  // for. The index always evaluates this way; a source that does not need the number keeps this
  // default.
  virtual Status EvaluateRecord([[maybe_unused]] uint32_t record_number, std::string_view record, std::string& key,
                                bool& included) {
    return Evaluate(record, key, included);
  }
  // Whether EvaluateBytes answers for any record.
  virtual bool EvaluatesBytes() const { return false; }
  // The same from the record's bytes alone, for a source that reads them directly: safe to call
  // from several threads at once. False, with nothing set, when the record needs EvaluateRecord
  // (which also gives its errors).
  virtual bool EvaluateBytes([[maybe_unused]] std::string_view record, [[maybe_unused]] std::string& key,
                             [[maybe_unused]] bool& included) const {
    return false;
  }
};

// The table's records as a bulk build reads them.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  virtual uint32_t RecordCount() = 0;
  // requires: 1 <= record_number <= RecordCount().
  virtual Status ReadRecord(uint32_t record_number, std::string& record) = 0;
  // `count` records from `first` laid end to end, as ReadRecord reads them one by one.
  virtual Status ReadRecords(uint32_t first, uint32_t count, std::string& records) {
    records.clear();
    std::string record;
    for (uint32_t number = first; number < first + count; ++number) {
      if (Status status = ReadRecord(number, record); !status.ok()) return status;
      records += record;
    }
    return Status::Ok();
  }
};

}  // namespace dbf
