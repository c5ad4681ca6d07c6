#pragma once

#include <cstdint>

namespace dbf {

// Where a table's locks lie, so that every station, and any other FoxPro-family engine on the
// same share, agrees. The locks are byte-range locks in the lock space of the .dbf (nothing is
// written there), far past any data. Two schemes, chosen by whether the table has a structural
// index (the header flag, or a .cdx beside it):
//
// With a structural index (the compound-index scheme):
//   0x7FFFFFFE              the header lock: taken to append (read the record count, write the
//                           record, write the count) and to allocate memo blocks
//   0x7FFFFFFE - n          the lock of record n (n >= 1), one byte
//   0x78000000..0x7FFFFFFE  the file lock: every record lock and the header lock at once
//
// Without one (the plain-table scheme):
//   0x40000000              the header lock
//   0x40000000 + header length + (n - 1) * record length
//                           the lock of record n, one byte
//   0x40000000..0x7FFFFFFD  the file lock: the range other engines lock from 0x40000001 for
//                           0x3FFFFFFD bytes, and the header lock with it
//
// The os layer's share-mode marks live far above (2^62) and never meet these.
struct LockScheme {
  uint64_t header_offset;
  uint64_t file_offset;
  uint64_t file_length;
  // Record n's byte is record_base + (n - 1) * record_step.
  uint64_t record_base;
  int64_t record_step;
  // The highest record number that the scheme can lock.
  uint32_t max_record;

  constexpr uint64_t RecordOffset(uint32_t record_number) const {
    return record_base + static_cast<uint64_t>(static_cast<int64_t>(record_number - 1) * record_step);
  }
};

inline constexpr uint64_t kLockBase = 0x7FFFFFFE;
inline constexpr uint64_t kFileLockLength = 0x07FFFFFF;

inline constexpr LockScheme IndexedTableLocks() {
  return {kLockBase, kLockBase - kFileLockLength + 1, kFileLockLength, kLockBase - 1, -1,
          static_cast<uint32_t>(kFileLockLength - 1)};
}

inline constexpr uint64_t kPlainLockBase = 0x40000000;
inline constexpr uint64_t kPlainFileLockLength = 0x3FFFFFFE;

inline constexpr LockScheme PlainTableLocks(uint32_t header_length, uint32_t record_length) {
  const uint64_t first = kPlainLockBase + header_length;
  const uint64_t end = kPlainLockBase + kPlainFileLockLength;
  const uint64_t room = record_length == 0 || first >= end ? 0 : (end - first - 1) / record_length + 1;
  return {kPlainLockBase, kPlainLockBase, kPlainFileLockLength, first, static_cast<int64_t>(record_length),
          static_cast<uint32_t>(room > 0xFFFFFFFEull ? 0xFFFFFFFEull : room)};
}

}  // namespace dbf
