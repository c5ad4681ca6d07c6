#include "platform/dbf/block_cache.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dbf {
namespace {

class BlockCachedFile final : public os::FileWrapper {
 public:
  BlockCachedFile(std::unique_ptr<os::File> file, size_t block_bytes, size_t capacity_bytes)
      : os::FileWrapper(std::move(file)), block_bytes_(std::max<size_t>(block_bytes, 512)),
        slots_(std::max<size_t>(capacity_bytes / block_bytes_, 1)) {}

  os::Status ReadAt(uint64_t offset, std::span<std::byte> buffer) override {
    if (buffer.size() > block_bytes_ || buffer.empty()) return target().ReadAt(offset, buffer);
    // A miss loads a whole block when the read before was in the same block (a scan in record
    // order, or a walk whose records lie close together); a read that jumped from elsewhere reads
    // its own bytes only, so that a walk over scattered records does not load the whole file.
    const uint64_t first = offset / block_bytes_;
    const uint64_t last = (offset + buffer.size() - 1) / block_bytes_;
    // The same bytes read again (a record read once more where a walk stopped) are no scan.
    const bool near = read_before_ && first <= last_read_.second && last >= last_read_.first && offset != last_offset_;
    read_before_ = true;
    last_read_ = {first, last};
    last_offset_ = offset;
    if (!near && !Cached(first) && !Cached(last)) return target().ReadAt(offset, buffer);
    size_t done = 0;
    while (done < buffer.size()) {
      const uint64_t at = offset + done;
      const uint64_t index = at / block_bytes_;
      Slot* slot = nullptr;
      if (os::Status status = Find(index, slot); !status.ok()) return status;
      const size_t within = size_t(at - index * block_bytes_);
      const size_t wanted = std::min(buffer.size() - done, block_bytes_ - within);
      // The file ends inside the block: the file itself answers (kTruncated).
      if (within + wanted > slot->valid) return target().ReadAt(offset, buffer);
      std::memcpy(buffer.data() + done, slot->bytes.get() + within, wanted);
      done += wanted;
    }
    return os::Status::Ok();
  }

  os::Status WriteAt(uint64_t offset, std::span<const std::byte> data) override {
    const os::Status status = target().WriteAt(offset, data);
    const uint64_t end = offset + data.size();
    for (uint64_t index = offset / block_bytes_; data.size() > 0 && index * block_bytes_ < end; ++index) {
      auto found = map_.find(index);
      if (found == map_.end()) continue;
      Slot& slot = slots_[found->second];
      const uint64_t block_start = index * block_bytes_;
      const uint64_t from = std::max(offset, block_start);
      const uint64_t to = std::min(end, block_start + block_bytes_);
      const size_t within = size_t(from - block_start);
      if (!status.ok() || within > slot.valid) {
        Drop(found->second);
        continue;
      }
      std::memcpy(slot.bytes.get() + within, data.data() + (from - offset), size_t(to - from));
      slot.valid = std::max(slot.valid, size_t(to - block_start));
    }
    return status;
  }

  os::Status Truncate(uint64_t size) override {
    for (size_t i = 0; i < slots_.size(); ++i) Drop(i);
    return target().Truncate(size);
  }

 private:
  struct Slot {
    uint64_t index = 0;
    bool used = false;
    bool referenced = false;
    size_t valid = 0;  // bytes of the block the file held when read, or since written
    std::unique_ptr<std::byte[]> bytes;  // block_bytes_, allocated at first use
  };

  bool Cached(uint64_t index) const {
    return (last_ != SIZE_MAX && slots_[last_].index == index) || map_.count(index) != 0;
  }

  void Drop(size_t slot_number) {
    Slot& slot = slots_[slot_number];
    if (!slot.used) return;
    map_.erase(slot.index);
    slot.used = false;
    if (last_ == slot_number) last_ = SIZE_MAX;
  }

  os::Status Find(uint64_t index, Slot*& slot) {
    // Reads in record order stay in one block for a while: try the last one first.
    if (last_ != SIZE_MAX && slots_[last_].index == index) {
      slot = &slots_[last_];
      slot->referenced = true;
      return os::Status::Ok();
    }
    if (auto found = map_.find(index); found != map_.end()) {
      last_ = found->second;
      slot = &slots_[last_];
      slot->referenced = true;
      return os::Status::Ok();
    }
    // Clock: pass over recently used blocks once, take the first one not used since.
    while (slots_[hand_].used && slots_[hand_].referenced) {
      slots_[hand_].referenced = false;
      hand_ = (hand_ + 1) % slots_.size();
    }
    const size_t chosen = hand_;
    hand_ = (hand_ + 1) % slots_.size();
    Drop(chosen);
    Slot& fresh = slots_[chosen];
    if (!fresh.bytes) fresh.bytes.reset(new std::byte[block_bytes_]);
    size_t got = 0;
    if (os::Status status = target().ReadSomeAt(index * block_bytes_, {fresh.bytes.get(), block_bytes_}, got);
        !status.ok())
      return status;
    fresh.index = index;
    fresh.valid = got;
    fresh.used = true;
    fresh.referenced = true;
    map_[index] = chosen;
    last_ = chosen;
    slot = &fresh;
    return os::Status::Ok();
  }

  size_t block_bytes_;
  std::vector<Slot> slots_;
  std::unordered_map<uint64_t, size_t> map_;
  size_t hand_ = 0;
  size_t last_ = SIZE_MAX;
  bool read_before_ = false;
  std::pair<uint64_t, uint64_t> last_read_;  // the first and last block of the last read
  uint64_t last_offset_ = 0;
};

}  // namespace

std::unique_ptr<os::File> NewBlockCachedFile(std::unique_ptr<os::File> file, size_t block_bytes,
                                             size_t capacity_bytes) {
  return std::make_unique<BlockCachedFile>(std::move(file), block_bytes, capacity_bytes);
}

}  // namespace dbf
