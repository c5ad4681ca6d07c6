#include "platform/dbf/cdx_page_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <span>
#include <thread>
#include <vector>

#include "platform/dbf/block_cache.h"

namespace dbf::cdx {

namespace {

// The byte the index lock covers: the one other FoxPro-family engines lock for a compound index.
constexpr uint64_t kLockOffset = 0x7FFFFFFE;
constexpr uint64_t kLockLength = 1;
// A writer holds the lock for one change of a few pages; waiting this long means it is stuck.
constexpr auto kLockWait = std::chrono::seconds(60);
// Decoded nodes kept before the cache starts over.
constexpr size_t kCacheLimit = 8192;
// Pages a shared open reads at once when it misses one, and the most it keeps read ahead.
constexpr size_t kReadAhead = 16;
constexpr size_t kAheadLimit = 256;
// The change mark: where it lies in the file header's reserved bytes, and the value that sets it
// (any other value, the zeros other engines write included, means no change under way).
constexpr uint64_t kMarkOffset = 480;
constexpr uint32_t kMarkValue = 0x4D474843;  // "CHGM"
// The record-write counter, beside the mark: moved by every change of the table's records made
// through this engine, whether or not a key changed, so that what a reader computed from the
// records (a filtered count) can tell that it is out of date. Other engines leave it alone.
constexpr uint64_t kWritesOffset = 484;

std::span<std::byte> Bytes(unsigned char* data, size_t size) { return {reinterpret_cast<std::byte*>(data), size}; }
std::span<const std::byte> Bytes(const unsigned char* data, size_t size) {
  return {reinterpret_cast<const std::byte*>(data), size};
}

// Other engines end the free list with 0 rather than 0xFFFFFFFF; page 0 is the file header, so 0
// never names a free page.
uint32_t FreeListLink(uint32_t value) { return value == 0 ? kNoPage : value; }

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

}  // namespace

PageFile::PageFile(std::string path, std::unique_ptr<os::File> file, const Options& options)
    : path_(std::move(path)), file_(std::move(file)), options_(options) {
  nodes_.reserve(kCacheLimit);
}

PageFile::~PageFile() {
  (void)ClearExclusiveMark();
  if (locked_) (void)file_->Unlock(kLockOffset, kLockLength);
}

Status PageFile::Open(os::Env* env, const std::string& path, const Options& options, std::unique_ptr<PageFile>& file) {
  os::OpenOptions open_options;
  open_options.access = options.read_only ? os::Access::kRead : os::Access::kReadWrite;
  open_options.share = options.exclusive ? os::Share::kExclusive : os::Share::kDenyNone;
  open_options.create = options.create ? os::Create::kTruncate : os::Create::kOpenExisting;
  std::unique_ptr<os::File> os_file;
  if (Status status = Status::FromOs(env->OpenFile(path, open_options, os_file)); !status.ok()) return status;
  // Nobody else writes a file this open has alone: its pages may be read from memory.
  if (options.exclusive) os_file = NewBlockCachedFile(std::move(os_file));
  std::unique_ptr<PageFile> opened(new PageFile(path, std::move(os_file), options));

  if (options.create) {
    // A file header whose directory is one empty leaf, the page right after the header.
    Header header;
    header.root = kHeaderSize;
    header.key_length = kTagNameLength;
    header.options = kOptionCompact | kOptionCompound | kOptionDirectory;
    std::vector<unsigned char> bytes(kHeaderSize + kPageSize);
    EncodeHeader(header, bytes.data());
    Node directory;
    directory.attributes = kAttributeRoot | kAttributeLeaf;
    Page page;
    EncodeLeaf(directory, kTagNameLength, ' ', page);
    std::copy(page.begin(), page.end(), bytes.begin() + kHeaderSize);
    if (Status status = Status::FromOs(opened->file_->WriteAt(0, Bytes(bytes.data(), bytes.size()))); !status.ok())
      return status;
  }

  uint64_t size = 0;
  if (Status status = Status::FromOs(opened->file_->Size(size)); !status.ok()) return status;
  if (size < kHeaderSize + kPageSize) return Status::Error(ErrorKind::kDamaged, path, "not a compound index: too short");
  std::vector<unsigned char> bytes(kHeaderSize);
  if (Status status = Status::FromOs(opened->file_->ReadAt(0, Bytes(bytes.data(), bytes.size()))); !status.ok())
    return status;
  Header header;
  std::string problem = DecodeHeader(bytes.data(), header);
  if (problem.empty() && header.key_length != kTagNameLength) problem = "tag directory key length is not 10";
  // Some engines can write larger pages and say so here; this one reads 512-byte pages only.
  const uint16_t page_length = uint16_t(bytes[18] | bytes[19] << 8);
  if (problem.empty() && page_length != 0 && page_length != kPageSize)
    problem = "pages of " + std::to_string(page_length) + " bytes";
  if (!problem.empty()) return Status::Error(ErrorKind::kDamaged, path, "not a compound index: " + problem);
  opened->file_header_ = header;
  opened->file_header_.free_list = FreeListLink(header.free_list);
  // Nobody else has an exclusive open's file: a mark found now is a change cut short. A shared
  // open looks at the mark under the index lock (ReadCounter).
  opened->cut_short_ = options.exclusive && GetLe32(bytes.data() + kMarkOffset) == kMarkValue;
  opened->file_size_ = size;
  file = std::move(opened);
  return Status::Ok();
}

Status PageFile::Damaged(const std::string& tag, uint32_t offset, const std::string& what) const {
  std::string message = tag.empty() ? "tag directory" : "tag " + tag;
  if (offset != kNoPage) message += ", page " + Hex(offset);
  return Status::Error(ErrorKind::kDamaged, path_, message + ": " + what);
}

PageFile::Section::Section(PageFile& file, bool write, bool lock_now) : file_(file), write_(write) {
  status_ = file_.Enter(write, lock_now);
  active_ = status_.ok();
}

PageFile::Section::~Section() {
  if (active_) (void)file_.Leave(write_);
}

Status PageFile::Section::Finish() {
  if (!active_) return status_;
  active_ = false;
  return file_.Leave(write_);
}

Status PageFile::Lock(os::LockType type) {
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  for (;;) {
    os::Status status = file_->TryLock(kLockOffset, kLockLength, type);
    if (status.ok()) return Status::Ok();
    if (status.kind() != os::ErrorKind::kLockRefused || std::chrono::steady_clock::now() > deadline)
      return Status::FromOs(status);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// Reads the root, free list, change counter and change mark of the file header. When the counter
// moved, the cache goes and the file's size is read again. A mark counts as a move: without the
// lock it may be a writer's at work (the caller looks again under the lock); under it, the pages
// a stopped writer left are not to be trusted.
Status PageFile::ReadCounter(bool& moved) {
  unsigned char bytes[kWritesOffset + 4];
  if (Status status = Status::FromOs(file_->ReadAt(0, Bytes(bytes, sizeof bytes))); !status.ok()) return status;
  const uint32_t counter = GetLe32(bytes + 8);
  record_writes_ = GetLe32(bytes + kWritesOffset);
  const bool marked = GetLe32(bytes + kMarkOffset) == kMarkValue;
  if (locked_) cut_short_ = marked;
  moved = counter != file_header_.counter || marked;
  if (moved) DropCache();
  file_header_.root = GetLe32(bytes);
  file_header_.free_list = FreeListLink(GetLe32(bytes + 4));
  file_header_.counter = counter;
  if (moved || holds_write_) return Status::FromOs(file_->Size(file_size_));
  return Status::Ok();
}

Status PageFile::Enter(bool write, bool lock_now) {
  if (write && options_.read_only) return Status::Error(ErrorKind::kReadOnly, path_, "index opened read-only");
  // This open is about to change pages: what was read ahead may no longer be what it writes.
  if (write) ahead_.clear();
  if (depth_ > 0) {
    if (write && !holds_write_ && !options_.exclusive) {
      // A write inside a read: the shared lock (when there is one) becomes exclusive.
      if (Status status = Lock(os::LockType::kExclusive); !status.ok()) return status;
      locked_ = true;
    }
    holds_write_ = holds_write_ || write;
    if (write && !mark_written_) {
      if (Status status = WriteMark(true); !status.ok()) return status;
    }
    ++depth_;
    return Status::Ok();
  }
  holds_write_ = write;
  if (options_.exclusive) {
    // Nobody else has the file open: what this open holds in memory is what the file holds.
    depth_ = 1;
    return BeginChange(write);
  }
  if (write || lock_now) {
    if (Status status = Lock(write ? os::LockType::kExclusive : os::LockType::kShared); !status.ok()) return status;
    locked_ = true;
  }
  bool moved = false;
  Status status = ReadCounter(moved);
  if (status.ok() && moved && !locked_) {
    // Another open changed the file: read it under the lock from the start.
    status = Lock(os::LockType::kShared);
    if (status.ok()) {
      locked_ = true;
      status = ReadCounter(moved);
    }
  }
  if (!status.ok()) {
    if (locked_) (void)file_->Unlock(kLockOffset, kLockLength);
    locked_ = false;
    holds_write_ = false;
    return status;
  }
  depth_ = 1;
  return BeginChange(write);
}

// The outermost section is entered: a change cut short is repaired first, and a write section
// sets the mark before anything else is written. On failure the section is left again.
Status PageFile::BeginChange(bool write) {
  Status status = cut_short_ ? Repair() : Status::Ok();
  if (status.ok() && write && !mark_written_) status = WriteMark(true);
  if (!status.ok()) {
    (void)Leave(write);
    return status;
  }
  return Status::Ok();
}

Status PageFile::Repair() {
  if (!repair_) return Status::Ok();
  if (!options_.exclusive && !holds_write_) {
    // The repair writes: the shared lock is given up and the exclusive one taken (two readers
    // must not wait for each other), and the mark looked at again; another may have repaired.
    if (locked_) (void)file_->Unlock(kLockOffset, kLockLength);
    locked_ = false;
    if (Status status = Lock(os::LockType::kExclusive); !status.ok()) return status;
    locked_ = true;
    holds_write_ = true;
    bool moved = false;
    if (Status status = ReadCounter(moved); !status.ok()) return status;
    if (!cut_short_) return Status::Ok();
  }
  holds_write_ = true;
  bool repaired = false;
  if (Status status = repair_(repaired); !status.ok() || !repaired) return status;
  changed_ = true;
  if (Status status = WriteMark(false); !status.ok()) return status;
  cut_short_ = false;
  return Status::Ok();
}

Status PageFile::WriteMark(bool set) {
  unsigned char bytes[4];
  PutLe32(bytes, set ? kMarkValue : 0);
  Status status = Status::FromOs(file_->WriteAt(kMarkOffset, Bytes(bytes, sizeof bytes)));
  if (status.ok()) mark_written_ = set;
  return status;
}

Status PageFile::ClearExclusiveMark() {
  if (!options_.exclusive || !mark_written_ || cut_short_ || depth_ > 0) return Status::Ok();
  return WriteMark(false);
}

void PageFile::DropFreeList() {
  file_header_.free_list = kNoPage;
  changed_ = true;
}

Status PageFile::Truncate(uint64_t size) {
  changed_ = true;
  DropCache();
  if (Status status = Status::FromOs(file_->Truncate(size)); !status.ok()) return status;
  file_size_ = size;
  return Status::Ok();
}

Status PageFile::EnsureLocked() {
  if (locked_ || options_.exclusive) return Status::Ok();
  if (Status status = Lock(os::LockType::kShared); !status.ok()) return status;
  locked_ = true;
  bool moved = false;
  if (Status status = ReadCounter(moved); !status.ok()) return status;
  if (!moved && !cut_short_) return Status::Ok();
  retry_ = true;
  return Status::Error(ErrorKind::kIo, path_, "index changed by another open during a read");
}

Status PageFile::Leave(bool /*write*/) {
  if (--depth_ > 0) return Status::Ok();
  Status status;
  if (changed_) {
    changed_ = false;
    ++file_header_.counter;
    ++generation_;
    unsigned char bytes[12];
    PutLe32(bytes, file_header_.root);
    PutLe32(bytes + 4, file_header_.free_list);
    PutLe32(bytes + 8, file_header_.counter);
    status = Status::FromOs(file_->WriteAt(0, Bytes(bytes, sizeof bytes)));
  }
  if (count_write_) {
    count_write_ = false;
    ++record_writes_;
    // An exclusive open has no reader to tell but itself.
    if (!options_.exclusive) {
      unsigned char bytes[4];
      PutLe32(bytes, record_writes_);
      Status written = Status::FromOs(file_->WriteAt(kWritesOffset, Bytes(bytes, sizeof bytes)));
      if (status.ok()) status = written;
    }
  }
  // A change that did not finish keeps its mark for the repair, in this open too; an exclusive
  // open keeps its mark until it flushes or closes.
  if (keep_mark_ || !status.ok()) {
    cut_short_ = cut_short_ || mark_written_;
  } else if (mark_written_ && !options_.exclusive) {
    status = WriteMark(false);
  }
  if (!options_.exclusive) mark_written_ = false;
  keep_mark_ = false;
  if (locked_) {
    Status unlocked = Status::FromOs(file_->Unlock(kLockOffset, kLockLength));
    if (status.ok()) status = unlocked;
  }
  locked_ = false;
  holds_write_ = false;
  return status;
}

void PageFile::DropCache() {
  nodes_.clear();
  ahead_.clear();
  ++generation_;
}

void PageFile::set_directory_root(uint32_t root) {
  file_header_.root = root;
  changed_ = true;
}

bool PageFile::IsPage(uint32_t offset) const {
  return offset != kNoPage && offset % kPageSize == 0 && offset >= kHeaderSize && uint64_t(offset) + kPageSize <= file_size_;
}

Status PageFile::ReadHeader(uint32_t offset, const std::string& tag, Header& header) {
  if (Status status = EnsureLocked(); !status.ok()) return status;
  if (offset % kPageSize != 0 || offset < kHeaderSize || uint64_t(offset) + kHeaderSize > file_size_)
    return Damaged(tag, offset, "tag header outside the file");
  unsigned char bytes[kHeaderSize];
  if (Status status = Status::FromOs(file_->ReadAt(offset, Bytes(bytes, sizeof bytes))); !status.ok()) return status;
  if (std::string problem = DecodeHeader(bytes, header); !problem.empty()) return Damaged(tag, offset, problem);
  return Status::Ok();
}

Status PageFile::WriteHeader(uint32_t offset, const Header& header) {
  unsigned char bytes[kHeaderSize];
  EncodeHeader(header, bytes);
  changed_ = true;
  return Status::FromOs(file_->WriteAt(offset, Bytes(bytes, sizeof bytes)));
}

Status PageFile::CountTagChange(uint32_t header_offset) {
  unsigned char counter[4];
  if (Status status = Status::FromOs(file_->ReadAt(header_offset + 8, Bytes(counter, 4))); !status.ok()) return status;
  PutLe32(counter, GetLe32(counter) + 1);
  changed_ = true;
  return Status::FromOs(file_->WriteAt(header_offset + 8, Bytes(counter, 4)));
}

Status PageFile::ReadNode(uint32_t offset, size_t key_length, char filler, const std::string& tag,
                          std::shared_ptr<const Node>& node, bool passing) {
  if (auto found = nodes_.find(offset); found != nodes_.end()) {
    node = found->second;
    return Status::Ok();
  }
  if (Status status = EnsureLocked(); !status.ok()) return status;
  if (!IsPage(offset)) return Damaged(tag, offset, "page pointer outside the file");
  Page page;
  if (Status status = ReadPage(offset, page); !status.ok()) return status;
  auto decoded = std::make_shared<Node>();
  if (std::string problem = DecodeNode(page, offset, key_length, filler, *decoded); !problem.empty())
    return Damaged(tag, offset, problem);
  if (nodes_.size() >= kCacheLimit) {
    if (passing) {
      node = std::move(decoded);
      return Status::Ok();
    }
    nodes_.clear();
  }
  nodes_[offset] = decoded;
  node = std::move(decoded);
  return Status::Ok();
}

// A shared open reads the pages that follow a missed one with it, in a read section: a walk along
// the leaves (which a build lays out one after another) then reads the file once per run of
// pages instead of once per page. They are kept as the file held them under the lock, until a
// write section or a change of the counter.
Status PageFile::ReadPage(uint32_t offset, Page& page) {
  if (auto found = ahead_.find(offset); found != ahead_.end()) {
    page = found->second;
    ahead_.erase(found);
    return Status::Ok();
  }
  if (options_.exclusive || holds_write_) return Status::FromOs(file_->ReadAt(offset, Bytes(page.data(), page.size())));
  std::vector<unsigned char> run(size_t(std::min<uint64_t>(kReadAhead, (file_size_ - offset) / kPageSize)) * kPageSize);
  size_t got = 0;
  if (Status status = Status::FromOs(file_->ReadSomeAt(offset, Bytes(run.data(), run.size()), got)); !status.ok())
    return status;
  // The file ended sooner than its size said: the page itself answers.
  if (got < kPageSize) return Status::FromOs(file_->ReadAt(offset, Bytes(page.data(), page.size())));
  std::copy(run.begin(), run.begin() + kPageSize, page.begin());
  if (ahead_.size() >= kAheadLimit) ahead_.clear();
  for (size_t at = kPageSize; at + kPageSize <= got; at += kPageSize) {
    const uint32_t next = offset + uint32_t(at);
    if (nodes_.count(next) != 0) continue;
    std::copy(run.begin() + at, run.begin() + at + kPageSize, ahead_[next].begin());
  }
  return Status::Ok();
}

Status PageFile::WriteNode(const Node& node, size_t key_length, char filler, const std::string& tag) {
  Page page;
  if (node.leaf()) {
    if (!EncodeLeaf(node, key_length, filler, page)) return Damaged(tag, node.offset, "keys overflow a leaf page");
  } else {
    EncodeInterior(node, key_length, page);
  }
  changed_ = true;
  nodes_[node.offset] = std::make_shared<const Node>(node);
  return Status::FromOs(file_->WriteAt(node.offset, Bytes(page.data(), page.size())));
}

Status PageFile::WritePages(uint32_t offset, const unsigned char* bytes, size_t page_count) {
  changed_ = true;
  for (size_t i = 0; i < page_count; ++i) nodes_.erase(offset + uint32_t(i * kPageSize));
  return Status::FromOs(file_->WriteAt(offset, Bytes(bytes, page_count * kPageSize)));
}

Status PageFile::AppendPages(size_t count, uint32_t& offset, const unsigned char* bytes) {
  const uint64_t end = append_offset();
  if (end + count * kPageSize > 0xFFFFFE00ull)
    return Status::Error(ErrorKind::kNoSpace, path_, "compound index would pass 4 GB");
  offset = uint32_t(end);
  file_size_ = end + count * kPageSize;
  changed_ = true;
  // Claims the pages now, so that a failure half-way leaves no pointer past the end of the file.
  std::vector<unsigned char> zeros;
  if (!bytes) {
    zeros.assign(count * kPageSize, 0);
    bytes = zeros.data();
  }
  return Status::FromOs(file_->WriteAt(offset, Bytes(bytes, count * kPageSize)));
}

Status PageFile::ReadPageRun(uint32_t offset, size_t max_pages, const std::string& tag,
                             std::vector<unsigned char>& bytes) {
  if (Status status = EnsureLocked(); !status.ok()) return status;
  if (!IsPage(offset)) return Damaged(tag, offset, "page pointer outside the file");
  const size_t pages = size_t(std::min<uint64_t>(max_pages, (file_size_ - offset) / kPageSize));
  bytes.resize(pages * kPageSize);
  return Status::FromOs(file_->ReadAt(offset, Bytes(bytes.data(), bytes.size())));
}

Status PageFile::AllocatePage(const std::string& tag, uint32_t& offset) {
  const uint32_t head = file_header_.free_list;
  if (head == kNoPage) return AppendPages(1, offset);
  if (!IsPage(head)) return Damaged(tag, head, "free list points outside the file");
  unsigned char next[4];
  if (Status status = Status::FromOs(file_->ReadAt(head, Bytes(next, sizeof next))); !status.ok()) return status;
  const uint32_t following = FreeListLink(GetLe32(next));
  if (following != kNoPage && !IsPage(following)) return Damaged(tag, head, "free list points outside the file");
  // The new head reaches the file before the page is used: the file never names a used page free.
  PutLe32(next, following);
  if (Status status = Status::FromOs(file_->WriteAt(4, Bytes(next, sizeof next))); !status.ok()) return status;
  file_header_.free_list = following;
  changed_ = true;
  nodes_.erase(head);
  offset = head;
  return Status::Ok();
}

Status PageFile::FreePages(std::vector<uint32_t> offsets) {
  if (offsets.empty()) return Status::Ok();
  // Chained in file order, the last to the old head, and written a run of neighbours at a time.
  std::sort(offsets.begin(), offsets.end());
  std::vector<unsigned char> pages;
  for (size_t first = 0; first < offsets.size();) {
    size_t end = first + 1;
    while (end < offsets.size() && offsets[end] == offsets[end - 1] + kPageSize) ++end;
    pages.assign((end - first) * kPageSize, 0);
    for (size_t i = first; i < end; ++i)
      PutLe32(pages.data() + (i - first) * kPageSize, i + 1 < offsets.size() ? offsets[i + 1] : file_header_.free_list);
    if (Status status = WritePages(offsets[first], pages.data(), end - first); !status.ok()) return status;
    first = end;
  }
  file_header_.free_list = offsets.front();
  return Status::Ok();
}

Status PageFile::FreePage(uint32_t offset) {
  Page page;
  page.fill(0);
  PutLe32(page.data(), file_header_.free_list);
  file_header_.free_list = offset;
  return WritePages(offset, page.data(), 1);
}

}  // namespace dbf::cdx
