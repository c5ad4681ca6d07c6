#include "platform/dbf/field_codec.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace dbf {
namespace {

bool IsBinary(const Field& field) {
  switch (field.type) {
    case FieldType::kInteger:
    case FieldType::kCurrency:
    case FieldType::kDateTime:
    case FieldType::kNullFlags:
      return true;
    case FieldType::kDouble:
    case FieldType::kGeneral:
    case FieldType::kMemo:
      return field.length != 10;
    default:
      return false;
  }
}

uint64_t GetLittleEndian(std::string_view bytes, size_t size) {
  uint64_t value = 0;
  for (size_t i = size; i-- > 0;) value = (value << 8) | static_cast<uint8_t>(bytes[i]);
  return value;
}

Status DamagedField(const Field& field, const std::string& why) {
  return Status::Error(ErrorKind::kDamaged, "", "field " + field.name + ": " + why);
}

// The civil date of a count of days from 1970-01-01 (proleptic Gregorian).
CalendarDate CivilFromDays(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t day_of_era = days - era * 146097;
  const int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t mp = (5 * day_of_year + 2) / 153;
  CalendarDate date;
  date.day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
  date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  date.year = static_cast<int>(year_of_era + era * 400 + (date.month <= 2));
  return date;
}

// The Julian day number of 1970-01-01.
constexpr int64_t kJulianDayOfEpoch = 2440588;

}  // namespace

std::string_view FieldBytes(const Field& field, std::string_view record) {
  if (field.offset >= record.size()) return {};
  return record.substr(field.offset, field.length);
}

void PutFieldBytes(const Field& field, std::string& record, std::string_view bytes) {
  if (field.offset + field.length > record.size()) return;
  size_t count = std::min<size_t>(bytes.size(), field.length);
  std::memcpy(record.data() + field.offset, bytes.data(), count);
  std::memset(record.data() + field.offset + count, ' ', field.length - count);
}

std::string_view TrimmedText(const Field& field, std::string_view record) {
  std::string_view bytes = FieldBytes(field, record);
  size_t end = bytes.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : bytes.substr(0, end + 1);
}

Status ReadNumber(const Field& field, std::string_view record, double& value, bool* blank) {
  std::string_view text = FieldBytes(field, record);
  size_t begin = text.find_first_not_of(' ');
  value = 0;
  if (blank) *blank = begin == std::string_view::npos;
  if (begin == std::string_view::npos) return Status::Ok();
  size_t end = text.find_last_not_of(' ');
  text = text.substr(begin, end - begin + 1);
  // from_chars takes no leading '+'; some writers put one.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty() || text[0] == '*') return DamagedField(field, "number overflow marks");
  auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (error != std::errc() || rest != text.data() + text.size()) {
    value = 0;
    std::string why(1, '\'');
    why.append(text);
    why.append("' is not a number");
    return DamagedField(field, why);
  }
  return Status::Ok();
}

Status FormatNumber(double value, uint32_t width, uint32_t decimals, std::string& text) {
  if (!std::isfinite(value)) return Status::Error(ErrorKind::kInvalidArgument, "", "not a finite number");
  if (std::fabs(value) >= 1e21) return Status::Error(ErrorKind::kInvalidArgument, "", "number too large");
  if (std::fabs(value) < 1e-30) value = 0;
  // Round the shortest decimal spelling of the value half away from zero, as xBase does: 1.005
  // is stored as 1.01 although its binary value lies a hair below.
  char buffer[512];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
  if (error != std::errc()) return Status::Error(ErrorKind::kInvalidArgument, "", "number too large");
  std::string shortest(buffer, end);
  size_t point = shortest.find('.');
  std::string whole = point == std::string::npos ? shortest : shortest.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : shortest.substr(point + 1);
  bool round_up = fraction.size() > decimals && fraction[decimals] >= '5';
  fraction.resize(decimals, '0');
  std::string digits = whole + fraction;
  if (round_up) {
    size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
      digits.insert(digits.begin(), '1');
    } else {
      ++digits[i - 1];
    }
  }
  whole = digits.substr(0, digits.size() - decimals);
  fraction = digits.substr(digits.size() - decimals);
  std::string number = whole + (decimals > 0 ? "." + fraction : "");
  bool zero = digits.find_first_not_of('0') == std::string::npos;
  // A negative value that rounds to zero is written without its sign.
  if (value < 0 && !zero) number.insert(number.begin(), '-');
  if (number.size() > width) {
    return Status::Error(ErrorKind::kInvalidArgument, "", number + " does not fit in " + std::to_string(width));
  }
  text.assign(width - number.size(), ' ');
  text += number;
  return Status::Ok();
}

Status WriteNumber(const Field& field, std::string& record, double value) {
  std::string text;
  Status status = FormatNumber(value, field.length, field.decimals, text);
  if (!status.ok()) return Status::Error(status.kind(), "", "field " + field.name + ": " + status.message());
  PutFieldBytes(field, record, text);
  return Status::Ok();
}

bool IsValidDate(const CalendarDate& date) {
  if (date.year < 0 || date.year > 9999 || date.month < 1 || date.month > 12 || date.day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
  return date.day <= kDays[date.month - 1] + (date.month == 2 && leap ? 1 : 0);
}

Status ReadDate(const Field& field, std::string_view record, CalendarDate& date) {
  std::string_view text = FieldBytes(field, record);
  date = CalendarDate();
  if (text.size() < 8) return DamagedField(field, "date cut short");
  // As the other xBase engines read the field (one index file is shared with them, so a key must
  // be theirs): each byte counts as the digit of its value less '0', whatever it is (signed, as
  // their C char is), and the year, month and day so made name the date when they name a real
  // day; otherwise the field holds the empty date. "2020013 " is thus 14 January 2020, while
  // "20201301", "00000000" and blanks are empty.
  auto digit = [&](size_t at) { return int(static_cast<signed char>(text[at])) - '0'; };
  const CalendarDate parsed{((digit(0) * 10 + digit(1)) * 10 + digit(2)) * 10 + digit(3),
                            digit(4) * 10 + digit(5), digit(6) * 10 + digit(7)};
  if (IsValidDate(parsed)) date = parsed;
  return Status::Ok();
}

Status WriteDate(const Field& field, std::string& record, const CalendarDate& date) {
  if (date.empty()) {
    PutFieldBytes(field, record, "");
    return Status::Ok();
  }
  if (!IsValidDate(date)) return Status::Error(ErrorKind::kInvalidArgument, "", "field " + field.name + ": no such date");
  // IsValidDate bounds every part, so the text is exactly eight digits.
  char text[8];
  const int parts[] = {date.year / 100, date.year % 100, date.month, date.day};
  for (int i = 0; i < 4; ++i) {
    text[2 * i] = static_cast<char>('0' + parts[i] / 10);
    text[2 * i + 1] = static_cast<char>('0' + parts[i] % 10);
  }
  PutFieldBytes(field, record, std::string_view(text, sizeof text));
  return Status::Ok();
}

std::optional<bool> ReadLogical(const Field& field, std::string_view record) {
  std::string_view bytes = FieldBytes(field, record);
  if (bytes.empty()) return std::nullopt;
  switch (bytes[0]) {
    case 'T': case 't': case 'Y': case 'y': return true;
    case 'F': case 'f': case 'N': case 'n': return false;
    default: return std::nullopt;
  }
}

void WriteLogical(const Field& field, std::string& record, std::optional<bool> value) {
  PutFieldBytes(field, record, value ? (*value ? "T" : "F") : " ");
}

Status ReadMemoBlock(const Field& field, std::string_view record, uint32_t& block) {
  std::string_view bytes = FieldBytes(field, record);
  block = 0;
  if (field.length == 4) {
    block = static_cast<uint32_t>(GetLittleEndian(bytes, 4));
    return Status::Ok();
  }
  size_t begin = bytes.find_first_not_of(std::string_view(" \0", 2));
  if (begin == std::string_view::npos) return Status::Ok();
  size_t end = bytes.find_last_not_of(std::string_view(" \0", 2));
  std::string_view digits = bytes.substr(begin, end - begin + 1);
  auto [rest, error] = std::from_chars(digits.data(), digits.data() + digits.size(), block);
  if (error != std::errc() || rest != digits.data() + digits.size()) {
    block = 0;
    return DamagedField(field, "memo reference '" + std::string(digits) + "' is not a block number");
  }
  return Status::Ok();
}

void WriteMemoBlock(const Field& field, std::string& record, uint32_t block) {
  if (field.length == 4) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((block >> (8 * i)) & 0xFF);
    PutFieldBytes(field, record, bytes);
    return;
  }
  if (block == 0) {
    PutFieldBytes(field, record, "");
    return;
  }
  std::string digits = std::to_string(block);
  PutFieldBytes(field, record, std::string(field.length > digits.size() ? field.length - digits.size() : 0, ' ') + digits);
}

int32_t ReadInteger(const Field& field, std::string_view record) {
  std::string_view bytes = FieldBytes(field, record);
  if (bytes.size() < 4) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(GetLittleEndian(bytes, 4)));
}

int64_t ReadCurrency(const Field& field, std::string_view record) {
  std::string_view bytes = FieldBytes(field, record);
  if (bytes.size() < 8) return 0;
  return static_cast<int64_t>(GetLittleEndian(bytes, 8));
}

double ReadDouble(const Field& field, std::string_view record) {
  std::string_view bytes = FieldBytes(field, record);
  if (bytes.size() < 8) return 0;
  uint64_t bits = GetLittleEndian(bytes, 8);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

DateTime ReadDateTime(const Field& field, std::string_view record) {
  std::string_view bytes = FieldBytes(field, record);
  DateTime result;
  if (bytes.size() < 8) return result;
  int64_t julian_day = static_cast<int32_t>(static_cast<uint32_t>(GetLittleEndian(bytes, 4)));
  result.milliseconds = static_cast<uint32_t>(GetLittleEndian(bytes.substr(4), 4));
  if (julian_day > 0 && julian_day < 5373484) result.date = CivilFromDays(julian_day - kJulianDayOfEpoch);
  return result;
}

std::string BlankRecord(const TableHeader& header) {
  std::string record(header.record_length, ' ');
  for (const Field& field : header.fields) {
    if (IsBinary(field) && field.offset + field.length <= record.size()) {
      std::memset(record.data() + field.offset, 0, field.length);
    }
  }
  return record;
}

}  // namespace dbf
