#pragma once

// The floor of a tag build, in plain C++ and system calls with none of the engine's code: the
// least any program does to index a DBF table on a key of adjacent fields. It reads the table a
// megabyte at a time, takes the key's bytes of every record not marked deleted with its record
// number, sorts the entries on one thread, and writes as many bytes as the engine's index holds
// to a new file in one write.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "floor_dbf_layout.h"

namespace bench {

struct TagBuildFloorTimes {
  double scan = 0, sort = 0, write = 0;  // milliseconds
  double total() const { return scan + sort + write; }
};

// The floor for the key made of the fields `names` of the table at `table_path`, writing
// `index_bytes` bytes to `scratch_path` (removed after).
template <size_t kKeyLength>
TagBuildFloorTimes MeasureTagBuildFloor(const std::string& table_path, const std::vector<std::string>& names,
                                        size_t index_bytes, const std::string& scratch_path) {
  using Clock = std::chrono::steady_clock;
  auto since = [](Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  TagBuildFloorTimes times;
  auto start = Clock::now();
  const int table = ::open(table_path.c_str(), O_RDONLY);
  if (table < 0) std::abort();
  const FloorDbfLayout layout = ReadFloorDbfLayout(table);
  const uint32_t records = layout.records;
  const size_t header_length = layout.header_length, record_length = layout.record_length;
  const auto [key_offset, key_length] = layout.AdjacentFieldBytes(names);
  if (key_length != kKeyLength) std::abort();

  // The key, then the record number most significant byte first: memcmp gives the tag's order.
  using Entry = std::array<unsigned char, kKeyLength + 4>;
  std::vector<Entry> entries;
  entries.reserve(records);
  const size_t per_block = (size_t{1} << 20) / record_length;
  std::vector<unsigned char> block(per_block * record_length);
  for (uint32_t first = 0; first < records; first += uint32_t(per_block)) {
    const size_t count = std::min<size_t>(per_block, records - first);
    const size_t bytes = count * record_length;
    if (::pread(table, block.data(), bytes, off_t(header_length + size_t(first) * record_length)) != ssize_t(bytes))
      std::abort();
    for (size_t i = 0; i < count; ++i) {
      const unsigned char* record = block.data() + i * record_length;
      if (record[0] == '*') continue;
      Entry& entry = entries.emplace_back();
      std::memcpy(entry.data(), record + key_offset, kKeyLength);
      const uint32_t number = first + uint32_t(i) + 1;
      for (int b = 0; b < 4; ++b) entry[kKeyLength + size_t(b)] = static_cast<unsigned char>(number >> (24 - 8 * b));
    }
  }
  ::close(table);
  times.scan = since(start);

  start = Clock::now();
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return std::memcmp(a.data(), b.data(), a.size()) < 0; });
  times.sort = since(start);

  start = Clock::now();
  std::vector<unsigned char> output(index_bytes);
  std::memcpy(output.data(), entries.data(), std::min(index_bytes, entries.size() * sizeof(Entry)));
  const int file = ::open(scratch_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (file < 0 || ::pwrite(file, output.data(), output.size(), 0) != ssize_t(output.size())) std::abort();
  ::close(file);
  times.write = since(start);
  ::unlink(scratch_path.c_str());
  return times;
}

}  // namespace bench
