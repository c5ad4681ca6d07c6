#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dbf/cdx_format.h"
#include "platform/dbf/status.h"
#include "platform/os/env.h"

namespace dbf::cdx {

// The pages of one open .cdx file: reads and writes them, keeps decoded nodes in a cache, hands
// out and takes back pages through the free list, and guards every access with the index lock.
//
// Every access happens inside a Section. A write section holds the index lock exclusively (no lock
// at all when the file is open for this open alone). Entering the outermost section reads the file
// header's change counter; when another open has moved it since, the cached nodes are dropped and
// generation() moves, which tells cursors to find their place again. Leaving a write section that
// changed something increments the counter.
//
// A read section takes the lock shared, but only once it has to read a page: while the counter
// stands still, the cached nodes are what the file holds. When the lock, once taken, shows that
// the counter moved after all, the read fails and TakeRetry() answers true: the caller runs it
// again in a section locked from the start.
//
// The change mark: four bytes in the reserved area of the file header (other engines leave them
// alone) that say a change is under way. A shared open writes it when it enters a write section,
// holding the index lock, and clears it when it leaves; an exclusive open writes it at its first
// change and clears it when it flushes or closes. Whoever finds the mark set while holding the
// index lock (or on opening the file exclusively) knows that a change was cut short: the kernel
// dropped the writer's lock with its process. The open then repairs the index through the
// repair handler before any read goes through it. A change that failed half-way keeps the mark
// (KeepMark) and is repaired the same way.
class PageFile {
 public:
  struct Options {
    bool create = false;        // start a new, empty file (replacing one that is there)
    bool read_only = false;
    bool exclusive = false;     // nobody else opens the file: no index lock is taken
  };

  static Status Open(os::Env* env, const std::string& path, const Options& options, std::unique_ptr<PageFile>& file);
  ~PageFile();

  class Section {
   public:
    Section(PageFile& file, bool write, bool lock_now = false);
    ~Section();
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;
    // The outcome of entering. Nothing may be read or written when it failed.
    const Status& status() const { return status_; }
    // Leaves the section early and answers how writing the change counter went.
    Status Finish();

   private:
    PageFile& file_;
    bool write_;
    bool active_ = false;
    Status status_;
  };

  const std::string& path() const { return path_; }
  bool read_only() const { return options_.read_only; }
  // Open for this open alone: nothing changes the file but this open's own write sections.
  bool exclusive() const { return options_.exclusive; }

  // Rebuilds the index after a cut-short change, inside the write section that found it;
  // `repaired` false leaves the mark for later (the index is not ready to be rebuilt yet).
  using RepairHandler = std::function<Status(bool& repaired)>;
  void set_repair_handler(RepairHandler handler) { repair_ = std::move(handler); }
  // Whether the file holds the mark of a change cut short that is not repaired yet.
  bool cut_short() const { return cut_short_; }
  // The change of the current write section did not finish: its mark stays for a repair.
  void KeepMark() { keep_mark_ = true; }
  // Clears the mark an exclusive open keeps while it changes the file (at flush and close).
  Status ClearExclusiveMark();
  // Forgets the free list (its pages are lost) so that a rebuild takes new pages only.
  void DropFreeList();
  // Forces what was written to the disk, the change mark with it.
  Status Sync() { return Status::FromOs(file_->Sync()); }
  // Cuts the file at `size` (a page boundary), dropping the cached pages. requires: a write section.
  Status Truncate(uint64_t size);
  // Moves whenever cached pages may no longer be what the file holds.
  uint64_t generation() const { return generation_; }
  // The table's records changed in the current write section (a key may or may not have): the
  // record-write counter in the file header moves when the section ends.
  void CountRecordWrite() { count_write_ = true; }
  // The record-write counter as last read (at the outermost section's start) or moved here.
  // With generation() it tells a reader whether the table's records may have changed since.
  uint32_t record_writes() const { return record_writes_; }

  // The root of the tag directory, kept in the file header. requires: a section.
  uint32_t directory_root() const { return file_header_.root; }
  void set_directory_root(uint32_t root);

  // requires: a section; writes require a write section.
  Status ReadHeader(uint32_t offset, const std::string& tag, Header& header);
  Status WriteHeader(uint32_t offset, const Header& header);
  // Counts a change of one tag in its header's own counter, which some engines watch per tag.
  Status CountTagChange(uint32_t header_offset);
  // A node read in `passing` (a walk along the leaves) is kept in the cache only while the cache
  // has room: a long walk then recycles the leaves it has passed and leaves the cache as it was.
  Status ReadNode(uint32_t offset, size_t key_length, char filler, const std::string& tag,
                  std::shared_ptr<const Node>& node, bool passing = false);
  // Encodes and writes the node at node.offset. A leaf that does not fit is an error: the caller
  // splits first.
  Status WriteNode(const Node& node, size_t key_length, char filler, const std::string& tag);
  Status WritePages(uint32_t offset, const unsigned char* bytes, size_t page_count);
  // A page for a node: the head of the free list, else a new page at the end of the file.
  Status AllocatePage(const std::string& tag, uint32_t& offset);
  // `count` contiguous new pages at the end of the file, written with `bytes` (count pages) or
  // with zeros. The first lies at append_offset().
  Status AppendPages(size_t count, uint32_t& offset, const unsigned char* bytes = nullptr);
  uint64_t append_offset() const { return (file_size_ + kPageSize - 1) / kPageSize * kPageSize; }
  // Up to `max_pages` whole pages from `offset` (a page of the file), as the file holds them and
  // without the node cache: for walks that read only the heads of pages. requires: a section.
  Status ReadPageRun(uint32_t offset, size_t max_pages, const std::string& tag, std::vector<unsigned char>& bytes);
  Status FreePage(uint32_t offset);
  // The same for many pages at once (each once), in as few writes as their places allow.
  Status FreePages(std::vector<uint32_t> offsets);
  // Whether `offset` can be a tree page of this file.
  bool IsPage(uint32_t offset) const;
  uint64_t page_count() const { return file_size_ / kPageSize; }
  // Whether the last read section failed because the file changed under it; clears the mark.
  bool TakeRetry() {
    const bool retry = retry_;
    retry_ = false;
    return retry;
  }

  Status Damaged(const std::string& tag, uint32_t offset, const std::string& what) const;

 private:
  PageFile(std::string path, std::unique_ptr<os::File> file, const Options& options);
  Status Enter(bool write, bool lock_now);
  Status EnsureLocked();
  Status ReadCounter(bool& moved);
  Status Leave(bool write);
  Status Lock(os::LockType type);
  void DropCache();
  // The page at `offset`, from the pages read ahead or from the file.
  Status ReadPage(uint32_t offset, Page& page);
  Status BeginChange(bool write);
  Status WriteMark(bool set);
  Status Repair();

  std::string path_;
  std::unique_ptr<os::File> file_;
  Options options_;
  int depth_ = 0;
  bool holds_write_ = false;
  bool locked_ = false;
  bool retry_ = false;
  bool changed_ = false;
  bool mark_written_ = false;  // this open's mark is on the file
  bool keep_mark_ = false;
  bool cut_short_ = false;
  RepairHandler repair_;
  uint64_t generation_ = 1;
  bool count_write_ = false;
  uint32_t record_writes_ = 0;
  uint64_t file_size_ = 0;
  Header file_header_;
  std::unordered_map<uint32_t, std::shared_ptr<const Node>> nodes_;
  std::unordered_map<uint32_t, Page> ahead_;  // pages read ahead in read sections
};

}  // namespace dbf::cdx
