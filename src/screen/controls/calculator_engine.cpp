#include "screen/controls/calculator_engine.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/xbase/blanks.h"
#include "platform/xbase/transform.h"
#include "platform/xbase/value.h"

namespace {

constexpr int kMaxDecimals = 4;
constexpr int kMaxDisplayText = 18;
constexpr double kPowersOfTen[] = {1, 10, 100, 1000, 10000};

// Typed numbers have at most four decimals. Below this size they are held as a count of
// ten-thousandths while a digit is added or taken back, so that 1.15 does not lose its last
// digit to the binary fraction 1.1499999...
constexpr double kLargestScaled = 9e14;

double Finite(double number) { return std::isfinite(number) ? number : 0; }

double Divide(double dividend, double divisor) { return divisor == 0 ? 0 : Finite(dividend / divisor); }

// `number` (at most four decimals) cut, not rounded, to `decimals` decimals.
double TruncateDecimals(double number, int decimals) {
  if (std::fabs(number) >= kLargestScaled) return std::trunc(number * kPowersOfTen[decimals]) / kPowersOfTen[decimals];
  auto scaled = static_cast<int64_t>(std::llround(number * kPowersOfTen[kMaxDecimals]));
  scaled /= static_cast<int64_t>(kPowersOfTen[kMaxDecimals - decimals]);
  return static_cast<double>(scaled) / kPowersOfTen[decimals];
}

// `number`, which has `position` - 1 decimals, with the digit `digit` appended as decimal number
// `position`.
double AppendDecimal(double number, int digit, int position) {
  if (std::fabs(number) >= kLargestScaled) return number + digit / kPowersOfTen[position];
  auto scaled = static_cast<int64_t>(std::llround(number * kPowersOfTen[position - 1]));
  return static_cast<double>(scaled * 10 + digit) / kPowersOfTen[position];
}

// The picture's integer part made wider: one more thousands group when it groups, else one more
// digit, in front of its first digit placeholder.
std::string WidenPicture(const std::string& picture) {
  size_t template_start = 0;
  if (!picture.empty() && picture[0] == '@') {
    size_t blank = picture.find(' ');
    template_start = blank == std::string::npos ? picture.size() : blank + 1;
  }
  size_t first_digit = picture.find_first_of("9#", template_start);
  if (first_digit == std::string::npos) return picture;
  bool grouped = picture.find(',', template_start) != std::string::npos;
  std::string widened = picture;
  widened.insert(first_digit, grouped ? "999," : "9");
  return widened;
}

// Transform shows a number too wide for its picture as asterisks.
bool IsOverflow(const std::string& text) {
  bool any_star = false;
  for (char c : text) {
    if (c == '*') {
      any_star = true;
    } else if (c != ' ' && c != ',' && c != '.') {
      return false;
    }
  }
  return any_star;
}

}  // namespace

bool CalculatorEngine::Process(std::string_view key) {
  if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') {
    TypeDigit(key[0] - '0');
  } else if (key == "." || key == ",") {
    if (decimal_position_ == 0) decimal_position_ = 1;
  } else if (key.size() == 1 && std::string_view("+-*/=%").find(key[0]) != std::string_view::npos) {
    Operator(key[0]);
  } else if (key == "C") {
    ClearAll();
  } else if (key == "Delete") {
    ClearEntry();
  } else if (key == "BackSpace") {
    BackSpace();
  } else if (key == "MC") {
    memory_ = 0;
  } else if (key == "MR") {
    if (memory_ != 0) {
      display_ = value_ = memory_;
      clear_pending_ = true;
      // A recalled number is whole: a point typed before it must not carry into the next number.
      decimal_position_ = 0;
    }
  } else if (key == "MS") {
    memory_ = display_;
  } else if (key == "M+") {
    memory_ = Finite(memory_ + display_);
  } else {
    return false;
  }
  return true;
}

void CalculatorEngine::TypeDigit(int digit) {
  if (clear_pending_) {
    clear_pending_ = false;
    display_ = 0;
  } else if (display_ < 0) {
    digit = -digit;
  }
  if (decimal_position_ == 0) {
    if (DisplayText().size() < kMaxDisplayText) display_ = display_ * 10 + digit;
  } else if (decimal_position_ <= kMaxDecimals) {
    display_ = AppendDecimal(display_, digit, decimal_position_);
    ++decimal_position_;
  }
  value_ = display_;
}

void CalculatorEngine::BackSpace() {
  if (clear_pending_) {
    ClearEntry();
    return;
  }
  if (decimal_position_ > 0) {
    --decimal_position_;
    // At position 0 only the point goes: the number has no decimals left to cut.
    if (decimal_position_ > 0) display_ = TruncateDecimals(display_, decimal_position_ - 1);
  } else {
    display_ = std::trunc(display_ / 10);
  }
  value_ = display_;
}

void CalculatorEngine::ClearEntry() {
  display_ = 0;
  value_ = 0;
  decimal_position_ = 0;
  clear_pending_ = true;
}

void CalculatorEngine::ClearAll() {
  operation_ = ' ';
  last_operation_ = ' ';
  accumulator_ = 0;
  ClearEntry();
}

void CalculatorEngine::Operator(char key) {
  char pending = operation_;
  if (clear_pending_ && pending == '=') {
    // "=" again repeats the last operation with the same operand.
    pending = key == '=' ? last_operation_ : ' ';
    operation_ = pending;
  }
  if (key == '%') {
    switch (pending) {
      case '+':
        display_ = Finite(accumulator_ + accumulator_ * value_ / 100);
        break;
      case '-':
        display_ = Finite(accumulator_ - accumulator_ * value_ / 100);
        break;
      case '*':
        display_ = Finite(accumulator_ * value_ / 100);
        value_ = display_;
        break;
      case '/': {
        double percent_of = value_;
        display_ = Finite(Divide(accumulator_, value_) * 100);
        accumulator_ = percent_of;
        value_ = display_;
        break;
      }
      default:
        break;
    }
  } else {
    switch (pending) {
      case '+':
        display_ = Finite(accumulator_ + value_);
        break;
      case '-':
        display_ = Finite(accumulator_ - value_);
        break;
      case '*':
        display_ = Finite(accumulator_ * value_);
        break;
      case '/':
        display_ = Divide(accumulator_, value_);
        break;
      default:
        break;
    }
    if (pending != '%') accumulator_ = display_;
  }
  last_operation_ = pending;
  operation_ = key;
  clear_pending_ = true;
  decimal_position_ = 0;
}

std::string CalculatorEngine::CopyText() const {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%16.4f", display_);
  std::string text(buffer);
  text.erase(0, text.find_first_not_of(' '));
  for (char& c : text) {
    if (c == '.') c = decimal_separator_;
  }
  return text;
}

void CalculatorEngine::PasteText(std::string_view text) {
  std::string cleaned;
  for (char c : text) {
    if (decimal_separator_ == ',') {
      if (c == '.') continue;
      cleaned.push_back(c == ',' ? '.' : c);
    } else if (c != ',') {
      cleaned.push_back(c);
    }
  }
  // The number at the start of the text, as Val() reads it: blanks, a sign, digits, a point and
  // digits; the first other character ends it.
  size_t pos = cleaned.find_first_not_of(" \t\r\n");
  if (pos == std::string::npos) pos = cleaned.size();
  bool negative = false;
  if (pos < cleaned.size() && (cleaned[pos] == '-' || cleaned[pos] == '+')) negative = cleaned[pos++] == '-';
  size_t start = pos;
  while (pos < cleaned.size() && cleaned[pos] >= '0' && cleaned[pos] <= '9') ++pos;
  if (pos < cleaned.size() && cleaned[pos] == '.') {
    ++pos;
    while (pos < cleaned.size() && cleaned[pos] >= '0' && cleaned[pos] <= '9') ++pos;
  }
  double number = 0;
  if (pos - start > 1 || (pos - start == 1 && cleaned[start] != '.')) {
    auto [end, error] = std::from_chars(cleaned.data() + start, cleaned.data() + pos, number, std::chars_format::fixed);
    if (error != std::errc()) number = 0;
  }
  number = Finite(negative ? -number : number);
  display_ = value_ = number;
  clear_pending_ = true;
  decimal_position_ = 0;
}

double CalculatorEngine::SetDisplay(double value) {
  display_ = Finite(value);
  return display_;
}

std::string CalculatorEngine::DisplayText() const {
  std::string picture = picture_;
  std::string text = xbase::Transform(xbase::Value::Number(display_, kMaxDecimals), picture);
  // A number has at most 309 integer digits; the limit only guards against a picture that no
  // widening helps.
  for (int widened = 0; IsOverflow(text) && widened < 120; ++widened) {
    std::string wider = WidenPicture(picture);
    if (wider == picture) break;
    picture = std::move(wider);
    text = xbase::Transform(xbase::Value::Number(display_, kMaxDecimals), picture);
  }
  return std::string(xbase::TrimBlanks(text));
}
