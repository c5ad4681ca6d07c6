#pragma once

#include <string>
#include <string_view>

// The arithmetic of the pop-up calculator (TMiniCalculator), without a window: the state of a
// pocket calculator that works left to right, one function at a time.
//
// State (the calculator's members): display (nDisplay), the operand being entered or last entered
// (nValue), the running result (nAcumulator), the memory (nMemory), the decimal position (nDecPos:
// 0 before a point is typed, then 1 + the decimals typed), the pending operation (cOperation) and
// the one before it (cLastOper), each one of ' ', '+', '-', '*', '/', '=', '%', and whether the
// next digit starts a new number (lClear).
//
// Rules worth knowing:
//  - Operators apply left to right: 2 + 3 * 4 = gives 20. Pressing "=" again repeats the last
//    operation with the same operand (2 + 3 = = = shows 5, 8, 11).
//  - "%" after "+" or "-" adds or takes that percentage of the running result (200 + 10 % shows
//    220); after "*" it gives the percentage, after "/" the quotient times 100.
//  - A division by zero gives 0, and so does a result too large for a number.
//  - At most four decimals are typed; a fifth is ignored. Integer digits are taken while the
//    display text is shorter than 18 characters.
//  - Backspace takes back the last typed decimal, then the decimal point, then integer digits.
class CalculatorEngine {
 public:
  // Performs one function and answers whether `key` names one (an unknown key changes nothing):
  //   "0".."9"            a digit of the number being entered;
  //   "." or ","          the decimal point;
  //   "+" "-" "*" "/" "=" "%"  the operators;
  //   "C"                 clear all (the memory stays);
  //   "Delete"            clear entry: the number being entered goes back to 0;
  //   "BackSpace"         takes back the last typed character (clear entry when no number is
  //                       being entered);
  //   "MC" "MR" "MS" "M+" memory clear, recall, store, add the display.
  // The clipboard functions "Copy" and "Paste" belong to the window; see CopyText and PasteText.
  bool Process(std::string_view key);

  // "Copy": the display written 16 wide with 4 decimals, left-trimmed, with "." replaced by the
  // decimal separator.
  std::string CopyText() const;
  // "Paste": the number at the start of `text` becomes the display and the operand, and the next
  // digit starts a new number. Thousands separators are dropped: with "," as the decimal
  // separator every "." is removed and every "," read as the point; otherwise every "," is
  // removed. Text that does not start with a number (blanks aside) gives 0.
  void PasteText(std::string_view text);

  // nDisplay: stores the value (one that is not finite as 0) and answers the stored value; the
  // rest of the state is left as it is.
  double SetDisplay(double value);
  double display() const { return display_; }
  double value() const { return value_; }
  double accumulator() const { return accumulator_; }
  double memory() const { return memory_; }
  int decimal_position() const { return decimal_position_; }
  char operation() const { return operation_; }
  char last_operation() const { return last_operation_; }
  bool clear_pending() const { return clear_pending_; }

  // The display as the user sees it: the display through the picture (cPicture, by default
  // "999,999.99"), trimmed. A value whose integer part does not fit the picture is shown with
  // the picture widened by as many thousands groups (or digits) as it needs, so the display never
  // shows asterisks; the value itself is kept exact either way.
  std::string DisplayText() const;
  const std::string& picture() const { return picture_; }
  void set_picture(std::string picture) { picture_ = std::move(picture); }

  // The application's decimal separator for Copy and Paste; "." by default.
  char decimal_separator() const { return decimal_separator_; }
  void set_decimal_separator(char separator) { decimal_separator_ = separator; }

 private:
  void TypeDigit(int digit);
  void BackSpace();
  void ClearEntry();
  void ClearAll();
  void Operator(char key);

  double display_ = 0;
  double value_ = 0;
  double accumulator_ = 0;
  double memory_ = 0;
  int decimal_position_ = 0;
  char operation_ = ' ';
  char last_operation_ = ' ';
  bool clear_pending_ = true;
  std::string picture_ = "999,999.99";
  char decimal_separator_ = '.';
};
