#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dbf/status.h"
#include "platform/dbf/table_header.h"

namespace dbf {

// Reading and writing field contents inside a record buffer (byte 0 the delete flag, then the
// fields at their offsets). The byte layouts are those of table_header.h. Readers of damaged
// contents answer kDamaged or an empty value; nothing here reads past the buffer.

// The field's bytes as stored. requires: `record` is a whole record of the field's table.
std::string_view FieldBytes(const Field& field, std::string_view record);
// Stores `bytes` in the field, cut to its width or padded with blanks (every byte is kept).
void PutFieldBytes(const Field& field, std::string& record, std::string_view bytes);

// Text without trailing blanks (leading blanks and zero bytes stay).
std::string_view TrimmedText(const Field& field, std::string_view record);

// N and F fields. A blank field reads as 0 with `blank` set. Text that is not a number is kDamaged.
Status ReadNumber(const Field& field, std::string_view record, double& value, bool* blank = nullptr);
// The number written as the field's text: right-aligned, rounded to the field's decimals.
// kInvalidArgument when it does not fit the width (the record is then left as it was).
Status WriteNumber(const Field& field, std::string& record, double value);
// Formats `value` as an N field of this width and decimals would hold it.
Status FormatNumber(double value, uint32_t width, uint32_t decimals, std::string& text);

// D fields: a calendar date, or empty.
struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;
  bool empty() const { return year == 0 && month == 0 && day == 0; }
  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};
bool IsValidDate(const CalendarDate& date);
// The date the field's YYYYMMDD names, years 0 to 9999; bytes that name no real day (blanks,
// zeros, a month 13) read as the empty date, as other engines read them. kDamaged only for a
// field shorter than eight bytes.
Status ReadDate(const Field& field, std::string_view record, CalendarDate& date);
// kInvalidArgument for a date that does not exist (the empty date writes blanks).
Status WriteDate(const Field& field, std::string& record, const CalendarDate& date);

// L fields: true for 'T', 't', 'Y', 'y'; false for 'F', 'f', 'N', 'n'; nullopt for anything else.
std::optional<bool> ReadLogical(const Field& field, std::string_view record);
// 'T', 'F', or a blank for nullopt.
void WriteLogical(const Field& field, std::string& record, std::optional<bool> value);

// M (and G, and B of width 10) fields: the first block of the memo, 0 when there is none.
// Digits that are not a block number are kDamaged.
Status ReadMemoBlock(const Field& field, std::string_view record, uint32_t& block);
void WriteMemoBlock(const Field& field, std::string& record, uint32_t block);

// The binary fields of Visual FoxPro tables, read as their layouts give them.
int32_t ReadInteger(const Field& field, std::string_view record);           // I
int64_t ReadCurrency(const Field& field, std::string_view record);          // Y, in ten-thousandths
double ReadDouble(const Field& field, std::string_view record);             // B of width 8
struct DateTime {
  CalendarDate date;   // empty when the Julian day is 0
  uint32_t milliseconds = 0;
};
DateTime ReadDateTime(const Field& field, std::string_view record);         // T

// A blank record: live flag and every field blank (binary fields zero).
std::string BlankRecord(const TableHeader& header);

}  // namespace dbf
