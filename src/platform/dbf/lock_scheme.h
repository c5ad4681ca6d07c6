#pragma once

#include <cstdint>

namespace dbf {

// Where a table's locks lie, so that every station, and any other FoxPro-family engine on the
// same share, agrees. The locks are byte-range locks in the lock space of the .dbf (nothing is
// written there), far past any data. Two schemes, chosen by whether the table has a structural
// index (the header flag, or a .cdx beside it). The header counts as record 0 of the scheme.
//
//                  with a structural index          without one
//   header lock    0x7FFFFFFE                       0x40000000
//   record n       0x7FFFFFFE - n                   0x40000000 + header length
//                  (n = 1 .. 0x07FFFFFF)              + (n - 1) * record length
//   file lock      0x77FFFFFF .. 0x7FFFFFFD         0x40000001 .. 0x7FFFFFFD
//
// The file lock covers every record lock of its scheme and never the header lock. So, taken by
// one station and tried by another (the same in both directions):
//
//                  header        record k       file
//   header         refused       allowed        allowed
//   record n       allowed       n == k: refused,  refused
//                                else allowed
//   file           allowed       refused        refused
//
// The header lock is taken to append (read the record count, write the record, write the
// count) and to allocate memo blocks, also by a station holding the file lock. An append then
// locks its new record: while another station holds the file lock the append is refused at that
// step (the table is locked), and an append of another station in progress refuses it at the
// header lock.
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
  constexpr uint64_t FileEnd() const { return file_offset + file_length; }
  constexpr bool InFileRange(uint64_t offset) const { return offset >= file_offset && offset < FileEnd(); }
};

// The compound-index scheme: counted down from the header byte.
inline constexpr uint64_t kLockBase = 0x7FFFFFFE;
inline constexpr uint64_t kFileLockLength = 0x07FFFFFF;

inline constexpr LockScheme IndexedTableLocks() {
  return {kLockBase, kLockBase - kFileLockLength, kFileLockLength, kLockBase - 1, -1,
          static_cast<uint32_t>(kFileLockLength)};
}

// The plain-table scheme: counted up from the header byte, one byte per record at the place the
// record would have past the base.
inline constexpr uint64_t kPlainLockBase = 0x40000000;
inline constexpr uint64_t kPlainFileLockLength = 0x3FFFFFFD;

inline constexpr LockScheme PlainTableLocks(uint32_t header_length, uint32_t record_length) {
  const uint64_t first = kPlainLockBase + header_length;
  const uint64_t end = kPlainLockBase + 1 + kPlainFileLockLength;
  const uint64_t room = record_length == 0 || first >= end ? 0 : (end - first - 1) / record_length + 1;
  return {kPlainLockBase, kPlainLockBase + 1, kPlainFileLockLength, first, static_cast<int64_t>(record_length),
          static_cast<uint32_t>(room > 0xFFFFFFFEull ? 0xFFFFFFFEull : room)};
}

// The table above, checked: the file lock holds every lockable record and not the header.
namespace lock_scheme_check {
inline constexpr LockScheme kIndexedExample = IndexedTableLocks();
inline constexpr LockScheme kPlainExample = PlainTableLocks(193, 52);
static_assert(kIndexedExample.file_offset == 0x77FFFFFF && kIndexedExample.FileEnd() == 0x7FFFFFFE);
static_assert(kIndexedExample.RecordOffset(1) == 0x7FFFFFFD);
static_assert(kIndexedExample.InFileRange(kIndexedExample.RecordOffset(kIndexedExample.max_record)));
static_assert(!kIndexedExample.InFileRange(kIndexedExample.header_offset));
static_assert(kPlainExample.file_offset == 0x40000001 && kPlainExample.FileEnd() == 0x7FFFFFFE);
static_assert(kPlainExample.RecordOffset(1) == 0x40000000 + 193);
static_assert(kPlainExample.InFileRange(kPlainExample.RecordOffset(kPlainExample.max_record)));
static_assert(!kPlainExample.InFileRange(kPlainExample.RecordOffset(kPlainExample.max_record + 1)));
static_assert(!kPlainExample.InFileRange(kPlainExample.header_offset));
}  // namespace lock_scheme_check

}  // namespace dbf
