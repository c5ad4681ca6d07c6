#include "platform/dbf/cdx_tree.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace dbf::cdx {

namespace {

// Deeper than any tree of 512-byte pages over 2^32 records can grow.
constexpr int kMaxDepth = 48;

}  // namespace

Tree::Tree(PageFile& file, uint32_t header_offset, std::string tag, size_t key_length, char filler, KeyType type)
    : file_(&file), header_offset_(header_offset), tag_(std::move(tag)), key_length_(key_length), filler_(filler),
      type_(type) {}

int Tree::Compare(std::string_view left, std::string_view right) const { return CompareKeys(type_, left, right); }

int Tree::CompareEntry(std::string_view key_a, uint32_t record_a, std::string_view key_b, uint32_t record_b) const {
  if (int order = Compare(key_a, key_b); order != 0) return order;
  return record_a < record_b ? -1 : record_a > record_b ? 1 : 0;
}

Status Tree::Read(uint32_t offset, std::shared_ptr<const Node>& node) {
  return file_->ReadNode(offset, key_length_, filler_, tag_, node);
}

Status Tree::Root(uint32_t& root) {
  if (root_generation_ != file_->generation()) {
    if (header_offset_ == 0) {
      root_ = file_->directory_root();
    } else {
      Header header;
      if (Status status = file_->ReadHeader(header_offset_, tag_, header); !status.ok()) return status;
      root_ = header.root;
    }
    root_generation_ = file_->generation();
  }
  root = root_;
  return Status::Ok();
}

Status Tree::SetRoot(uint32_t root) {
  if (header_offset_ == 0) {
    file_->set_directory_root(root);
  } else {
    Header header;
    if (Status status = file_->ReadHeader(header_offset_, tag_, header); !status.ok()) return status;
    header.root = root;
    ++header.counter;
    if (Status status = file_->WriteHeader(header_offset_, header); !status.ok()) return status;
  }
  root_ = root;
  root_generation_ = file_->generation();
  return Status::Ok();
}

bool Tree::Before(const Node& node, size_t index, Target target, std::string_view key, uint32_t record) const {
  const std::string& entry = node.keys[index];
  switch (target) {
    case Target::kPrefix: return Compare(std::string_view(entry).substr(0, key.size()), key) < 0;
    case Target::kPrefixAfter: return Compare(std::string_view(entry).substr(0, key.size()), key) <= 0;
    case Target::kEntry: return CompareEntry(entry, node.records[index], key, record) < 0;
  }
  return false;
}

// Entries are in order, so "before the target" holds for a leading run of them: binary search
// for its end among the first `limit` entries.
size_t Tree::FirstNotBefore(const Node& node, size_t limit, Target target, std::string_view key,
                            uint32_t record) const {
  size_t low = 0;
  size_t high = limit;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (Before(node, middle, target, key, record)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

Status Tree::Descend(Target target, std::string_view key, uint32_t record, std::vector<Step>* path,
                     std::shared_ptr<const Node>& leaf) {
  uint32_t root;
  if (Status status = Root(root); !status.ok()) return status;
  std::shared_ptr<const Node> node;
  if (Status status = Read(root, node); !status.ok()) return status;
  for (int depth = 0; !node->leaf(); ++depth) {
    if (depth >= kMaxDepth) return file_->Damaged(tag_, node->offset, "tree deeper than any index can be");
    if (node->size() == 0) return file_->Damaged(tag_, node->offset, "interior page without keys");
    const size_t child = FirstNotBefore(*node, node->size() - 1, target, key, record);
    if (path) path->push_back({node, child});
    std::shared_ptr<const Node> next;
    if (Status status = Read(node->children[child], next); !status.ok()) return status;
    node = std::move(next);
  }
  leaf = std::move(node);
  return Status::Ok();
}

Status Tree::Sibling(const Node& from, bool right, std::shared_ptr<const Node>& sibling) {
  sibling.reset();
  const uint32_t offset = right ? from.right : from.left;
  if (offset == kNoPage) return Status::Ok();
  if (Status status = file_->ReadNode(offset, key_length_, filler_, tag_, sibling, true); !status.ok()) return status;
  if (sibling->leaf() != from.leaf()) return file_->Damaged(tag_, offset, "sibling on another level");
  return Status::Ok();
}

Status Tree::Next(Position& position) { return Walk(position, true); }

Status Tree::Previous(Position& position) { return Walk(position, false); }

Status Tree::Walk(Position& position, bool forward) {
  if (!position.valid()) return Status::Ok();
  if (forward ? position.index + 1 < position.leaf->size() : position.index > 0) {
    position.index = forward ? position.index + 1 : position.index - 1;
    return Status::Ok();
  }
  const Node& from = *position.leaf;
  std::shared_ptr<const Node> leaf = position.leaf;
  for (uint64_t hops = 0;; ++hops) {
    if (hops > file_->page_count()) return file_->Damaged(tag_, from.offset, "sibling chain loops");
    std::shared_ptr<const Node> next;
    if (Status status = Sibling(*leaf, forward, next); !status.ok()) return status;
    if (!next) {
      position = {};
      return Status::Ok();
    }
    leaf = std::move(next);
    if (leaf->size() == 0) continue;
    // Each step must go strictly on in its direction: a chain that turns back is damage, and
    // this check is what keeps a full skip from running for ever. The step compares the edges of
    // two leaves, so each leaf's own edges must be in order too: otherwise a damaged leaf whose
    // last key sorts before its first passes the step, and a chain that leads back to it is
    // walked round for ever, one call at a time.
    if (CompareEntry(leaf->keys.front(), leaf->records.front(), leaf->keys.back(), leaf->records.back()) > 0) {
      return file_->Damaged(tag_, leaf->offset, "keys out of order in a leaf");
    }
    if (from.size() > 0) {
      const int order = forward ? CompareEntry(leaf->keys.front(), leaf->records.front(), from.keys.back(),
                                               from.records.back())
                                : CompareEntry(from.keys.front(), from.records.front(), leaf->keys.back(),
                                               leaf->records.back());
      if (order <= 0) return file_->Damaged(tag_, leaf->offset, "keys out of order along the sibling chain");
    }
    position = {leaf, forward ? 0 : leaf->size() - 1};
    return Status::Ok();
  }
}

Status Tree::Edge(bool last, Position& position) {
  uint32_t root;
  if (Status status = Root(root); !status.ok()) return status;
  std::shared_ptr<const Node> node;
  if (Status status = Read(root, node); !status.ok()) return status;
  for (int depth = 0; !node->leaf(); ++depth) {
    if (depth >= kMaxDepth) return file_->Damaged(tag_, node->offset, "tree deeper than any index can be");
    if (node->size() == 0) return file_->Damaged(tag_, node->offset, "interior page without keys");
    std::shared_ptr<const Node> next;
    if (Status status = Read(last ? node->children.back() : node->children.front(), next); !status.ok()) return status;
    node = std::move(next);
  }
  if (node->size() > 0) {
    position = {node, last ? node->size() - 1 : 0};
    return Status::Ok();
  }
  // An empty leaf at the edge: only an empty tree has one, but step over it all the same.
  position = {node, 0};
  return last ? Previous(position) : Next(position);
}

Status Tree::First(Position& position) { return Edge(false, position); }
Status Tree::Last(Position& position) { return Edge(true, position); }

Status Tree::Seek(std::string_view prefix, bool after, Position& position) {
  const Target target = after ? Target::kPrefixAfter : Target::kPrefix;
  std::shared_ptr<const Node> leaf;
  if (Status status = Descend(target, prefix, 0, nullptr, leaf); !status.ok()) return status;
  const size_t index = FirstNotBefore(*leaf, leaf->size(), target, prefix, 0);
  if (index < leaf->size()) {
    position = {leaf, index};
    return Status::Ok();
  }
  // Everything in this leaf comes before the target: the answer lies further right.
  Position probe{leaf, leaf->size() == 0 ? 0 : leaf->size() - 1};
  if (Status status = Next(probe); !status.ok()) return status;
  while (probe.valid() && Before(*probe.leaf, probe.index, target, prefix, 0)) {
    if (Status status = Next(probe); !status.ok()) return status;
  }
  position = probe;
  return Status::Ok();
}

Status Tree::Locate(std::string_view key, uint32_t record, Position& position) {
  std::shared_ptr<const Node> leaf;
  if (Status status = Descend(Target::kEntry, key, record, nullptr, leaf); !status.ok()) return status;
  const size_t index = FirstNotBefore(*leaf, leaf->size(), Target::kEntry, key, record);
  if (index < leaf->size()) {
    position = {leaf, index};
    return Status::Ok();
  }
  Position probe{leaf, leaf->size() == 0 ? 0 : leaf->size() - 1};
  if (Status status = Next(probe); !status.ok()) return status;
  while (probe.valid() && Before(*probe.leaf, probe.index, Target::kEntry, key, record)) {
    if (Status status = Next(probe); !status.ok()) return status;
  }
  position = probe;
  return Status::Ok();
}

Status Tree::Insert(const std::string& key, uint32_t record, bool& inserted) {
  inserted = false;
  if (key.size() != key_length_)
    return file_->Damaged(tag_, kNoPage, "key of " + std::to_string(key.size()) + " bytes, the tag's are " +
                                            std::to_string(key_length_));
  std::vector<Step> path;
  std::shared_ptr<const Node> leaf;
  if (Status status = Descend(Target::kEntry, key, record, &path, leaf); !status.ok()) return status;
  const size_t index = FirstNotBefore(*leaf, leaf->size(), Target::kEntry, key, record);
  if (index < leaf->size() && leaf->records[index] == record && Compare(leaf->keys[index], key) == 0)
    return Status::Ok();
  Node changed = *leaf;
  changed.keys.insert(changed.keys.begin() + long(index), key);
  changed.records.insert(changed.records.begin() + long(index), record);
  inserted = true;
  return WriteLeaf(changed, path);
}

Status Tree::Remove(const std::string& key, uint32_t record, bool& removed) {
  removed = false;
  std::vector<Step> path;
  std::shared_ptr<const Node> leaf;
  if (Status status = Descend(Target::kEntry, key, record, &path, leaf); !status.ok()) return status;
  const size_t index = FirstNotBefore(*leaf, leaf->size(), Target::kEntry, key, record);
  if (index >= leaf->size() || leaf->records[index] != record || Compare(leaf->keys[index], key) != 0)
    return Status::Ok();
  Node changed = *leaf;
  changed.keys.erase(changed.keys.begin() + long(index));
  changed.records.erase(changed.records.begin() + long(index));
  removed = true;
  if (changed.size() == 0 && !path.empty()) {
    if (Status status = Unlink(changed); !status.ok()) return status;
    if (Status status = file_->FreePage(changed.offset); !status.ok()) return status;
    return DropChild(path);
  }
  return WriteLeaf(changed, path);
}

Status Tree::WriteLeaf(Node& leaf, std::vector<Step>& path) {
  if (LeafBytes(leaf.keys, leaf.records, 0, leaf.size(), filler_) > kLeafArea) return SplitAndWrite(leaf, path);
  if (Status status = file_->WriteNode(leaf, key_length_, filler_, tag_); !status.ok()) return status;
  if (leaf.size() == 0) return Status::Ok();
  return RaiseLastKey(path, leaf.keys.back(), leaf.records.back());
}

Status Tree::WriteInterior(Node& node, std::vector<Step>& path) {
  if (node.size() > InteriorCapacity(key_length_)) return SplitAndWrite(node, path);
  if (Status status = file_->WriteNode(node, key_length_, filler_, tag_); !status.ok()) return status;
  return RaiseLastKey(path, node.keys.back(), node.records.back());
}

// Puts the node's new last entry into its parent's entry for it, and on up while that entry is
// the parent's last.
Status Tree::RaiseLastKey(std::vector<Step>& path, const std::string& key, uint32_t record) {
  for (size_t level = path.size(); level-- > 0;) {
    const Node& parent = *path[level].node;
    const size_t child = path[level].child;
    if (parent.records[child] == record && parent.keys[child] == key) return Status::Ok();
    Node changed = parent;
    changed.keys[child] = key;
    changed.records[child] = record;
    if (Status status = file_->WriteNode(changed, key_length_, filler_, tag_); !status.ok()) return status;
    if (child + 1 != changed.size()) return Status::Ok();
  }
  return Status::Ok();
}

Status Tree::SplitAndWrite(Node& node, std::vector<Step>& path) {
  const size_t count = node.size();
  size_t split = count / 2;
  if (node.leaf()) {
    // Halves by count fit unless the keys compress very unevenly; then look for a point that does.
    auto fits = [&](size_t at) {
      return at > 0 && at < count && LeafBytes(node.keys, node.records, 0, at, filler_) <= kLeafArea &&
             LeafBytes(node.keys, node.records, at, count - at, filler_) <= kLeafArea;
    };
    size_t distance = 0;
    while (!fits(split)) {
      ++distance;
      if (distance > count) return file_->Damaged(tag_, node.offset, "keys cannot be split over two pages");
      if (fits(count / 2 + distance)) {
        split = count / 2 + distance;
        break;
      }
      if (distance <= count / 2 && fits(count / 2 - distance)) {
        split = count / 2 - distance;
        break;
      }
    }
  }
  const bool was_root = node.root();
  Node left = node;
  Node right;
  left.attributes = uint16_t(node.attributes & ~kAttributeRoot);
  right.attributes = left.attributes;
  right.keys.assign(node.keys.begin() + long(split), node.keys.end());
  right.records.assign(node.records.begin() + long(split), node.records.end());
  left.keys.resize(split);
  left.records.resize(split);
  if (!node.leaf()) {
    right.children.assign(node.children.begin() + long(split), node.children.end());
    left.children.resize(split);
  }
  if (Status status = file_->AllocatePage(tag_, right.offset); !status.ok()) return status;
  right.left = left.offset;
  right.right = node.right;
  left.right = right.offset;

  // The order of the writes keeps every key reachable along the sibling chain, and no page named
  // from two places, wherever they stop: the new page first, then the old page gives up half its
  // keys (its children, on an interior level) and links to the new one, and only then does the
  // level above name the new page. Until it does, the new page's keys are found along the chain.
  if (Status status = file_->WriteNode(right, key_length_, filler_, tag_); !status.ok()) return status;
  if (Status status = file_->WriteNode(left, key_length_, filler_, tag_); !status.ok()) return status;
  if (was_root || path.empty()) {
    Node root;
    root.attributes = kAttributeRoot;
    root.keys = {left.keys.back(), right.keys.back()};
    root.records = {left.records.back(), right.records.back()};
    root.children = {left.offset, right.offset};
    if (Status status = file_->AllocatePage(tag_, root.offset); !status.ok()) return status;
    if (Status status = file_->WriteNode(root, key_length_, filler_, tag_); !status.ok()) return status;
    if (Status status = SetRoot(root.offset); !status.ok()) return status;
  } else {
    Node parent = *path.back().node;
    const size_t child = path.back().child;
    path.pop_back();
    parent.keys[child] = left.keys.back();
    parent.records[child] = left.records.back();
    parent.keys.insert(parent.keys.begin() + long(child) + 1, right.keys.back());
    parent.records.insert(parent.records.begin() + long(child) + 1, right.records.back());
    parent.children.insert(parent.children.begin() + long(child) + 1, right.offset);
    if (Status status = WriteInterior(parent, path); !status.ok()) return status;
  }
  if (node.right == kNoPage) return Status::Ok();
  std::shared_ptr<const Node> neighbour;
  if (Status status = Read(node.right, neighbour); !status.ok()) return status;
  Node changed = *neighbour;
  changed.left = right.offset;
  return file_->WriteNode(changed, key_length_, filler_, tag_);
}

Status Tree::Unlink(const Node& node) {
  for (bool right : {false, true}) {
    const uint32_t offset = right ? node.right : node.left;
    if (offset == kNoPage) continue;
    std::shared_ptr<const Node> neighbour;
    if (Status status = Read(offset, neighbour); !status.ok()) return status;
    Node changed = *neighbour;
    (right ? changed.left : changed.right) = right ? node.left : node.right;
    if (Status status = file_->WriteNode(changed, key_length_, filler_, tag_); !status.ok()) return status;
  }
  return Status::Ok();
}

// Takes the last step's child out of its parent, freeing parents that empty on the way up.
Status Tree::DropChild(std::vector<Step>& path) {
  Node parent = *path.back().node;
  const size_t child = path.back().child;
  path.pop_back();
  parent.keys.erase(parent.keys.begin() + long(child));
  parent.records.erase(parent.records.begin() + long(child));
  parent.children.erase(parent.children.begin() + long(child));
  if (parent.size() > 0) return WriteInterior(parent, path);
  if (path.empty()) {
    // The root lost its last child: the tree is empty again, one empty leaf.
    parent.attributes = kAttributeRoot | kAttributeLeaf;
    parent.left = parent.right = kNoPage;
    return file_->WriteNode(parent, key_length_, filler_, tag_);
  }
  if (Status status = Unlink(parent); !status.ok()) return status;
  if (Status status = file_->FreePage(parent.offset); !status.ok()) return status;
  return DropChild(path);
}

// Pages read straight from the file, runs of neighbouring pages at a time, for walks that need
// only the heads of leaves (their key count and right sibling) or the offsets of a tree's pages:
// no node is decoded. Leaves a bulk build wrote lie one after the other, so a walk that keeps
// finding its next page just past the run reads longer runs; one that jumps about reads short ones.
class Tree::RawPages {
 public:
  RawPages(PageFile& file, const std::string& tag) : file_(file), tag_(tag) {}

  Status Read(uint32_t offset, const unsigned char*& page) {
    if (offset < first_ || uint64_t(offset) + kPageSize > uint64_t(first_) + bytes_.size()) {
      const bool onward = !bytes_.empty() && uint64_t(offset) == uint64_t(first_) + bytes_.size();
      run_pages_ = onward ? std::min<size_t>(run_pages_ * 2, kMaxRunPages) : kMinRunPages;
      if (Status status = file_.ReadPageRun(offset, run_pages_, tag_, bytes_); !status.ok()) return status;
      first_ = offset;
    }
    page = bytes_.data() + (offset - first_);
    return Status::Ok();
  }

  // The key count and right sibling of a leaf.
  Status LeafHead(uint32_t offset, size_t& count, uint32_t& right) {
    const unsigned char* page = nullptr;
    if (Status status = Read(offset, page); !status.ok()) return status;
    if (!IsLeaf(page)) return file_.Damaged(tag_, offset, "sibling on another level");
    count = size_t(page[2]) | size_t(page[3]) << 8;
    const size_t entry_bytes = page[23];
    if (entry_bytes < 1 || entry_bytes > 8 || count * entry_bytes > kLeafArea)
      return file_.Damaged(tag_, offset, "too many keys in a leaf page");
    right = GetLe32(page + 8);
    return Status::Ok();
  }

  static bool IsLeaf(const unsigned char* page) {
    const unsigned attributes = unsigned(page[0]) | unsigned(page[1]) << 8;
    return attributes <= (kAttributeRoot | kAttributeLeaf) && (attributes & kAttributeLeaf) != 0;
  }

 private:
  static constexpr size_t kMinRunPages = 4;
  static constexpr size_t kMaxRunPages = 256;
  PageFile& file_;
  const std::string& tag_;
  uint32_t first_ = 0;
  size_t run_pages_ = kMinRunPages;
  std::vector<unsigned char> bytes_;
};

Status Tree::FreeTree(uint32_t root) {
  std::vector<uint32_t> pending{root};
  std::vector<uint32_t> pages;
  std::unordered_set<uint32_t> seen;
  RawPages raw(*file_, tag_);
  while (!pending.empty()) {
    const uint32_t offset = pending.back();
    pending.pop_back();
    if (!seen.insert(offset).second) return file_->Damaged(tag_, offset, "page reached twice");
    if (seen.size() > file_->page_count()) return file_->Damaged(tag_, offset, "more pages than the file holds");
    // Leaves need no decoding: only interior pages name further pages.
    const unsigned char* page = nullptr;
    if (Status status = raw.Read(offset, page); !status.ok()) return status;
    pages.push_back(offset);
    if (RawPages::IsLeaf(page)) continue;
    std::shared_ptr<const Node> node;
    if (Status status = Read(offset, node); !status.ok()) return status;
    if (!node->leaf()) pending.insert(pending.end(), node->children.rbegin(), node->children.rend());
  }
  return file_->FreePages(std::move(pages));
}

// The head of a leaf page (its key count and right sibling) read straight from the file, runs of
// neighbouring pages at a time: counting and skipping whole leaves needs no decoded node. Leaves
// a bulk build wrote lie one after the other, so a walk that keeps finding its next leaf just past
// the run reads longer runs; one that jumps about reads short ones.
Status Tree::CountBetween(const Position& from, const Position& to, uint64_t& count) {
  if (from.leaf->offset == to.leaf->offset) {
    count = to.index >= from.index ? to.index - from.index + 1 : 0;
    return Status::Ok();
  }
  count = from.leaf->size() - from.index;
  RawPages heads(*file_, tag_);
  uint32_t offset = from.leaf->right;
  for (uint64_t hops = 0;; ++hops) {
    if (hops > file_->page_count()) return file_->Damaged(tag_, from.leaf->offset, "sibling chain loops");
    if (offset == kNoPage) return file_->Damaged(tag_, from.leaf->offset, "sibling chain ends early");
    if (offset == to.leaf->offset) {
      count += to.index + 1;
      return Status::Ok();
    }
    size_t keys = 0;
    if (Status status = heads.LeafHead(offset, keys, offset); !status.ok()) return status;
    count += keys;
  }
}

Status Tree::Advance(Position& position, uint64_t steps) {
  if (!position.valid() || steps == 0) return Status::Ok();
  const uint64_t remaining = position.leaf->size() - position.index - 1;
  if (steps <= remaining) {
    position.index += size_t(steps);
    return Status::Ok();
  }
  // From the next leaf's first entry, `steps` entries on: whole leaves are passed by their heads.
  steps -= remaining + 1;
  RawPages heads(*file_, tag_);
  uint32_t offset = position.leaf->right;
  for (uint64_t hops = 0;; ++hops) {
    if (hops > file_->page_count()) return file_->Damaged(tag_, position.leaf->offset, "sibling chain loops");
    if (offset == kNoPage) {
      position = {};
      return Status::Ok();
    }
    size_t keys = 0;
    uint32_t right = kNoPage;
    if (Status status = heads.LeafHead(offset, keys, right); !status.ok()) return status;
    if (steps < keys) {
      std::shared_ptr<const Node> leaf;
      if (Status status = Read(offset, leaf); !status.ok()) return status;
      if (!leaf->leaf() || leaf->size() != keys) return file_->Damaged(tag_, offset, "leaf changed while read");
      position = {leaf, size_t(steps)};
      return Status::Ok();
    }
    steps -= keys;
    offset = right;
  }
}

}  // namespace dbf::cdx
