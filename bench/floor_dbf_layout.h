#pragma once

// What the bare floor programs of the benchmarks read of a DBF table's header, by hand, with none
// of the engine's code: the record count, the header's and a record's length, and where fields lie
// in a record. Any surprise aborts: a floor over a table it misreads measures nothing.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace bench {

struct FloorDbfLayout {
  uint32_t records = 0;
  size_t header_length = 0;
  size_t record_length = 0;
  std::vector<unsigned char> head;  // the whole header, field descriptors included

  // The byte range (offset, length) in a record that the fields `names`, adjacent in this
  // order, cover.
  std::pair<size_t, size_t> AdjacentFieldBytes(const std::vector<std::string>& names) const {
    size_t first = 0, end = 0, next = 0;
    size_t offset = 1;  // the deleted flag comes first
    for (size_t at = 32; at + 32 <= head.size() && head[at] != 0x0D; at += 32) {
      const std::string name(reinterpret_cast<const char*>(&head[at]),
                             strnlen(reinterpret_cast<const char*>(&head[at]), 11));
      const size_t length = head[at + 16];
      if (next < names.size() && name == names[next]) {
        if (next == 0) {
          first = offset;
        } else if (offset != end) {
          std::abort();
        }
        end = offset + length;
        ++next;
      }
      offset += length;
    }
    if (next != names.size()) std::abort();
    return {first, end - first};
  }
};

// The layout of the table open on `file`.
inline FloorDbfLayout ReadFloorDbfLayout(int file) {
  FloorDbfLayout layout;
  layout.head.resize(32);
  if (::pread(file, layout.head.data(), 32, 0) != 32) std::abort();
  const std::vector<unsigned char>& head = layout.head;
  layout.records = uint32_t(head[4] | head[5] << 8 | head[6] << 16 | uint32_t(head[7]) << 24);
  layout.header_length = size_t(head[8] | head[9] << 8);
  layout.record_length = size_t(head[10] | head[11] << 8);
  layout.head.resize(layout.header_length);
  if (::pread(file, layout.head.data(), layout.header_length, 0) != ssize_t(layout.header_length)) std::abort();
  return layout;
}

}  // namespace bench
