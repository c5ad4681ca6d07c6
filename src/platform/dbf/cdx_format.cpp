#include "platform/dbf/cdx_format.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/dbf/cdx_key.h"

namespace dbf::cdx {

uint32_t GetLe32(const unsigned char* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void PutLe32(unsigned char* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint32_t GetBe32(const unsigned char* bytes) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}
void PutBe32(unsigned char* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

namespace {

uint16_t GetLe16(const unsigned char* bytes) { return uint16_t(bytes[0] | bytes[1] << 8); }
void PutLe16(unsigned char* bytes, uint16_t value) {
  bytes[0] = static_cast<unsigned char>(value);
  bytes[1] = static_cast<unsigned char>(value >> 8);
}

// Offsets inside a header page.
constexpr size_t kHeaderOptions = 14;
constexpr size_t kHeaderSignature = 15;
constexpr size_t kHeaderDescending = 502;
constexpr size_t kHeaderForPosition = 504;
constexpr size_t kHeaderForLength = 506;
constexpr size_t kHeaderKeyPosition = 508;
constexpr size_t kHeaderKeyLength = 510;

// Offsets inside a leaf page.
constexpr size_t kLeafFree = 12;
constexpr size_t kLeafRecordMask = 14;
constexpr size_t kLeafDuplicateMask = 18;
constexpr size_t kLeafTrailingMask = 19;
constexpr size_t kLeafRecordBits = 20;
constexpr size_t kLeafDuplicateBits = 21;
constexpr size_t kLeafTrailingBits = 22;
constexpr size_t kLeafEntryBytes = 23;
constexpr size_t kLeafEntries = 24;

struct LeafBits {
  int record_bits;
  int count_bits;  // of the duplicate count and of the trailing count alike
  int entry_bytes;
};

LeafBits BitsFor(size_t key_length, uint32_t max_record) {
  LeafBits bits;
  bits.count_bits = std::bit_width(key_length);
  const int needed = std::max(1, int(std::bit_width(max_record))) + 2 * bits.count_bits;
  bits.entry_bytes = (needed + 7) / 8;
  bits.record_bits = std::min(32, bits.entry_bytes * 8 - 2 * bits.count_bits);
  return bits;
}

size_t Trailing(const std::string& key, char filler) {
  size_t count = 0;
  while (count < key.size() && key[key.size() - 1 - count] == filler) ++count;
  return count;
}

size_t Shared(const std::string& previous, const std::string& key, size_t limit) {
  size_t count = 0;
  while (count < limit && previous[count] == key[count]) ++count;
  return count;
}

// The stored bytes of each key: everything but its shared prefix and its trailing filler.
size_t StoredBytes(const std::string* previous, const std::string& key, char filler, size_t& duplicate,
                   size_t& trailing) {
  trailing = Trailing(key, filler);
  duplicate = previous ? Shared(*previous, key, key.size() - trailing) : 0;
  return key.size() - trailing - duplicate;
}

}  // namespace

void EncodeHeader(const Header& header, unsigned char* bytes) {
  std::memset(bytes, 0, kHeaderSize);
  PutLe32(bytes, header.root);
  PutLe32(bytes + 4, header.free_list);
  PutLe32(bytes + 8, header.counter);
  PutLe16(bytes + 12, header.key_length);
  bytes[kHeaderOptions] = header.options;
  bytes[kHeaderSignature] = 1;
  PutLe16(bytes + kHeaderDescending, header.descending ? 1 : 0);
  const size_t key_length = header.key_expression.size() + 1;
  const size_t for_length = header.for_expression.size() + 1;
  PutLe16(bytes + kHeaderKeyPosition, 0);
  PutLe16(bytes + kHeaderKeyLength, uint16_t(key_length));
  PutLe16(bytes + kHeaderForPosition, uint16_t(key_length));
  PutLe16(bytes + kHeaderForLength, uint16_t(for_length));
  std::memcpy(bytes + kPageSize, header.key_expression.data(), header.key_expression.size());
  std::memcpy(bytes + kPageSize + key_length, header.for_expression.data(), header.for_expression.size());
}

std::string DecodeHeader(const unsigned char* bytes, Header& header) {
  header.root = GetLe32(bytes);
  header.free_list = GetLe32(bytes + 4);
  header.counter = GetLe32(bytes + 8);
  header.key_length = GetLe16(bytes + 12);
  header.options = bytes[kHeaderOptions];
  header.descending = GetLe16(bytes + kHeaderDescending) != 0;
  if (header.key_length == 0 || header.key_length > kMaxKeyLength)
    return "key length " + std::to_string(header.key_length) + " out of range";
  auto expression = [&](size_t position_at, size_t length_at, std::string& text) -> bool {
    const size_t position = GetLe16(bytes + position_at);
    const size_t length = GetLe16(bytes + length_at);
    text.clear();
    if (length == 0) return true;
    if (position + length > kExpressionPool) return false;
    const unsigned char* start = bytes + kPageSize + position;
    const size_t end = size_t(std::find(start, start + length, 0) - start);
    text.assign(reinterpret_cast<const char*>(start), end);
    return true;
  };
  if (!expression(kHeaderKeyPosition, kHeaderKeyLength, header.key_expression) ||
      !expression(kHeaderForPosition, kHeaderForLength, header.for_expression))
    return "expression pool out of range";
  return {};
}

size_t InteriorCapacity(size_t key_length) { return kInteriorArea / (key_length + 8); }

size_t LeafBytes(const std::vector<std::string>& keys, const std::vector<uint32_t>& records, size_t first,
                 size_t count, char filler) {
  if (count == 0) return 0;
  uint32_t max_record = 0;
  size_t data = 0;
  for (size_t i = first; i < first + count; ++i) {
    size_t duplicate, trailing;
    data += StoredBytes(i == first ? nullptr : &keys[i - 1], keys[i], filler, duplicate, trailing);
    max_record = std::max(max_record, records[i]);
  }
  return data + count * size_t(BitsFor(keys[first].size(), max_record).entry_bytes);
}

bool EncodeLeaf(const Node& node, size_t key_length, char filler, Page& page) {
  LeafWriter writer(key_length, filler);
  for (size_t i = 0; i < node.size(); ++i) {
    if (node.keys[i].size() != key_length || !writer.Add(node.keys[i], node.records[i])) return false;
  }
  writer.Write(node.attributes, node.left, node.right, page);
  return true;
}

bool LeafWriter::Add(std::string_view key, uint32_t record) {
  size_t trailing = 0;
  while (trailing < key_length_ && key[key_length_ - 1 - trailing] == filler_) ++trailing;
  size_t duplicate = 0;
  if (count_ > 0) {
    const size_t limit = key_length_ - trailing;
    // Eight bytes at a time while they match; the first that differs ends the shared part.
    if constexpr (std::endian::native == std::endian::little) {
      for (; duplicate + 8 <= limit; duplicate += 8) {
        uint64_t before, now;
        std::memcpy(&before, last_.data() + duplicate, 8);
        std::memcpy(&now, key.data() + duplicate, 8);
        if (before != now) {
          duplicate += size_t(std::countr_zero(before ^ now)) / 8;
          break;
        }
      }
    }
    while (duplicate < limit && last_[duplicate] == key[duplicate]) ++duplicate;
  }
  const size_t stored = key_length_ - trailing - duplicate;
  const uint32_t max_record = std::max(max_record_, record);
  const size_t needed = data_ + stored + (count_ + 1) * size_t(BitsFor(key_length_, max_record).entry_bytes);
  if (needed > kLeafArea && count_ > 0) return false;
  key_end_ -= stored;
  std::memcpy(keys_.data() + key_end_, key.data() + duplicate, stored);
  records_[count_] = record;
  duplicates_[count_] = static_cast<uint8_t>(duplicate);
  trailing_[count_] = static_cast<uint8_t>(trailing);
  ++count_;
  data_ += stored;
  max_record_ = max_record;
  std::memcpy(last_.data(), key.data(), key_length_);
  return true;
}

void LeafWriter::Write(uint16_t attributes, uint32_t left, uint32_t right, Page& page) const {
  const LeafBits bits = BitsFor(key_length_, max_record_);
  page.fill(0);
  PutLe16(page.data(), attributes);
  PutLe16(page.data() + 2, uint16_t(count_));
  PutLe32(page.data() + 4, left);
  PutLe32(page.data() + 8, right);
  PutLe32(page.data() + kLeafRecordMask,
          bits.record_bits >= 32 ? 0xFFFFFFFF : (uint32_t{1} << bits.record_bits) - 1);
  page[kLeafDuplicateMask] = static_cast<unsigned char>((1u << bits.count_bits) - 1);
  page[kLeafTrailingMask] = static_cast<unsigned char>((1u << bits.count_bits) - 1);
  page[kLeafRecordBits] = static_cast<unsigned char>(bits.record_bits);
  page[kLeafDuplicateBits] = static_cast<unsigned char>(bits.count_bits);
  page[kLeafTrailingBits] = static_cast<unsigned char>(bits.count_bits);
  page[kLeafEntryBytes] = static_cast<unsigned char>(bits.entry_bytes);
  size_t entry_at = kLeafEntries;
  for (size_t i = 0; i < count_; ++i) {
    const uint64_t field = uint64_t(records_[i]) | uint64_t(duplicates_[i]) << bits.record_bits |
                           uint64_t(trailing_[i]) << (bits.record_bits + bits.count_bits);
    for (int b = 0; b < bits.entry_bytes; ++b) page[entry_at + b] = static_cast<unsigned char>(field >> (8 * b));
    entry_at += bits.entry_bytes;
  }
  std::memcpy(page.data() + key_end_, keys_.data() + key_end_, kPageSize - key_end_);
  PutLe16(page.data() + kLeafFree, uint16_t(key_end_ - entry_at));
}

void EncodeInterior(const Node& node, size_t key_length, Page& page) {
  page.fill(0);
  PutLe16(page.data(), node.attributes);
  PutLe16(page.data() + 2, uint16_t(node.size()));
  PutLe32(page.data() + 4, node.left);
  PutLe32(page.data() + 8, node.right);
  unsigned char* entry = page.data() + 12;
  for (size_t i = 0; i < node.size(); ++i) {
    std::memcpy(entry, node.keys[i].data(), key_length);
    PutBe32(entry + key_length, node.records[i]);
    PutBe32(entry + key_length + 4, node.children[i]);
    entry += key_length + 8;
  }
}

std::string DecodeNode(const Page& page, uint32_t offset, size_t key_length, char filler, Node& node) {
  node.offset = offset;
  node.attributes = GetLe16(page.data());
  node.left = GetLe32(page.data() + 4);
  node.right = GetLe32(page.data() + 8);
  node.keys.clear();
  node.records.clear();
  node.children.clear();
  const size_t count = GetLe16(page.data() + 2);
  if (node.attributes > (kAttributeRoot | kAttributeLeaf)) return "not a tree page";

  if (!node.leaf()) {
    if (count > InteriorCapacity(key_length)) return "too many keys in an interior page";
    node.keys.reserve(count);
    node.records.reserve(count);
    node.children.reserve(count);
    const unsigned char* entry = page.data() + 12;
    for (size_t i = 0; i < count; ++i) {
      node.keys.emplace_back(reinterpret_cast<const char*>(entry), key_length);
      node.records.push_back(GetBe32(entry + key_length));
      node.children.push_back(GetBe32(entry + key_length + 4));
      entry += key_length + 8;
    }
    return {};
  }

  const int record_bits = page[kLeafRecordBits];
  const int duplicate_bits = page[kLeafDuplicateBits];
  const int trailing_bits = page[kLeafTrailingBits];
  const int entry_bytes = page[kLeafEntryBytes];
  if (entry_bytes < 1 || entry_bytes > 8 || record_bits < 1 || record_bits > 32 || duplicate_bits > 16 ||
      trailing_bits > 16 || record_bits + duplicate_bits + trailing_bits > entry_bytes * 8)
    return "bad bit layout in a leaf page";
  if (count * size_t(entry_bytes) > kLeafArea) return "too many keys in a leaf page";
  if (key_length > kMaxKeyLength) return "key length out of range";
  const uint64_t record_mask = record_bits >= 32 ? 0xFFFFFFFFull : (uint64_t{1} << record_bits) - 1;
  const uint64_t duplicate_mask = (uint64_t{1} << duplicate_bits) - 1;
  const uint64_t trailing_mask = (uint64_t{1} << trailing_bits) - 1;

  size_t key_end = kPageSize;
  const size_t key_floor = kLeafEntries + count * size_t(entry_bytes);
  // Each key is made in `current` from the one before it: its shared bytes are already there.
  char current[kMaxKeyLength];
  node.keys.reserve(count);
  node.records.resize(count);
  for (size_t i = 0; i < count; ++i) {
    uint64_t field = 0;
    const size_t entry_at = kLeafEntries + i * size_t(entry_bytes);
    const unsigned char* entry = page.data() + entry_at;
    if (entry_at + 8 <= kPageSize && std::endian::native == std::endian::little) {
      // The bytes past the entry belong to the next one or to the keys: masked off below.
      std::memcpy(&field, entry, 8);
      if (entry_bytes < 8) field &= (uint64_t{1} << (8 * entry_bytes)) - 1;
    } else {
      for (int b = 0; b < entry_bytes; ++b) field |= uint64_t(entry[b]) << (8 * b);
    }
    const uint32_t record = uint32_t(field & record_mask);
    const size_t duplicate = size_t((field >> record_bits) & duplicate_mask);
    const size_t trailing = size_t((field >> (record_bits + duplicate_bits)) & trailing_mask);
    if (record == 0) return "record number 0 in a leaf page";
    if (duplicate + trailing > key_length || (i == 0 && duplicate > 0)) return "bad key compression in a leaf page";
    const size_t stored = key_length - duplicate - trailing;
    if (stored > key_end - key_floor) return "key bytes overrun a leaf page";
    key_end -= stored;
    if (key_length <= 16 && key_end + 16 <= kPageSize) {
      // A short key's bytes in one fixed copy: what lands past them is trailing, set below, or
      // beyond the key.
      std::memcpy(current + duplicate, page.data() + key_end, 16);
    } else {
      std::memcpy(current + duplicate, page.data() + key_end, stored);
    }
    if (trailing > 0) std::memset(current + key_length - trailing, filler, trailing);
    node.keys.emplace_back(current, key_length);
    node.records[i] = record;
  }
  return {};
}

}  // namespace dbf::cdx
