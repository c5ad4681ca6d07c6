#pragma once

// The median of a benchmark's rounds, for the figures measured against a floor.

#include <algorithm>
#include <vector>

namespace bench {

// requires: `values` is not empty.
inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace bench
