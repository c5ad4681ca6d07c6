// Report totals add exact decimals: the amounts a column adds up come out to the cent however
// many rows there are.

#include "platform/kit/report/exact_total.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace {

// Each 0.10 at two decimals is held as 10 hundredths, so 100000 adds give exactly 1000000 units
// and the value 10000.0, while the plain double sum beside it misses 10000.0.
TEST(ExactTotalTest, AHundredThousandTenCentsMakeTenThousandExactly) {
  kit::ExactTotal total;
  double running = 0;
  for (int row = 0; row < 100000; ++row) {
    total.Add(0.10, 2);
    running += 0.10;
  }
  EXPECT_EQ(total.units(), 1000000);
  EXPECT_EQ(total.decimals(), 2);
  EXPECT_EQ(total.value(), 10000.0);
  EXPECT_NE(running, 10000.0) << "a running double drifts; the exact total must not";
  EXPECT_EQ(total.ToValue().decimals(), 2);
}

TEST(ExactTotalTest, FinerDecimalsRescaleAndTotalsCombine) {
  struct Case {
    double value;
    int decimals;
    int64_t units;
    int total_decimals;
  };
  kit::ExactTotal total;
  // Units and scale after each add: 12 at scale 0; 0.5 lifts the scale to 1 (120 + 5 = 125); 0.125
  // lifts it to 3 (12625); nine places are rounded to six, so 12625000 + 1234568 = 13859568;
  // subtracting that same amount brings the total back to 0.
  const Case steps[] = {
      {12, 0, 12, 0},          // whole numbers
      {0.5, 1, 125, 1},        // 12.5
      {0.125, 3, 12625, 3},    // 12.625
      {1.23456789, 9, 13859568, 6},  // at most six places
      {-13.859568, 6, 0, 6},
  };
  for (const Case& step : steps) {
    total.Add(step.value, step.decimals);
    EXPECT_EQ(total.units(), step.units) << step.value;
    EXPECT_EQ(total.decimals(), step.total_decimals) << step.value;
  }
  kit::ExactTotal cents;
  cents.Add(0.01, 2);
  kit::ExactTotal mills;
  mills.Add(0.001, 3);
  // Adding a total of scale 3 rescales 1 hundredth to 10 thousandths, and adding 1 more gives 11.
  cents.Add(mills);
  EXPECT_EQ(cents.units(), 11);
  EXPECT_EQ(cents.decimals(), 3);
}

TEST(ExactTotalTest, OverflowStaysAtTheLimit) {
  kit::ExactTotal total;
  // Two adds of 9e18 pass the int64 limit, so the units stop at its maximum.
  total.Add(9e18, 0);
  total.Add(9e18, 0);
  EXPECT_EQ(total.units(), std::numeric_limits<int64_t>::max());
  total.Add(1, 6);
  EXPECT_EQ(total.units(), std::numeric_limits<int64_t>::max());
}

}  // namespace
