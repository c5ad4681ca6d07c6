#pragma once

// The floor of a filtered count in an order, in plain C++ and system calls with none of the
// engine's code, done as a bare program does it well: the order's record numbers from the tag's
// leaf pages (the index file read a megabyte at a time, from the leftmost leaf along the right
// siblings), then the records of the span they cover read in record order a megabyte at a time,
// as the engine reads them, each record the order holds tested on its field's byte.

#include <algorithm>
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

// Reads the 512-byte pages of a compound index through a window of a megabyte.
class FloorCdxPages {
 public:
  explicit FloorCdxPages(int file) : file_(file) {}
  const unsigned char* Page(uint32_t offset) {
    if (offset < start_ || offset + kPage > start_ + window_.size()) {
      window_.resize(kWindow);
      const ssize_t got = ::pread(file_, window_.data(), kWindow, off_t(offset));
      if (got < ssize_t(kPage)) std::abort();
      window_.resize(size_t(got));
      start_ = offset;
    }
    return window_.data() + (offset - start_);
  }
  static constexpr uint32_t kPage = 512;
  static constexpr size_t kWindow = size_t{1} << 20;

 private:
  int file_;
  uint32_t start_ = 0;
  std::vector<unsigned char> window_;
};

inline uint32_t FloorLe32(const unsigned char* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}
inline uint32_t FloorBe32(const unsigned char* bytes) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

// Every leaf entry of the tree whose root is at `root`, in stored order: `visit` gets the
// leaf, the entry's record number, duplicate count and trailing count.
template <typename Visit>
void FloorWalkLeaves(FloorCdxPages& pages, uint32_t root, size_t key_length, Visit visit) {
  uint32_t page = root;
  // Down the first child of each interior node (key, record, child: the last two big-endian).
  for (const unsigned char* node = pages.Page(page); (node[0] & 2) == 0; node = pages.Page(page)) {
    if ((node[2] | node[3] << 8) == 0) return;
    page = FloorBe32(node + 12 + key_length + 4);
  }
  while (page != 0xFFFFFFFF) {
    const unsigned char* leaf = pages.Page(page);
    const unsigned keys = leaf[2] | leaf[3] << 8;
    const uint32_t record_mask = FloorLe32(leaf + 14);
    const unsigned duplicate_mask = leaf[18], trailing_mask = leaf[19];
    const unsigned record_bits = leaf[20], duplicate_bits = leaf[21], entry_bytes = leaf[23];
    for (unsigned i = 0; i < keys; ++i) {
      uint64_t entry = 0;
      std::memcpy(&entry, leaf + 24 + size_t(i) * entry_bytes, entry_bytes);  // little-endian host
      visit(leaf, uint32_t(entry) & record_mask, unsigned(entry >> record_bits) & duplicate_mask,
            unsigned(entry >> (record_bits + duplicate_bits)) & trailing_mask);
    }
    page = FloorLe32(leaf + 8);
  }
}

// The offset of the header of the tag `name` (upper case) in the index open on `file`, from
// the tag directory (the file header's tree of tag names, 10 bytes padded with blanks).
inline uint32_t FindFloorTag(int file, const std::string& name) {
  FloorCdxPages pages(file);
  const uint32_t directory = FloorLe32(pages.Page(0));
  uint32_t found = 0;
  std::string key(10, ' ');
  size_t end = FloorCdxPages::kPage;
  const unsigned char* last_leaf = nullptr;
  FloorWalkLeaves(pages, directory, 10, [&](const unsigned char* leaf, uint32_t record, unsigned duplicates,
                                            unsigned trailing) {
    if (leaf != last_leaf) end = FloorCdxPages::kPage, last_leaf = leaf;
    // The bytes after the shared ones and before the filler, stored from the page's end down.
    const size_t fresh = 10 - duplicates - trailing;
    end -= fresh;
    key.replace(duplicates, fresh, reinterpret_cast<const char*>(leaf + end), fresh);
    key.replace(10 - trailing, trailing, trailing, ' ');
    if (key.substr(0, key.find_last_not_of(' ') + 1) == name) found = record;
  });
  if (found == 0) std::abort();
  return found;
}

// Milliseconds to count the records, in the order of the tag whose header is at `tag_header`
// in `index_path`, whose one-byte field `field` holds `wanted` in the table at `table_path`;
// `count` is set to the count.
inline double MeasureFilteredCountFloor(const std::string& table_path, const std::string& index_path,
                                        uint32_t tag_header, const std::string& field, char wanted,
                                        uint64_t& count) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const int index = ::open(index_path.c_str(), O_RDONLY);
  const int table = ::open(table_path.c_str(), O_RDONLY);
  if (index < 0 || table < 0) std::abort();
  const FloorDbfLayout layout = ReadFloorDbfLayout(table);
  const size_t offset = layout.AdjacentFieldBytes({field}).first;

  // The tag's entries, and the span of records they cover.
  FloorCdxPages pages(index);
  const unsigned char* header = pages.Page(tag_header);
  const uint32_t root = FloorLe32(header);
  const size_t key_length = size_t(header[12] | header[13] << 8);
  std::vector<uint32_t> order;
  order.reserve(layout.records);
  FloorWalkLeaves(pages, root, key_length,
                  [&](const unsigned char*, uint32_t record, unsigned, unsigned) { order.push_back(record); });
  count = 0;
  if (!order.empty()) {
    const auto [low, high] = std::minmax_element(order.begin(), order.end());
    const uint32_t first = *low, last = *high;
    if (first == 0 || last > layout.records) std::abort();
    std::vector<uint8_t> held(size_t(last - first) + 1, 0);
    for (const uint32_t record : order) held[record - first] = 1;
    const size_t per_block = std::max<size_t>(1, (size_t{1} << 20) / layout.record_length);
    std::vector<char> block(per_block * layout.record_length);
    for (uint32_t number = first; number <= last;) {
      const size_t records = std::min<size_t>(per_block, last - number + 1);
      const size_t bytes = records * layout.record_length;
      const off_t at = off_t(layout.header_length + size_t(number - 1) * layout.record_length);
      if (::pread(table, block.data(), bytes, at) != ssize_t(bytes)) std::abort();
      for (size_t i = 0; i < records; ++i, ++number) {
        if (held[number - first] != 0 && block[i * layout.record_length + offset] == wanted) ++count;
      }
    }
  }
  ::close(table);
  ::close(index);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace bench
