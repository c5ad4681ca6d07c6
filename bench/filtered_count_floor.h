#pragma once

// The floor of a filtered count in an order, in plain C++ and system calls with none of the
// engine's code, as an xBase engine that reads one record per step counts: given the order's
// record numbers, one read of each record in that order, its field tested against a byte.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "floor_dbf_layout.h"

namespace bench {

// Milliseconds to count the records of `order` whose one-byte field `field` holds `wanted` in
// the table at `table_path`; `count` is set to the count.
inline double MeasureFilteredCountFloor(const std::string& table_path, const std::vector<uint32_t>& order,
                                        const std::string& field, char wanted, uint64_t& count) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const int table = ::open(table_path.c_str(), O_RDONLY);
  if (table < 0) std::abort();
  const FloorDbfLayout layout = ReadFloorDbfLayout(table);
  const size_t offset = layout.AdjacentFieldBytes({field}).first;
  std::vector<char> record(layout.record_length);
  count = 0;
  for (const uint32_t number : order) {
    const off_t at = off_t(layout.header_length + size_t(number - 1) * layout.record_length);
    if (::pread(table, record.data(), record.size(), at) != ssize_t(record.size())) std::abort();
    if (record[offset] == wanted) ++count;
  }
  ::close(table);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace bench
