/*
 * Converts between money held as whole cents and its decimal text, digit by digit, with no
 * floating point anywhere. ParseNumber is the shared reader behind ParseCents, for stored number
 * fields, and ParseAmountText, for typed amounts that may carry thousands commas. PlainText
 * renders the magnitude with two decimals. FormatCents and AmountText shape that into a
 * right-aligned field or a comma-grouped amount, and FitsField just tries FormatCents. Parsing is
 * all-or-nothing: on any failure `cents` is left 0.
 */
#include "funds/fund_money.h"

#include <limits>

#include "platform/xbase/blanks.h"

namespace funds {

namespace {

constexpr int64_t kMaxCents = std::numeric_limits<int64_t>::max();

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Appends a digit to a magnitude; false past the int64 range.
bool AddDigit(int64_t& value, char digit) {
  const int64_t d = digit - '0';
  // Overflow test before multiplying: value * 10 + d stays within int64 exactly when value <= (max
  // - d) / 10, so the product itself never overflows.
  if (value > (kMaxCents - d) / 10) return false;
  value = value * 10 + d;
  return true;
}

// The cents of [sign] digits [. digits]; with `allow_commas` the whole digits may be grouped
// by thousands commas.
bool ParseNumber(std::string_view text, int decimals, bool allow_commas, int64_t& cents) {
  cents = 0;
  bool negative = false;
  // A single leading sign is taken, and the magnitude is negated only at the end; a lone "-"
  // leaves nothing, which the emptiness check below rejects.
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  const size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // Too many decimals fail instead of rounding, so "1.005" is refused with two decimals.
  if (fraction.size() > size_t(decimals)) return false;
  if (whole.empty() && fraction.empty()) return false;
  int64_t value = 0;
  size_t since_comma = 0;
  bool saw_comma = false;
  for (char c : whole) {
    if (c == ',' && allow_commas) {
      // Thousands groups: one to three digits first, then exactly three.
      if (since_comma == 0 || (saw_comma && since_comma != 3)) return false;
      // A comma is refused as the first character of the digits or straight after another comma;
      // every group after a comma must hold exactly three digits, checked at the next comma and
      // after the loop.
      saw_comma = true;
      since_comma = 0;
      continue;
    }
    if (!IsDigit(c) || !AddDigit(value, c)) return false;
    ++since_comma;
  }
  if (saw_comma && since_comma != 3) return false;
  // Fraction digits continue the same magnitude, so "12.5" is 125 here and the scaling below makes
  // it 1250.
  for (char c : fraction) {
    if (!IsDigit(c) || !AddDigit(value, c)) return false;
  }
  // Scales to cents: no fraction digits multiply by 100, one by 10, two leave it. For "-3.5" this
  // gives 35, then 350, then -350.
  for (size_t scale = fraction.size(); scale < 2; ++scale) {
    if (value > kMaxCents / 10) return false;
    value *= 10;
  }
  cents = negative ? -value : value;
  return true;
}

// The digits of |cents| with the point before the last two: "1249.50", "0.05".
std::string PlainText(int64_t cents) {
  // The magnitude as unsigned, so that the lowest int64 has one.
  uint64_t magnitude = cents < 0 ? uint64_t(0) - uint64_t(cents) : uint64_t(cents);
  std::string digits = std::to_string(magnitude);
  // Padding to at least three digits guarantees a whole digit: 5 becomes "005" and then "0.05",
  // while 124950 gives "1249.50".
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return digits.substr(0, digits.size() - 2) + "." + digits.substr(digits.size() - 2);
}

}  // namespace

bool ParseCents(std::string_view text, int decimals, int64_t& cents) {
  cents = 0;
  if (decimals < 0 || decimals > 2) return false;
  const std::string trimmed(xbase::TrimBlanks(text));
  // A blank field reads as 0 and succeeds, unlike ParseAmountText.
  if (trimmed.empty()) return true;
  if (!ParseNumber(trimmed, decimals, false, cents)) {
    cents = 0;
    return false;
  }
  return true;
}

bool FormatCents(int64_t cents, uint32_t width, uint32_t decimals, std::string& text) {
  text.clear();
  std::string number = PlainText(cents);  // "whole.ff"
  // The point sits three characters from the end of "whole.ff".
  const size_t point = number.size() - 3;
  if (decimals >= 2) {
    number.append(decimals - 2, '0');
  } else {
    // Fewer decimals than cents: only when the cents dropped are zeros.
    const std::string dropped = number.substr(point + 1 + decimals);
    // With decimals 1, cents 1250 gives "12.50", the dropped "0" passes and the text becomes
    // "12.5"; 1255 would fail. With decimals 0 the point goes too.
    if (dropped.find_first_not_of('0') != std::string::npos) return false;
    number.resize(decimals == 0 ? point : point + 1 + decimals);
  }
  // The sign is added after the decimals are fixed, so it counts toward the width: -1200 in width
  // 6 with decimals 2 is "-12.00", exactly filling it.
  if (cents < 0) number.insert(number.begin(), '-');
  if (number.size() > width) return false;
  text.assign(width - number.size(), ' ');
  text += number;
  return true;
}

bool FitsField(int64_t cents, uint32_t width, uint32_t decimals) {
  std::string text;
  return FormatCents(cents, width, decimals, text);
}

bool ParseAmountText(std::string_view text, int64_t& cents) {
  const std::string trimmed(xbase::TrimBlanks(text));
  // Unlike ParseCents, a blank amount is a failure; commas are accepted and two decimals at most.
  if (trimmed.empty()) {
    cents = 0;
    return false;
  }
  if (!ParseNumber(trimmed, 2, true, cents)) {
    cents = 0;
    return false;
  }
  return true;
}

std::string AmountText(int64_t cents) {
  const std::string plain = PlainText(cents);
  const std::string whole = plain.substr(0, plain.size() - 3);
  std::string grouped;
  for (size_t i = 0; i < whole.size(); ++i) {
    // A comma goes before each digit that starts a group of three counted from the right, so
    // "1234567" becomes "1,234,567".
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(whole[i]);
  }
  return (cents < 0 ? "-" : "") + grouped + plain.substr(plain.size() - 3);
}

}  // namespace funds
