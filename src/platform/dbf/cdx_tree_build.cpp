#include <string>
#include <vector>

#include "platform/dbf/cdx_tree.h"

namespace dbf::cdx {

// Leaves are filled greedily in key order and written a batch at a time to consecutive pages at
// the end of the file, so each leaf's siblings are its neighbours; then each level of interior
// nodes above them, until one node, the root, holds the whole level below.
Status Tree::Build(SortedEntries& entries, uint32_t& root) {
  constexpr size_t kBatchPages = 256;
  struct Entry {
    std::string key;
    uint32_t record;
    uint32_t offset;
  };
  std::vector<Entry> level;  // for every node of the level below: its last entry and its page
  const uint64_t base = file_->append_offset();
  uint64_t written = 0;  // pages of this build already in the file
  std::vector<unsigned char> pages;
  pages.reserve(kBatchPages * kPageSize);
  auto flush = [&]() -> Status {
    if (pages.empty()) return Status::Ok();
    const size_t count = pages.size() / kPageSize;
    uint32_t offset;
    if (Status status = file_->AppendPages(count, offset, pages.data()); !status.ok()) return status;
    if (offset != base + written * kPageSize) return file_->Damaged(tag_, offset, "pages appended out of place");
    written += count;
    pages.clear();
    return Status::Ok();
  };

  // A leaf is written once it is full, when the entry that did not fit shows that a leaf follows
  // it, or once the entries end, when it is the last.
  LeafWriter leaf(key_length_, filler_);
  uint64_t leaves = 0;
  auto close_leaf = [&](bool last) -> Status {
    const uint32_t offset = uint32_t(base + leaves * kPageSize);
    ++leaves;
    const uint16_t attributes = last && leaves == 1 ? (kAttributeRoot | kAttributeLeaf) : kAttributeLeaf;
    Page page;
    leaf.Write(attributes, leaves == 1 ? kNoPage : offset - kPageSize, last ? kNoPage : offset + kPageSize, page);
    pages.insert(pages.end(), page.begin(), page.end());
    level.push_back({std::string(leaf.last_key()), leaf.last_record(), offset});
    leaf.Clear();
    if (pages.size() >= kBatchPages * kPageSize) return flush();
    return Status::Ok();
  };
  for (;;) {
    bool more = false;
    std::string_view key;
    uint32_t record = 0;
    if (Status status = entries.Next(more, key, record); !status.ok()) return status;
    if (!more) break;
    if (key.size() != key_length_)
      return file_->Damaged(tag_, kNoPage, "key of " + std::to_string(key.size()) + " bytes, the tag's are " +
                                              std::to_string(key_length_));
    if (leaf.Add(key, record)) continue;
    if (Status status = close_leaf(false); !status.ok()) return status;
    (void)leaf.Add(key, record);  // a first entry always fits
  }
  if (leaf.size() == 0) {
    Node empty;
    empty.attributes = kAttributeRoot | kAttributeLeaf;
    // From the end of the file, as every build: a build never takes pages off the free list.
    if (Status status = file_->AppendPages(1, empty.offset); !status.ok()) return status;
    root = empty.offset;
    return file_->WriteNode(empty, key_length_, filler_, tag_);
  }
  if (Status status = close_leaf(true); !status.ok()) return status;
  if (Status status = flush(); !status.ok()) return status;

  const size_t capacity = InteriorCapacity(key_length_);
  while (level.size() > 1) {
    const size_t nodes = (level.size() + capacity - 1) / capacity;
    const uint64_t first = file_->append_offset();
    std::vector<Entry> above;
    for (size_t n = 0; n < nodes; ++n) {
      Node node;
      node.offset = uint32_t(first + n * kPageSize);
      node.attributes = nodes == 1 ? kAttributeRoot : 0;
      node.left = n == 0 ? kNoPage : node.offset - kPageSize;
      node.right = n + 1 == nodes ? kNoPage : node.offset + kPageSize;
      // Spread the entries evenly rather than leaving a nearly empty last node.
      const size_t begin = level.size() * n / nodes;
      const size_t end = level.size() * (n + 1) / nodes;
      for (size_t i = begin; i < end; ++i) {
        node.keys.push_back(level[i].key);
        node.records.push_back(level[i].record);
        node.children.push_back(level[i].offset);
      }
      Page page;
      EncodeInterior(node, key_length_, page);
      pages.insert(pages.end(), page.begin(), page.end());
      above.push_back({level[end - 1].key, level[end - 1].record, node.offset});
    }
    uint32_t offset;
    if (Status status = file_->AppendPages(nodes, offset, pages.data()); !status.ok()) return status;
    if (offset != first) return file_->Damaged(tag_, offset, "pages appended out of place");
    pages.clear();
    level = std::move(above);
  }
  root = level.front().offset;
  return Status::Ok();
}

}  // namespace dbf::cdx
