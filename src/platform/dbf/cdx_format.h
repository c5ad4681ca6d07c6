#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The FoxPro compound index (.cdx) layout, as this engine reads and writes it.
//
// The file is a sequence of 512-byte pages; every pointer is the byte offset of a page. Numbers
// are little-endian except the record number and child pointer of interior entries, which are
// stored most significant byte first.
//
// File header (offset 0, 1024 bytes) and each tag header (1024 bytes, two pages) share one form:
//     0  u32  root page of the tree
//     4  u32  first free page, 0xFFFFFFFF when none (some engines write 0; kept in the file
//             header only)
//     8  u32  change counter: incremented by every change of the file (file header) or tag
//    12  u16  key length (10 in the file header: tag names)
//    14  u8   options: 0x01 unique, 0x08 has a FOR condition, 0x20 compact, 0x40 compound,
//             0x80 the file header (tag directory)
//    15  u8   signature (1)
//   502  u16  0 ascending, 1 descending
//   504  u16  position of the FOR expression in the pool
//   506  u16  length of the FOR expression, its final NUL included
//   508  u16  position of the key expression in the pool (0)
//   510  u16  length of the key expression, its final NUL included
//   512       expression pool: the key expression, NUL, the FOR expression, NUL
// Bytes not listed are zero.
//
// The tag directory is the file header's tree: keys are tag names in capitals padded with blanks
// to 10 bytes, in name order; the record number of each entry is the offset of the tag's header.
// Tags are numbered in creation order, which is the order of their header offsets: a new tag's
// header always goes at the end of the file.
//
// Tree pages (nodes):
//     0  u16  attributes: 1 root, 2 leaf (3 both); 0 an interior node below the root
//     2  u16  number of keys
//     4  u32  left sibling on the same level, 0xFFFFFFFF when none
//     8  u32  right sibling, 0xFFFFFFFF when none
// Interior node, from 12: entries of key (key length bytes), record number (u32 big-endian) and
//   child page (u32 big-endian). Each entry holds the last (greatest) key of its child's subtree
//   with that key's record number. At most 500 / (key length + 8) entries.
// Leaf node:
//    12  u16  free bytes in the 488-byte area
//    14  u32  record-number mask
//    18  u8   duplicate-count mask
//    19  u8   trailing-count mask
//    20  u8   bits of the record number
//    21  u8   bits of the duplicate count
//    22  u8   bits of the trailing count
//    23  u8   bytes of each entry
//    24       entries, one after the other, each a little-endian bit field: the record number in the
//             lowest bits, the duplicate count above it, the trailing count above that. The key
//             bytes are stored from the end of the page downwards, the first key last: for each
//             key only the bytes after the ones it shares with the previous key (duplicate count)
//             and before its trailing filler (trailing count). The filler is the blank for
//             character keys and tag names, the zero byte for the other keys.
// Keys are ordered by key, then record number, so equal keys stand in record-number order. A
// descending tag keeps the same stored order and is read backwards.
//
// Free pages form a list from the file header: the first four bytes of a free page hold the next
// free page, 0xFFFFFFFF (or 0, as some engines write) ending the list.
namespace dbf::cdx {

inline constexpr uint32_t kPageSize = 512;
inline constexpr uint32_t kHeaderSize = 1024;
inline constexpr uint32_t kNoPage = 0xFFFFFFFF;
inline constexpr size_t kLeafArea = 488;
inline constexpr size_t kInteriorArea = 500;
inline constexpr size_t kTagNameLength = 10;
inline constexpr size_t kExpressionPool = 512;

inline constexpr uint16_t kAttributeRoot = 1;
inline constexpr uint16_t kAttributeLeaf = 2;

inline constexpr uint8_t kOptionUnique = 0x01;
inline constexpr uint8_t kOptionFor = 0x08;
inline constexpr uint8_t kOptionCompact = 0x20;
inline constexpr uint8_t kOptionCompound = 0x40;
inline constexpr uint8_t kOptionDirectory = 0x80;

using Page = std::array<unsigned char, kPageSize>;

// The decoded form of a file or tag header.
struct Header {
  uint32_t root = kNoPage;
  uint32_t free_list = kNoPage;
  uint32_t counter = 0;
  uint16_t key_length = 0;
  uint8_t options = 0;
  bool descending = false;
  std::string key_expression;
  std::string for_expression;
};

// Writes both pages of a header. requires: the expressions fit the pool together.
void EncodeHeader(const Header& header, unsigned char* bytes /* kHeaderSize */);
// Answers an empty text when the header is sound, else what is wrong with it.
std::string DecodeHeader(const unsigned char* bytes /* kHeaderSize */, Header& header);

// One node with its keys written out in full.
struct Node {
  uint32_t offset = kNoPage;
  uint16_t attributes = 0;
  uint32_t left = kNoPage;
  uint32_t right = kNoPage;
  std::vector<std::string> keys;
  std::vector<uint32_t> records;
  std::vector<uint32_t> children;  // interior nodes only

  bool leaf() const { return (attributes & kAttributeLeaf) != 0; }
  bool root() const { return (attributes & kAttributeRoot) != 0; }
  size_t size() const { return keys.size(); }
};

size_t InteriorCapacity(size_t key_length);

// Bytes that keys[first, first + count) need in a leaf's 488-byte area.
size_t LeafBytes(const std::vector<std::string>& keys, const std::vector<uint32_t>& records, size_t first,
                 size_t count, char filler);
// Answers false, writing nothing, when the keys do not fit one leaf.
bool EncodeLeaf(const Node& node, size_t key_length, char filler, Page& page);

// Fills a leaf one entry at a time, in stored order, and writes it as EncodeLeaf writes a node
// of the same entries; a bulk build streams its entries through one, with no node in between.
class LeafWriter {
 public:
  LeafWriter(size_t key_length, char filler) : key_length_(key_length), filler_(filler), last_(key_length, '\0') {}

  // Starts an empty leaf.
  void Clear() {
    count_ = 0;
    data_ = 0;
    max_record_ = 0;
    key_end_ = kPageSize;
  }
  // Adds the entry (key_length bytes) when the leaf has room for it, as a first entry always
  // has; false, the leaf left as it was, when it is full.
  bool Add(std::string_view key, uint32_t record);
  size_t size() const { return count_; }
  // The last entry added. requires: size() > 0.
  std::string_view last_key() const { return last_; }
  uint32_t last_record() const { return records_[count_ - 1]; }
  void Write(uint16_t attributes, uint32_t left, uint32_t right, Page& page) const;

 private:
  size_t key_length_;
  char filler_;
  size_t count_ = 0;
  size_t data_ = 0;  // key bytes stored
  uint32_t max_record_ = 0;
  size_t key_end_ = kPageSize;  // where the stored key bytes begin, as in the page
  Page keys_{};
  std::array<uint32_t, kLeafArea> records_{};
  std::array<uint8_t, kLeafArea> duplicates_{};
  std::array<uint8_t, kLeafArea> trailing_{};
  std::string last_;  // key_length_ bytes
};
void EncodeInterior(const Node& node, size_t key_length, Page& page);
// Answers an empty text when the page is a sound node, else what is wrong with it.
std::string DecodeNode(const Page& page, uint32_t offset, size_t key_length, char filler, Node& node);

uint32_t GetLe32(const unsigned char* bytes);
void PutLe32(unsigned char* bytes, uint32_t value);
// Interior entries keep their record numbers and child pages big-endian.
uint32_t GetBe32(const unsigned char* bytes);
void PutBe32(unsigned char* bytes, uint32_t value);

}  // namespace dbf::cdx
