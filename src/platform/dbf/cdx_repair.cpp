// The repair of an index whose change was cut short: every tag built again from the records, in
// the place of the pages the stopped change left.

#include <algorithm>
#include <unordered_set>

#include "platform/dbf/cdx_index.h"
#include "platform/dbf/cdx_page_file.h"
#include "platform/os/debug_output.h"

namespace dbf {

using cdx::PageFile;

namespace {

// How many pages the compaction reads at a time.
constexpr size_t kMoveRunPages = 256;

// The pages of the tag directory, from its root down.
Status DirectoryPages(PageFile& file, std::vector<uint32_t>& pages) {
  std::vector<uint32_t> pending{file.directory_root()};
  std::unordered_set<uint32_t> seen;
  while (!pending.empty()) {
    const uint32_t offset = pending.back();
    pending.pop_back();
    if (!seen.insert(offset).second || seen.size() > file.page_count())
      return file.Damaged("", offset, "page reached twice");
    std::shared_ptr<const cdx::Node> node;
    if (Status status = file.ReadNode(offset, cdx::kTagNameLength, ' ', "", node); !status.ok()) return status;
    pages.push_back(offset);
    if (!node->leaf()) pending.insert(pending.end(), node->children.begin(), node->children.end());
  }
  return Status::Ok();
}

}  // namespace

// Builds every tag from the records without trusting anything the stopped change may have left:
// neither the old trees nor the free list. The pages they held are taken by the new trees.
Status CdxIndex::RepairCutShort(bool& repaired) {
  repaired = false;
  if (!ready_) return Status::Ok();
  if (options_.read_only || !records_)
    return Status::Error(ErrorKind::kDamaged, path_,
                         "a change to the index was cut short; it must be rebuilt by a station that can write");
  for (auto& tag : tags_) {
    if (!tag->key_source())
      return Status::Error(ErrorKind::kDamaged, path_,
                           "a change to the index was cut short and tag " + tag->name() +
                               " cannot be rebuilt: " + tag->bind_status().message());
  }
  os::DebugOutput(path_ + ": a change to the index was cut short; every tag is built again");
  file_->DropFreeList();
  const uint64_t first_new = file_->append_offset();
  std::vector<uint32_t> roots;
  std::vector<uint64_t> starts;
  if (Status status = BuildTrees(*records_, roots, &starts); !status.ok()) return status;
  if (Status status = CompactRebuiltTrees(first_new, starts, roots); !status.ok()) return status;
  for (size_t i = 0; i < tags_.size(); ++i) {
    if (Status status = tags_[i]->tree().SetRoot(roots[i]); !status.ok()) return status;
  }
  repaired = true;
  return Status::Ok();
}

Status CdxIndex::CompactRebuiltTrees(uint64_t first_new, const std::vector<uint64_t>& starts,
                                     std::vector<uint32_t>& roots) {
  using cdx::kPageSize;
  // What stays where it is: the file header, the tag directory and the tag headers.
  std::vector<uint32_t> fixed{0, kPageSize};
  if (Status status = DirectoryPages(*file_, fixed); !status.ok()) return status;
  for (const auto& tag : tags_) {
    fixed.push_back(tag->header_offset());
    fixed.push_back(tag->header_offset() + kPageSize);
  }
  std::sort(fixed.begin(), fixed.end());
  const uint64_t fixed_end = uint64_t(fixed.back()) + kPageSize;
  if (fixed_end > first_new) return file_->Damaged("", fixed.back(), "tag header past the rebuilt trees");

  // Page k of the new trees goes to slots[k]: the holes in file order, then the pages from
  // first_new on. Each slot lies at or before the page it takes, so pages are moved in order
  // and none is overwritten before it was read.
  const uint64_t end = file_->append_offset();
  const size_t count = size_t((end - first_new) / kPageSize);
  std::vector<uint32_t> slots;
  for (uint64_t offset = cdx::kHeaderSize; offset < first_new && slots.size() < count; offset += kPageSize) {
    if (!std::binary_search(fixed.begin(), fixed.end(), uint32_t(offset))) slots.push_back(uint32_t(offset));
  }
  const size_t holes = slots.size();
  for (size_t k = holes; k < count; ++k) slots.push_back(uint32_t(first_new + (k - holes) * kPageSize));
  auto moved = [&](uint32_t offset) {
    if (offset == cdx::kNoPage || offset < first_new || offset >= end) return offset;
    return slots[(offset - first_new) / kPageSize];
  };

  std::vector<unsigned char> run;
  for (size_t k = 0; k < count; k += run.size() / kPageSize) {
    const uint64_t from = first_new + k * kPageSize;
    if (Status status = file_->ReadPageRun(uint32_t(from), kMoveRunPages, "", run); !status.ok()) return status;
    if (run.empty()) return file_->Damaged("", uint32_t(from), "rebuilt tree cut short");
    const size_t pages = run.size() / kPageSize;
    for (size_t j = 0; j < pages; ++j) {
      unsigned char* page = run.data() + j * kPageSize;
      const uint64_t offset = from + j * kPageSize;
      const size_t tag = size_t(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
      cdx::PutLe32(page + 4, moved(cdx::GetLe32(page + 4)));
      cdx::PutLe32(page + 8, moved(cdx::GetLe32(page + 8)));
      const unsigned attributes = unsigned(page[0]) | unsigned(page[1]) << 8;
      if ((attributes & cdx::kAttributeLeaf) != 0) continue;
      const size_t key_length = tags_[tag]->key_length();
      const size_t keys = size_t(page[2]) | size_t(page[3]) << 8;
      if (12 + keys * (key_length + 8) > kPageSize)
        return file_->Damaged(tags_[tag]->name(), uint32_t(offset), "too many keys in an interior page");
      for (size_t e = 0; e < keys; ++e) {
        unsigned char* child = page + 12 + e * (key_length + 8) + key_length + 4;
        cdx::PutBe32(child, moved(cdx::GetBe32(child)));
      }
    }
    // Written a run of neighbouring slots at a time.
    for (size_t j = 0; j < pages;) {
      size_t next = j + 1;
      while (next < pages && slots[k + next] == slots[k + next - 1] + kPageSize) ++next;
      if (Status status = file_->WritePages(slots[k + j], run.data() + j * kPageSize, next - j); !status.ok())
        return status;
      j = next;
    }
  }
  for (uint32_t& root : roots) root = moved(root);

  // Holes the new trees did not fill go to the free list; the file ends after the last page used.
  std::vector<uint32_t> unused;
  for (uint64_t offset = count == 0 ? cdx::kHeaderSize : uint64_t(slots.back()) + kPageSize; offset < fixed_end;
       offset += kPageSize) {
    if (!std::binary_search(fixed.begin(), fixed.end(), uint32_t(offset))) unused.push_back(uint32_t(offset));
  }
  const uint64_t new_end = std::max<uint64_t>(fixed_end, count == 0 ? 0 : uint64_t(slots.back()) + kPageSize);
  if (Status status = file_->FreePages(std::move(unused)); !status.ok()) return status;
  return file_->Truncate(new_end);
}

}  // namespace dbf
