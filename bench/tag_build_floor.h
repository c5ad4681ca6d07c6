#pragma once

// The floor of a tag build: the least a bare program does to index a DBF table on a key of
// adjacent fields, doing the work the engine does with as many threads. It reads the table in
// blocks of the engine's size, takes the key's bytes of every record not marked deleted with its
// record number on `threads` threads (each a share of every block), sorts each thread's entries
// on its own thread, and merges them straight into the tag's pages: compressed leaves, then the
// interior levels above them, encoded by the format's page encoders (the one piece of the engine
// it shares, so that both pay for the same bytes), written to a new file in one write.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "floor_dbf_layout.h"
#include "platform/dbf/cdx_format.h"

namespace bench {

struct TagBuildFloorTimes {
  double scan = 0, sort = 0, write = 0;  // milliseconds
  double total() const { return scan + sort + write; }
};

// The floor for the key made of the fields `names` of the table at `table_path` on `threads`
// threads, its pages written to `scratch_path` (removed after).
template <size_t kKeyLength>
TagBuildFloorTimes MeasureTagBuildFloor(const std::string& table_path, const std::vector<std::string>& names,
                                        size_t threads, const std::string& scratch_path) {
  namespace cdx = dbf::cdx;
  using Clock = std::chrono::steady_clock;
  auto since = [](Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  auto on_threads = [threads](auto work) {
    std::vector<std::thread> running;
    for (size_t t = 1; t < threads; ++t) running.emplace_back(work, t);
    work(size_t{0});
    for (std::thread& thread : running) thread.join();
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
  std::vector<std::vector<Entry>> parts(threads);
  for (auto& part : parts) part.reserve(records / threads + 1);
  const size_t per_block = (size_t{8} << 20) / record_length;
  std::vector<unsigned char> block(per_block * record_length);
  for (uint32_t first = 0; first < records; first += uint32_t(per_block)) {
    const size_t count = std::min<size_t>(per_block, records - first);
    const size_t bytes = count * record_length;
    if (::pread(table, block.data(), bytes, off_t(header_length + size_t(first) * record_length)) != ssize_t(bytes))
      std::abort();
    on_threads([&](size_t t) {
      std::vector<Entry>& part = parts[t];
      for (size_t i = count * t / threads; i < count * (t + 1) / threads; ++i) {
        const unsigned char* record = block.data() + i * record_length;
        if (record[0] == '*') continue;
        Entry& entry = part.emplace_back();
        std::memcpy(entry.data(), record + key_offset, kKeyLength);
        const uint32_t number = first + uint32_t(i) + 1;
        for (int b = 0; b < 4; ++b) entry[kKeyLength + size_t(b)] = static_cast<unsigned char>(number >> (24 - 8 * b));
      }
    });
  }
  ::close(table);
  times.scan = since(start);

  start = Clock::now();
  on_threads([&](size_t t) {
    std::sort(parts[t].begin(), parts[t].end(),
              [](const Entry& a, const Entry& b) { return std::memcmp(a.data(), b.data(), a.size()) < 0; });
  });
  times.sort = since(start);

  start = Clock::now();
  // The leaves, filled in key order as the parts merge, one after the other from the first page
  // past the file and tag headers; then each interior level above them, entries spread evenly.
  struct Child {
    std::string key;
    uint32_t record;
    uint32_t offset;
  };
  constexpr uint32_t kFirstPage = cdx::kHeaderSize + 3 * cdx::kPageSize;
  std::vector<unsigned char> pages;
  std::vector<Child> level;
  cdx::LeafWriter leaf(kKeyLength, ' ');
  leaf.Clear();
  auto close_leaf = [&](bool last) {
    const uint32_t offset = kFirstPage + uint32_t(level.size()) * cdx::kPageSize;
    cdx::Page page;
    leaf.Write(last && level.empty() ? cdx::kAttributeRoot | cdx::kAttributeLeaf : cdx::kAttributeLeaf,
               level.empty() ? cdx::kNoPage : offset - cdx::kPageSize, last ? cdx::kNoPage : offset + cdx::kPageSize,
               page);
    pages.insert(pages.end(), page.begin(), page.end());
    level.push_back({std::string(leaf.last_key()), leaf.last_record(), offset});
    leaf.Clear();
  };
  std::vector<size_t> next(threads, 0);
  for (;;) {
    size_t smallest = threads;
    for (size_t t = 0; t < threads; ++t) {
      if (next[t] < parts[t].size() &&
          (smallest == threads ||
           std::memcmp(parts[t][next[t]].data(), parts[smallest][next[smallest]].data(), sizeof(Entry)) < 0))
        smallest = t;
    }
    if (smallest == threads) break;
    const Entry& entry = parts[smallest][next[smallest]++];
    const std::string_view key(reinterpret_cast<const char*>(entry.data()), kKeyLength);
    const uint32_t record = uint32_t(entry[kKeyLength]) << 24 | uint32_t(entry[kKeyLength + 1]) << 16 |
                            uint32_t(entry[kKeyLength + 2]) << 8 | uint32_t(entry[kKeyLength + 3]);
    if (leaf.Add(key, record)) continue;
    close_leaf(false);
    (void)leaf.Add(key, record);
  }
  if (leaf.size() > 0) close_leaf(true);
  const size_t capacity = cdx::InteriorCapacity(kKeyLength);
  while (level.size() > 1) {
    const size_t nodes = (level.size() + capacity - 1) / capacity;
    const uint32_t first = kFirstPage + uint32_t(pages.size());
    std::vector<Child> above;
    for (size_t n = 0; n < nodes; ++n) {
      cdx::Node node;
      node.offset = first + uint32_t(n) * cdx::kPageSize;
      node.attributes = nodes == 1 ? cdx::kAttributeRoot : 0;
      node.left = n == 0 ? cdx::kNoPage : node.offset - cdx::kPageSize;
      node.right = n + 1 == nodes ? cdx::kNoPage : node.offset + cdx::kPageSize;
      const size_t begin = level.size() * n / nodes, end = level.size() * (n + 1) / nodes;
      for (size_t i = begin; i < end; ++i) {
        node.keys.push_back(level[i].key);
        node.records.push_back(level[i].record);
        node.children.push_back(level[i].offset);
      }
      cdx::Page page;
      cdx::EncodeInterior(node, kKeyLength, page);
      pages.insert(pages.end(), page.begin(), page.end());
      above.push_back({level[end - 1].key, level[end - 1].record, node.offset});
    }
    level = std::move(above);
  }
  const int file = ::open(scratch_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (file < 0 || ::pwrite(file, pages.data(), pages.size(), kFirstPage) != ssize_t(pages.size())) std::abort();
  ::close(file);
  times.write = since(start);
  ::unlink(scratch_path.c_str());
  return times;
}

}  // namespace bench
