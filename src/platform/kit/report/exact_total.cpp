#include "platform/kit/report/exact_total.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kit {

namespace {

constexpr int64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

int64_t SaturatedAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return sum;
}

int64_t SaturatedScale(int64_t units, int64_t factor) {
  int64_t product = 0;
  if (__builtin_mul_overflow(units, factor, &product)) {
    return units > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return product;
}

int64_t RoundToUnits(double value, int decimals) {
  const double scaled = std::round(value * double(kPowersOfTen[decimals]));
  if (std::isnan(scaled)) return 0;
  if (scaled >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (scaled <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return int64_t(scaled);
}

}  // namespace

void ExactTotal::Rescale(int decimals) {
  if (decimals <= decimals_) return;
  units_ = SaturatedScale(units_, kPowersOfTen[decimals - decimals_]);
  decimals_ = decimals;
}

void ExactTotal::Add(double value, int decimals) {
  Rescale(std::clamp(decimals, 0, kMaxDecimals));
  units_ = SaturatedAdd(units_, RoundToUnits(value, decimals_));
}

void ExactTotal::Add(const ExactTotal& other) {
  Rescale(other.decimals_);
  units_ = SaturatedAdd(units_, SaturatedScale(other.units_, kPowersOfTen[decimals_ - other.decimals_]));
}

double ExactTotal::value() const { return double(units_) / double(kPowersOfTen[decimals_]); }

xbase::Value ExactTotal::ToValue() const { return xbase::Value::Number(value(), decimals_); }

}  // namespace kit
