#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/xbase/value.h"

namespace xbase {

// The date settings of the system: dates show as dd/mm/yyyy with four-digit years, and a
// two-digit year typed in a text means 2000 to 2099 (epoch 2000).
inline constexpr std::string_view kDateFormat = "dd/mm/yyyy";
inline constexpr int kEpoch = 2000;
inline constexpr int64_t kMillisPerDay = 86'400'000;
// Julian day numbers of 1 January of the year 0 and 31 December 9999, the range of dates.
inline constexpr int32_t kFirstJulianDay = 1'721'060;
inline constexpr int32_t kLastJulianDay = 5'373'484;

// The day, or the empty date when year, month and day do not name one (years 0 to 9999, as
// the other xBase engines take them).
Date MakeDate(int year, int month, int day);
// Year, month and day of a date; all 0 for the empty date.
void SplitDate(Date date, int& year, int& month, int& day);
Date Today();
// 1 = Sunday ... 7 = Saturday; 0 for the empty date.
int DayOfWeek(Date date);

// "dd/mm/yyyy", or "  /  /    " for the empty date (DtoC).
std::string DateToText(Date date);
// Reads "dd/mm/yyyy" or "dd/mm/yy" (epoch 2000); anything else, blanks included, gives the
// empty date (CtoD).
Date TextToDate(std::string_view text);
// "yyyymmdd", or eight blanks for the empty date (DtoS).
std::string DateToKey(Date date);
// Reads "yyyymmdd"; anything else gives the empty date (StoD).
Date KeyToDate(std::string_view key);

Timestamp MakeTimestamp(Date date, int64_t millis_of_day);
Timestamp Now();
Date TimestampDate(Timestamp timestamp);
int64_t TimestampMillisOfDay(Timestamp timestamp);
// "yyyymmddhhmmssfff" (17 digits), or 17 blanks for the empty timestamp.
std::string TimestampToKey(Timestamp timestamp);
// Reads 8, 12, 14 or 17 digits of "yyyymmddhhmmssfff"; anything else gives the empty timestamp.
Timestamp KeyToTimestamp(std::string_view key);
// "dd/mm/yyyy hh:mm:ss.fff"; the empty timestamp gives "".
std::string TimestampToText(Timestamp timestamp);
// Reads "dd/mm/yyyy[ hh:mm[:ss[.fff]]]"; anything else gives the empty timestamp.
Timestamp TextToTimestamp(std::string_view text);

// Dates and times by a pattern: in a date pattern "yyyy", "yy", "mm" and "dd" stand for the
// year, the year's last two digits, the month and the day; in a time pattern "hh", "mm", "ss"
// and "fff" for hours, minutes, seconds and milliseconds (letters in any case). Other
// characters are copied when formatting and must match when parsing. A time being parsed may
// end before any separator of its pattern (the seconds and milliseconds are optional: "09:15"
// and "09:15:00" fit "hh:mm:ss.fff"). Parsing anything that does not fit gives the empty date,
// or -1 for a time.
std::string FormatDate(Date date, std::string_view pattern);
Date ParseDate(std::string_view text, std::string_view pattern);
std::string FormatTime(int64_t millis_of_day, std::string_view pattern);
int64_t ParseTime(std::string_view text, std::string_view pattern);

}  // namespace xbase
