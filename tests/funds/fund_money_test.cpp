#include "funds/fund_money.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace {

using funds::FormatCents;
using funds::ParseAmountText;
using funds::ParseCents;

TEST(FundMoneyTest, StoredNumberTextsReadAsExactCents) {
  struct Case {
    const char* text;
    int decimals;
    bool ok;
    int64_t cents;
  };
  const Case cases[] = {
      {"        1249.50", 2, true, 124950},
      {"  999999999999.99", 2, true, 99999999999999},
      {"   0.07", 2, true, 7},
      {"  -3.5", 2, true, -350},
      {"     ", 2, true, 0},        // a blank field is 0
      {"    12", 0, true, 1200},    // NUMEROMOV
      {"   1.1", 1, true, 110},
      {"*******", 2, false, 0},     // overflow marks
      {"  1.234", 2, false, 0},     // more decimals than the field
      {" 12 34", 2, false, 0},
      {"  1,000.00", 2, false, 0},  // stored numbers carry no commas
      {"   -", 2, false, 0},
      {"99999999999999999999.99", 2, false, 0},  // past int64
  };
  for (const Case& c : cases) {
    int64_t cents = -1;
    EXPECT_EQ(ParseCents(c.text, c.decimals, cents), c.ok) << "'" << c.text << "'";
    EXPECT_EQ(cents, c.cents) << "'" << c.text << "'";
  }
}

TEST(FundMoneyTest, CentsWriteAsTheFieldHoldsThemOrDoNotFit) {
  struct Case {
    int64_t cents;
    uint32_t width;
    uint32_t decimals;
    const char* text;  // nullptr: does not fit
  };
  const Case cases[] = {
      {124950, 15, 2, "        1249.50"},
      {5, 12, 2, "        0.05"},
      {0, 12, 2, "        0.00"},
      {-350, 15, 2, "          -3.50"},
      {99999999999999, 15, 2, "999999999999.99"},
      {100000000000000, 15, 2, nullptr},  // one cent past N 15,2
      {99999999999, 12, 2, "999999999.99"},
      {100000000000, 12, 2, nullptr},     // past MONTO's N 12,2
      {-9999999999999, 15, 2, "-99999999999.99"},
      {-10000000000000, 15, 2, nullptr},  // the sign takes a place too
      {99999900, 6, 0, "999999"},          // NUMEROMOV 999999
      {100000000, 6, 0, nullptr},
      {150, 6, 0, nullptr},               // a count has no cents to lose
  };
  for (const Case& c : cases) {
    std::string text;
    const bool fits = FormatCents(c.cents, c.width, c.decimals, text);
    EXPECT_EQ(fits, c.text != nullptr) << c.cents << " in " << c.width << "," << c.decimals;
    if (c.text != nullptr) {
      EXPECT_EQ(text, c.text) << c.cents;
    }
    EXPECT_EQ(funds::FitsField(c.cents, c.width, c.decimals), fits) << c.cents;
  }
}

TEST(FundMoneyTest, TypedAmountsReadWithThousandsCommas) {
  struct Case {
    const char* text;
    bool ok;
    int64_t cents;
  };
  const Case cases[] = {
      {"1,249.51", true, 124951},
      {"   1249.5", true, 124950},
      {"999,999,999.99", true, 99999999999},
      {"0.00", true, 0},
      {".5", true, 50},
      {"-150.50", true, -15050},
      {"1000000", true, 100000000},
      {"12,34.00", false, 0},
      {"1,2345", false, 0},
      {"1.005", false, 0},
      {"abc", false, 0},
      {"  ", false, 0},
  };
  for (const Case& c : cases) {
    int64_t cents = -1;
    EXPECT_EQ(ParseAmountText(c.text, cents), c.ok) << "'" << c.text << "'";
    EXPECT_EQ(cents, c.cents) << "'" << c.text << "'";
  }
}

}  // namespace
