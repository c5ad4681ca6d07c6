#include "platform/xbase/dates.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/xbase/blanks.h"

namespace xbase {
namespace {

// Julian day numbers of the proleptic Gregorian calendar (Fliegel and Van Flandern).
int32_t JulianFromCivil(int year, int month, int day) {
  const int a = (14 - month) / 12;
  const int y = year + 4800 - a;
  const int m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Reads exactly `count` digits at `position`; -1 when a byte there is not a digit.
int Digits(std::string_view text, size_t position, size_t count) {
  if (position + count > text.size()) return -1;
  int number = 0;
  for (size_t i = position; i < position + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    number = number * 10 + (text[i] - '0');
  }
  return number;
}

// Reads a run of 1 or 2 digits (or up to 4 when `max_digits` says so) at `position`.
bool ReadNumber(std::string_view text, size_t& position, size_t max_digits, int& number, size_t& digits) {
  number = 0;
  digits = 0;
  while (position < text.size() && digits < max_digits && text[position] >= '0' && text[position] <= '9') {
    number = number * 10 + (text[position] - '0');
    ++position;
    ++digits;
  }
  return digits > 0;
}

}  // namespace

Date MakeDate(int year, int month, int day) {
  if (year < 0 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return Date{};
  return Date{JulianFromCivil(year, month, day)};
}

void SplitDate(Date date, int& year, int& month, int& day) {
  if (date.empty()) {
    year = month = day = 0;
    return;
  }
  const int a = date.julian + 32044;
  const int b = (4 * a + 3) / 146097;
  const int c = a - 146097 * b / 4;
  const int d = (4 * c + 3) / 1461;
  const int e = c - 1461 * d / 4;
  const int m = (5 * e + 2) / 153;
  day = e - (153 * m + 2) / 5 + 1;
  month = m + 3 - 12 * (m / 10);
  year = 100 * b + d - 4800 + m / 10;
}

Date Today() { return TimestampDate(Now()); }

int DayOfWeek(Date date) {
  if (date.empty()) return 0;
  return (date.julian + 1) % 7 + 1;  // Julian day 0 was a Monday
}

std::string DateToText(Date date) {
  if (date.empty()) return "  /  /    ";
  int year, month, day;
  SplitDate(date, year, month, day);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", day, month, year);
  return buffer;
}

Date TextToDate(std::string_view text) {
  text = TrimBlanks(text);
  size_t position = 0;
  int day, month, year;
  size_t digits;
  if (!ReadNumber(text, position, 2, day, digits) || position >= text.size() || text[position++] != '/') return Date{};
  if (!ReadNumber(text, position, 2, month, digits) || position >= text.size() || text[position++] != '/') return Date{};
  if (!ReadNumber(text, position, 4, year, digits) || position != text.size()) return Date{};
  if (digits <= 2) {
    year += kEpoch;
  } else if (digits != 4) {
    return Date{};
  }
  return MakeDate(year, month, day);
}

std::string DateToKey(Date date) {
  if (date.empty()) return std::string(8, ' ');
  int year, month, day;
  SplitDate(date, year, month, day);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", year, month, day);
  return buffer;
}

Date KeyToDate(std::string_view key) {
  if (key.size() != 8) return Date{};
  const int year = Digits(key, 0, 4), month = Digits(key, 4, 2), day = Digits(key, 6, 2);
  if (year < 0 || month < 0 || day < 0) return Date{};
  return MakeDate(year, month, day);
}

Timestamp MakeTimestamp(Date date, int64_t millis_of_day) {
  if (date.empty()) return Timestamp{};
  return Timestamp{int64_t(date.julian) * kMillisPerDay + millis_of_day};
}

Timestamp Now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  const Date today = MakeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return MakeTimestamp(today, ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000LL + millis);
}

Date TimestampDate(Timestamp timestamp) {
  if (timestamp.empty()) return Date{};
  return Date{static_cast<int32_t>(timestamp.millis / kMillisPerDay)};
}

int64_t TimestampMillisOfDay(Timestamp timestamp) { return timestamp.millis % kMillisPerDay; }

std::string TimestampToKey(Timestamp timestamp) {
  if (timestamp.empty()) return std::string(17, ' ');
  const int64_t ms = TimestampMillisOfDay(timestamp);
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%s%02d%02d%02d%03d", DateToKey(TimestampDate(timestamp)).c_str(),
                int(ms / 3'600'000), int(ms / 60'000 % 60), int(ms / 1000 % 60), int(ms % 1000));
  return buffer;
}

Timestamp KeyToTimestamp(std::string_view key) {
  if (key.size() != 8 && key.size() != 12 && key.size() != 14 && key.size() != 17) return Timestamp{};
  const Date date = KeyToDate(key.substr(0, 8));
  if (date.empty()) return Timestamp{};
  int hour = 0, minute = 0, second = 0, millis = 0;
  if (key.size() >= 12 && ((hour = Digits(key, 8, 2)) < 0 || (minute = Digits(key, 10, 2)) < 0)) return Timestamp{};
  if (key.size() >= 14 && (second = Digits(key, 12, 2)) < 0) return Timestamp{};
  if (key.size() == 17 && (millis = Digits(key, 14, 3)) < 0) return Timestamp{};
  if (hour > 23 || minute > 59 || second > 59) return Timestamp{};
  return MakeTimestamp(date, ((hour * 60LL + minute) * 60 + second) * 1000 + millis);
}

std::string TimestampToText(Timestamp timestamp) {
  if (timestamp.empty()) return "";
  const int64_t ms = TimestampMillisOfDay(timestamp);
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%s %02d:%02d:%02d.%03d", DateToText(TimestampDate(timestamp)).c_str(),
                int(ms / 3'600'000), int(ms / 60'000 % 60), int(ms / 1000 % 60), int(ms % 1000));
  return buffer;
}

Timestamp TextToTimestamp(std::string_view text) {
  text = TrimBlanks(text);
  const size_t blank = text.find(' ');
  const Date date = TextToDate(text.substr(0, blank));
  if (date.empty()) return Timestamp{};
  if (blank == std::string_view::npos) return MakeTimestamp(date, 0);
  std::string_view time = TrimBlanks(text.substr(blank));
  int hour = Digits(time, 0, 2), minute = Digits(time, 3, 2), second = 0, millis = 0;
  if (hour < 0 || minute < 0 || time[2] != ':') return Timestamp{};
  if (time.size() > 5) {
    if (time[5] != ':' || (second = Digits(time, 6, 2)) < 0) return Timestamp{};
    if (time.size() > 8 && (time[8] != '.' || time.size() != 12 || (millis = Digits(time, 9, 3)) < 0)) {
      return Timestamp{};
    }
  }
  if (hour > 23 || minute > 59 || second > 59) return Timestamp{};
  return MakeTimestamp(date, ((hour * 60LL + minute) * 60 + second) * 1000 + millis);
}

namespace {

// The pattern token at `position` ("yyyy", "yy", "mm", "dd", "hh", "ss", "fff"), or "".
std::string_view TokenAt(std::string_view pattern, size_t position, bool time) {
  static const char* const kDateTokens[] = {"yyyy", "yy", "mm", "dd"};
  static const char* const kTimeTokens[] = {"fff", "hh", "mm", "ss"};
  for (const char* token : time ? kTimeTokens : kDateTokens) {
    const std::string_view candidate(token);
    if (pattern.size() - position < candidate.size()) continue;
    bool same = true;
    for (size_t i = 0; i < candidate.size(); ++i) {
      same = same && (pattern[position + i] | 0x20) == candidate[i];
    }
    if (same) return candidate;
  }
  return {};
}

void AppendNumber(std::string& out, int64_t number, size_t digits) {
  std::string text = std::to_string(number);
  if (text.size() < digits) text.insert(0, digits - text.size(), '0');
  out += text.substr(text.size() - digits);
}

// Reads a pattern into the numbers of its tokens (by the token's first letter); false when the
// text does not fit.
bool ReadByPattern(std::string_view text, std::string_view pattern, bool time, int64_t numbers[26]) {
  size_t at = 0;
  for (size_t position = 0; position < pattern.size();) {
    const std::string_view token = TokenAt(pattern, position, time);
    if (token.empty()) {
      // A time may stop before any separator of its pattern: "09:15" and "09:15:00" fit
      // "hh:mm:ss.fff", the parts left out counting 0.
      if (time && position > 0 && at == text.size()) return true;
      if (at >= text.size() || text[at] != pattern[position]) return false;
      ++at;
      ++position;
      continue;
    }
    const int value = Digits(text, at, token.size());
    if (value < 0) return false;
    numbers[token[0] - 'a'] = value + (token == "yy" ? kEpoch : 0);
    at += token.size();
    position += token.size();
  }
  return at == text.size();
}

}  // namespace

std::string FormatDate(Date date, std::string_view pattern) {
  int year, month, day;
  SplitDate(date, year, month, day);
  std::string out;
  for (size_t position = 0; position < pattern.size();) {
    const std::string_view token = TokenAt(pattern, position, false);
    if (token.empty()) {
      out += pattern[position++];
      continue;
    }
    if (date.empty()) {
      out.append(token.size(), ' ');
    } else {
      const int number = token[0] == 'y' ? year : token[0] == 'm' ? month : day;
      AppendNumber(out, token == "yy" ? number % 100 : number, token.size());
    }
    position += token.size();
  }
  return out;
}

Date ParseDate(std::string_view text, std::string_view pattern) {
  int64_t numbers[26] = {};
  if (!ReadByPattern(TrimBlanks(text), pattern, false, numbers)) return Date{};
  return MakeDate(int(numbers['y' - 'a']), int(numbers['m' - 'a']), int(numbers['d' - 'a']));
}

std::string FormatTime(int64_t millis_of_day, std::string_view pattern) {
  std::string out;
  for (size_t position = 0; position < pattern.size();) {
    const std::string_view token = TokenAt(pattern, position, true);
    if (token.empty()) {
      out += pattern[position++];
      continue;
    }
    const int64_t number = token[0] == 'h' ? millis_of_day / 3'600'000
                           : token[0] == 'm' ? millis_of_day / 60'000 % 60
                           : token[0] == 's' ? millis_of_day / 1000 % 60
                                             : millis_of_day % 1000;
    AppendNumber(out, number, token.size());
    position += token.size();
  }
  return out;
}

int64_t ParseTime(std::string_view text, std::string_view pattern) {
  int64_t numbers[26] = {};
  if (!ReadByPattern(TrimBlanks(text), pattern, true, numbers)) return -1;
  const int64_t hours = numbers['h' - 'a'], minutes = numbers['m' - 'a'], seconds = numbers['s' - 'a'];
  if (hours > 23 || minutes > 59 || seconds > 59) return -1;
  return ((hours * 60 + minutes) * 60 + seconds) * 1000 + numbers['f' - 'a'];
}

}  // namespace xbase
