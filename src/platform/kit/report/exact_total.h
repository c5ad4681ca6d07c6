#pragma once

#include <cstdint>

#include "platform/xbase/value.h"

namespace kit {

// A running total of report amounts kept exactly: an integer count of units of the finest
// decimals added so far (at most six), never a running double, so that 100,000 additions of 0.10
// make 10,000.00. A sum too large for 64 bits stays at the largest value.
class ExactTotal {
 public:
  static constexpr int kMaxDecimals = 6;

  // Adds a number carrying `decimals` places (clamped to 0..6); the value is rounded to the
  // total's places once, here.
  void Add(double value, int decimals);
  // Adds a number of the language at its own decimals.
  void Add(const xbase::Value& number) { Add(number.number(), number.decimals()); }
  void Add(const ExactTotal& other);
  void Clear() { units_ = 0; decimals_ = 0; }

  double value() const;
  int decimals() const { return decimals_; }
  int64_t units() const { return units_; }
  // The total as a number of the language, with its decimals.
  xbase::Value ToValue() const;

 private:
  void Rescale(int decimals);

  int64_t units_ = 0;
  int decimals_ = 0;
};

}  // namespace kit
