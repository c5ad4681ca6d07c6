/*
 * Checks CalculatorEngine by feeding key names to Process and comparing the display text, the
 * number, the memory and the pending state with results worked by hand. Type splits a
 * blank-separated string: numbers are typed digit by digit, every other word is sent as a key
 * name, and each key must be accepted. Further tests cover starting from a set value, entering a
 * negative number, overflow, unknown keys, copying and pasting text, and display pictures.
 */
#include "screen/controls/calculator_engine.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// Feeds `keys`, separated by blanks, to the engine; a number is typed digit by digit.
void Type(CalculatorEngine& engine, const std::string& keys) {
  std::istringstream stream(keys);
  std::string key;
  while (stream >> key) {
    // A word made only of digits is sent one digit at a time, because Process rejects a
    // multi-digit key such as "12".
    if (key.find_first_not_of("0123456789") == std::string::npos) {
      // An ASSERT failure inside this void helper returns only from Type, so the calling test goes
      // on and reports its own checks too.
      for (char digit : key) ASSERT_TRUE(engine.Process(std::string(1, digit))) << key;
    } else {
      ASSERT_TRUE(engine.Process(key)) << key;
    }
  }
}

// shown is rounded by the picture while value keeps the full entry. For "1 . 2 3 4 5 6 7", the
// digits after four decimals are dropped, so value is 1.2345 and the display shows "1.23".
struct Sequence {
  const char* keys;
  const char* shown;  // the display through the default picture "999,999.99"
  double value;       // the display's number
};

// Expected values are worked by hand as a pocket calculator would: left to right, "=" repeating
// the last operation, "%" applied to the running result.
const Sequence kSequences[] = {
    {"2 + 3 =", "5.00", 5},
    {"2 + 3 = =", "8.00", 8},
    {"2 + 3 = = =", "11.00", 11},
    {"2 + 3 = = = =", "14.00", 14},
    {"2 + 3 * 4 =", "20.00", 20},
    {"2 + 3 = + 1 =", "6.00", 6},
    {"5 - 8 =", "-3.00", -3},
    {"10 / 4 =", "2.50", 2.5},
    {"10 / 3 =", "3.33", 10.0 / 3},
    {"6 * 7 = =", "294.00", 294},
    // Percentages.
    {"200 + 10 %", "220.00", 220},
    {"200 + 10 % =", "220.00", 220},
    {"200 - 10 %", "180.00", 180},
    {"50 * 10 %", "5.00", 5},
    {"50 / 10 %", "500.00", 500},
    {"7 %", "7.00", 7},
    // Division by zero.
    {"12 / 0 =", "0.00", 0},
    {"12 / 0 %", "0.00", 0},
    {"0 / 0 =", "0.00", 0},
    // Decimals: the point, the comma, at most four decimals.
    {". 5", "0.50", 0.5},
    {"2 + . 5 =", "2.50", 2.5},
    {"1 , 5", "1.50", 1.5},
    {"1 . . 5", "1.50", 1.5},
    {"1 . 0 0 0 1", "1.00", 1.0001},
    {"1 . 2 3 4 5 6 7", "1.23", 1.2345},
    {"2 = . 7", "0.70", 0.7},
    // Backspace: decimals first, then the point, then integer digits.
    {"1 . 2 5 BackSpace", "1.20", 1.2},
    {"1 . 2 5 BackSpace BackSpace", "1.00", 1},
    {"1 . 2 5 BackSpace BackSpace 3", "1.30", 1.3},
    {"0 . 2 9 0 BackSpace", "0.29", 0.29},
    {"1 2 3 BackSpace", "12.00", 12},
    {"1 5 . BackSpace", "15.00", 15},
    {"1 5 . BackSpace BackSpace", "1.00", 1},
    {"1 5 . BackSpace 7", "157.00", 157},
    {"1 2 3 = BackSpace", "0.00", 0},
    {"9 BackSpace BackSpace 4", "4.00", 4},
    // Clear entry keeps the operation; clear all forgets it.
    {"2 + 3 Delete 4 =", "6.00", 6},
    {"2 + 3 C 4 =", "4.00", 4},
    {"2 + 3 = C = =", "0.00", 0},
    // Memory.
    {"5 MS C MR", "5.00", 5},
    {"5 MS C 3 M+ C MR", "8.00", 8},
    {"5 MS 3", "53.00", 53},
    {"5 MS MC C 7 MR", "7.00", 7},
    {"4 MS C 1 . 5 MR 2", "2.00", 2},
    {"4 MS + MR =", "8.00", 8},
    // Wider than the picture: shown whole, never as asterisks.
    {"1 2 3 4 5 6 7", "1,234,567.00", 1234567},
    {"9 9 9 9 9 9 9 + 1 =", "10,000,000.00", 10000000},
    {"0 - 1 2 3 4 5 6 7 =", "-1,234,567.00", -1234567},
    // Integer digits stop at 18 characters of display.
    {"1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1", "111,111,111,111.00", 111111111111},
};

TEST(CalculatorEngineTest, KeySequencesGiveTheWorkedResults) {
  for (const Sequence& sequence : kSequences) {
    // A fresh engine per sequence keeps memory and pending operations from carrying over. For
    // example, "200 + 10 %" takes 10 % of 200 and adds it to give 220, and "50 / 10 %" divides by
    // 0.1 to give 500.
    CalculatorEngine engine;
    Type(engine, sequence.keys);
    EXPECT_EQ(engine.DisplayText(), sequence.shown) << sequence.keys;
    EXPECT_DOUBLE_EQ(engine.display(), sequence.value) << sequence.keys;
  }
}

TEST(CalculatorEngineTest, StartsFromAGivenValueAndTheNextDigitStartsANewNumber) {
  CalculatorEngine engine;
  // SetDisplay returns the value it keeps. The next digit then replaces the display, giving 7
  // rather than 1234.57.
  EXPECT_EQ(engine.SetDisplay(1234.5), 1234.5);
  EXPECT_EQ(engine.DisplayText(), "1,234.50");
  Type(engine, "7");
  EXPECT_EQ(engine.display(), 7);
  CalculatorEngine adding;
  adding.SetDisplay(1234.5);
  Type(adding, "+ 10 =");
  EXPECT_EQ(adding.DisplayText(), "1,244.50");
}

TEST(CalculatorEngineTest, DigitsJoinANegativeNumberOnItsSide) {
  CalculatorEngine engine;
  Type(engine, "3");
  // After a negative value, digits join on the negative side: 2 gives -52 and ". 5" gives -52.5.
  // Three backspaces then remove the 5, the point and the 2, leaving -5.
  engine.SetDisplay(-5);
  Type(engine, "2");
  EXPECT_EQ(engine.display(), -52);
  Type(engine, ". 5");
  EXPECT_EQ(engine.display(), -52.5);
  Type(engine, "BackSpace BackSpace BackSpace");
  EXPECT_EQ(engine.display(), -5);
}

TEST(CalculatorEngineTest, ClearAllForgetsOperationsButKeepsTheMemory) {
  CalculatorEngine engine;
  // Clear all resets the operations, the accumulator and the entry, but the 9 stored with MS
  // survives.
  Type(engine, "9 MS 2 + 3 * C");
  EXPECT_EQ(engine.operation(), ' ');
  EXPECT_EQ(engine.last_operation(), ' ');
  EXPECT_EQ(engine.accumulator(), 0);
  EXPECT_EQ(engine.value(), 0);
  EXPECT_TRUE(engine.clear_pending());
  EXPECT_EQ(engine.memory(), 9);
}

TEST(CalculatorEngineTest, ResultsTooLargeForANumberGiveZero) {
  CalculatorEngine engine;
  // Each "=" multiplies again by about 1e12. About 26 factors pass the largest double, near
  // 1.8e308, so within 30 presses the result overflows and the display falls back to 0.
  Type(engine, "9 9 9 9 9 9 9 9 9 9 9 9 *");
  for (int i = 0; i < 30; ++i) Type(engine, "=");
  EXPECT_EQ(engine.display(), 0);
  EXPECT_EQ(engine.DisplayText(), "0.00");
  EXPECT_EQ(engine.SetDisplay(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(engine.SetDisplay(std::numeric_limits<double>::infinity()), 0);
}

TEST(CalculatorEngineTest, UnknownKeysChangeNothing) {
  CalculatorEngine engine;
  Type(engine, "4 +");
  // Keys are case-sensitive, so "delete" is rejected while "Delete" works. The pending 4 +
  // survives these keys, and "5 =" still gives 9.
  for (const char* key : {"", "X", "12", "Copy", "Paste", "delete", "M-"}) EXPECT_FALSE(engine.Process(key)) << key;
  Type(engine, "5 =");
  EXPECT_EQ(engine.display(), 9);
}

TEST(CalculatorEngineTest, CopyWritesFourDecimalsWithTheDecimalSeparator) {
  CalculatorEngine engine;
  engine.SetDisplay(1234.5);
  // Copy always writes four decimals and no thousands separators, whatever the picture.
  EXPECT_EQ(engine.CopyText(), "1234.5000");
  engine.set_decimal_separator(',');
  EXPECT_EQ(engine.CopyText(), "1234,5000");
  engine.SetDisplay(-3);
  EXPECT_EQ(engine.CopyText(), "-3,0000");
}

TEST(CalculatorEngineTest, PasteReadsTheLeadingNumberAndDropsThousandsSeparators) {
  struct PasteCase {
    char separator;
    const char* text;
    double value;
  };
  // Only the leading number is read. The separator that is not the decimal one is dropped, text
  // with no number gives 0, and in "1e400" only the 1 is read.
  const PasteCase cases[] = {
      {'.', "1234.5", 1234.5},       {'.', " -12.5 pesos", -12.5}, {'.', "1,234.50", 1234.5},
      {'.', "\r\n42\r\n", 42},       {'.', "abc", 0},              {'.', "", 0},
      {'.', "-", 0},                 {'.', ".25", 0.25},           {',', "1.234,50", 1234.5},
      {',', "7,5", 7.5},             {',', "+3", 3},               {'.', "1e400", 1},
  };
  for (const PasteCase& paste : cases) {
    CalculatorEngine engine;
    engine.set_decimal_separator(paste.separator);
    Type(engine, "9 . 5");
    engine.PasteText(paste.text);
    EXPECT_DOUBLE_EQ(engine.display(), paste.value) << paste.text;
    EXPECT_DOUBLE_EQ(engine.value(), paste.value) << paste.text;
    // The pasted number is complete: the next digit starts a new one, without decimals.
    Type(engine, "2");
    EXPECT_EQ(engine.display(), 2) << paste.text;
  }
  CalculatorEngine huge;
  // Four hundred nines would overflow an integer, yet the pasted value must still be a finite
  // double.
  huge.PasteText(std::string(400, '9'));
  EXPECT_TRUE(std::isfinite(huge.display()));
}

TEST(CalculatorEngineTest, TheDisplayFollowsThePicture) {
  CalculatorEngine engine;
  Type(engine, "1 2 3 4 . 5 6 7 8");
  // "@E" swaps the separators. "99" shows no decimals, rounds 1234.5678 to 1235 and still shows
  // the whole integer part, however wide.
  engine.set_picture("@E 999,999.99");
  EXPECT_EQ(engine.DisplayText(), "1.234,57");
  engine.set_picture("9999.9999");
  EXPECT_EQ(engine.DisplayText(), "1234.5678");
  engine.set_picture("99");
  EXPECT_EQ(engine.DisplayText(), "1235");
}

}  // namespace
