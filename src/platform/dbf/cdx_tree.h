#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/cdx_format.h"
#include "platform/dbf/cdx_key.h"
#include "platform/dbf/cdx_page_file.h"
#include "platform/dbf/entry_sorter.h"
#include "platform/dbf/status.h"

namespace dbf::cdx {

// A place in a tree's leaves: entry `index` of `leaf`. No leaf means off the entries.
struct Position {
  std::shared_ptr<const Node> leaf;
  size_t index = 0;

  bool valid() const { return leaf != nullptr; }
  const std::string& key() const { return leaf->keys[index]; }
  uint32_t record() const { return leaf->records[index]; }
};

// One B-tree of a compound index, a tag's or the tag directory's, in stored (ascending) order.
// Every call requires a section of the page file (a write section for the changes). The walks are
// bounded: a page pointer outside the file, a level deeper than any real tree, a sibling chain
// that goes back on itself or keys out of order end in an error naming the file and the tag,
// never in a crash or an endless loop.
class Tree {
 public:
  // `header_offset` is the offset of the header whose first word is the root (0 for the
  // directory). Character keys (`type`) compare by collation, the others byte by byte; the
  // directory compares tag names byte by byte.
  Tree(PageFile& file, uint32_t header_offset, std::string tag, size_t key_length, char filler, KeyType type);

  size_t key_length() const { return key_length_; }
  void set_type(KeyType type) { type_ = type; }
  int Compare(std::string_view left, std::string_view right) const;

  Status First(Position& position);
  Status Last(Position& position);
  // Off the entries when there is none further.
  Status Next(Position& position);
  Status Previous(Position& position);
  // The first entry whose first prefix.size() key bytes are at or after `prefix` (past it with
  // `after`).
  Status Seek(std::string_view prefix, bool after, Position& position);
  // The entry (key, record), or the first after it.
  Status Locate(std::string_view key, uint32_t record, Position& position);

  // Adds the entry; `inserted` is false when it was there already.
  Status Insert(const std::string& key, uint32_t record, bool& inserted);
  // Removes the entry; `removed` is false when it was not there.
  Status Remove(const std::string& key, uint32_t record, bool& removed);

  // Writes a whole new tree of these entries (in stored order, keys of key_length bytes) at the
  // end of the file and answers its root. The old tree stays as it was.
  Status Build(SortedEntries& entries, uint32_t& root);
  // Gives every page of the tree below `root` back to the free list.
  Status FreeTree(uint32_t root);
  // The root stored in the header. Cached for the page file's generation.
  Status Root(uint32_t& root);
  // Points the header at a new root.
  Status SetRoot(uint32_t root);

  // Walks all leaves from `from` to `to` (both valid, `from` not after `to`), counting entries.
  // The leaves in between are counted from their page heads, without decoding them.
  Status CountBetween(const Position& from, const Position& to, uint64_t& count);
  // Moves `steps` entries forward, whole leaves at a time; off the entries past the end.
  Status Advance(Position& position, uint64_t steps);

 private:
  struct Step {
    std::shared_ptr<const Node> node;
    size_t child;
  };
  enum class Target { kPrefix, kPrefixAfter, kEntry };
  class RawPages;

  Status Read(uint32_t offset, std::shared_ptr<const Node>& node);
  // Goes down to the leaf where the target belongs, recording the interior steps.
  Status Descend(Target target, std::string_view key, uint32_t record, std::vector<Step>* path,
                 std::shared_ptr<const Node>& leaf);
  size_t FirstNotBefore(const Node& node, size_t limit, Target target, std::string_view key, uint32_t record) const;
  bool Before(const Node& node, size_t index, Target target, std::string_view key, uint32_t record) const;
  int CompareEntry(std::string_view key_a, uint32_t record_a, std::string_view key_b, uint32_t record_b) const;
  Status Sibling(const Node& from, bool right, std::shared_ptr<const Node>& sibling);
  // Next (forward) or Previous: the neighbouring entry, across leaves along the sibling chain.
  Status Walk(Position& position, bool forward);
  Status Edge(bool last, Position& position);

  Status WriteLeaf(Node& leaf, std::vector<Step>& path);
  Status WriteInterior(Node& node, std::vector<Step>& path);
  Status SplitAndWrite(Node& node, std::vector<Step>& path);
  Status RaiseLastKey(std::vector<Step>& path, const std::string& key, uint32_t record);
  Status DropChild(std::vector<Step>& path);
  Status Unlink(const Node& node);

  PageFile* file_;
  uint32_t header_offset_;
  std::string tag_;
  size_t key_length_;
  char filler_;
  KeyType type_;
  uint64_t root_generation_ = 0;
  uint32_t root_ = kNoPage;
};

}  // namespace dbf::cdx
