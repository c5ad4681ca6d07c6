#include "platform/dbf/entry_sorter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <random>
#include <span>
#include <thread>

#include "platform/dbf/byte_views.h"
#include "platform/os/path.h"
#include "platform/xbase/collation.h"

namespace dbf {
namespace {

// Below this many entries one thread sorts faster than several start.
constexpr size_t kParallelFrom = 1 << 16;
constexpr size_t kMaxThreads = 8;
// Entries sampled per thread to choose the splitters of a parallel sort.
constexpr size_t kSamplePerThread = 256;
// What each spilled run reads or writes at a time.
constexpr size_t kRunBuffer = size_t{1} << 20;
// Per entry in memory while sorting, besides its bytes and their sorted copy: its Item, twice.
constexpr size_t kItemBytes = 2 * 24;

// Byte for collation weight: weights are a permutation of the bytes, so a character key can be
// sorted as its weights and given back as its bytes.
const std::array<unsigned char, 256>& ByteOfWeight() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> bytes{};
    for (int byte = 0; byte < 256; ++byte) bytes[xbase::CollationWeight(static_cast<unsigned char>(byte))] =
        static_cast<unsigned char>(byte);
    return bytes;
  }();
  return table;
}

// Eight bytes of the entry from `from`, most significant first, zeros past its end.
uint64_t Word(const unsigned char* entry, size_t length, size_t from) {
  if (from + 8 <= length) {
    uint64_t word;
    std::memcpy(&word, entry + from, 8);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return word;
  }
  uint64_t word = 0;
  for (size_t i = from; i < from + 8; ++i) word = word << 8 | (i < length ? entry[i] : 0);
  return word;
}

}  // namespace

class EntrySorter::Run {
 public:
  virtual ~Run() = default;
  // The entry the run stands on; null when it is spent.
  const unsigned char* current() const { return current_; }
  virtual Status Advance() = 0;

 protected:
  const unsigned char* current_ = nullptr;
};

// The entries kept in memory, sorted.
class EntrySorter::MemoryRun final : public EntrySorter::Run {
 public:
  MemoryRun(const unsigned char* begin, const unsigned char* end, size_t entry_length)
      : next_(begin), end_(end), entry_length_(entry_length) {
    (void)Advance();
  }
  Status Advance() override {
    current_ = next_ == end_ ? nullptr : next_;
    if (next_ != end_) next_ += entry_length_;
    return Status::Ok();
  }

 private:
  const unsigned char* next_;
  const unsigned char* end_;
  size_t entry_length_;
};

// A sorted run written to a file, read back a buffer at a time.
class EntrySorter::FileRun final : public EntrySorter::Run {
 public:
  FileRun(std::unique_ptr<os::File> file, uint64_t size, size_t entry_length)
      : file_(std::move(file)), size_(size), entry_length_(entry_length),
        buffer_(std::max<size_t>(1, kRunBuffer / entry_length) * entry_length) {}
  Status Advance() override {
    if (position_ + entry_length_ <= filled_) {
      current_ = buffer_.data() + position_;
      position_ += entry_length_;
      return Status::Ok();
    }
    current_ = nullptr;
    if (offset_ >= size_) return Status::Ok();
    filled_ = size_t(std::min<uint64_t>(buffer_.size(), size_ - offset_));
    std::span<std::byte> bytes(reinterpret_cast<std::byte*>(buffer_.data()), filled_);
    if (os::Status read = file_->ReadAt(offset_, bytes); !read.ok()) return Status::FromOs(read);
    offset_ += filled_;
    position_ = 0;
    return Advance();
  }

 private:
  std::unique_ptr<os::File> file_;
  uint64_t size_;
  size_t entry_length_;
  std::vector<unsigned char> buffer_;
  uint64_t offset_ = 0;
  size_t filled_ = 0;
  size_t position_ = 0;
};

EntrySorter::EntrySorter(os::Env* env, std::string spill_folder, KeyType type, size_t key_length, bool unique,
                         size_t memory_budget)
    : env_(env), spill_folder_(std::move(spill_folder)), type_(type), key_length_(key_length),
      entry_length_(key_length + 4), unique_(unique), memory_budget_(memory_budget) {}

EntrySorter::~EntrySorter() {
  runs_.clear();
  for (const std::string& path : run_paths_) (void)env_->RemoveFile(path);
}

void EntrySorter::Reserve(uint64_t count) {
  const uint64_t fits = memory_budget_ / (2 * entry_length_ + kItemBytes) + 1;
  entries_.reserve(size_t(std::min(count, fits)) * entry_length_);
}

Status EntrySorter::Add(std::string_view key, uint32_t record) {
  const size_t at = entries_.size();
  entries_.resize(at + entry_length_);
  unsigned char* entry = entries_.data() + at;
  if (type_ == KeyType::kCharacter) {
    for (size_t i = 0; i < key_length_; ++i) entry[i] = xbase::CollationWeight(static_cast<unsigned char>(key[i]));
  } else {
    std::memcpy(entry, key.data(), key_length_);
  }
  for (size_t i = 0; i < 4; ++i) entry[key_length_ + i] = static_cast<unsigned char>(record >> (24 - 8 * i));
  ++added_;
  if (entries_.size() / entry_length_ * (2 * entry_length_ + kItemBytes) >= memory_budget_) return Spill();
  return Status::Ok();
}

void EntrySorter::SortMemory() {
  const size_t count = entries_.size() / entry_length_;
  const size_t length = entry_length_;
  const unsigned char* entries = entries_.data();
  std::vector<Item> items(count);
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* entry = entries + i * length;
    items[i] = {Word(entry, length, 0), Word(entry, length, 8), uint32_t(i)};
  }
  auto less = [entries, length](const Item& a, const Item& b) {
    if (a.head != b.head) return a.head < b.head;
    if (a.tail != b.tail) return a.tail < b.tail;
    if (length <= 16) return false;
    return std::memcmp(entries + size_t(a.index) * length + 16, entries + size_t(b.index) * length + 16,
                       length - 16) < 0;
  };
  size_t threads = 1;
  if (count >= kParallelFrom) threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMaxThreads);
  auto in_parallel = [](size_t tasks, const auto& task) {
    std::vector<std::thread> workers;
    for (size_t i = 1; i < tasks; ++i) workers.emplace_back([&task, i] { task(i); });
    if (tasks > 0) task(0);
    for (std::thread& worker : workers) worker.join();
  };
  // A sample sort: splitters taken from a sorted sample cut the entries into one bucket per
  // thread, every entry of a bucket before every entry of the next; each thread sorts a bucket,
  // and the buckets side by side are the whole order, with no merge after.
  std::vector<Item> merged;
  std::vector<size_t> bounds{0, count};
  if (threads > 1) {
    std::vector<Item> sample;
    const size_t sample_size = threads * kSamplePerThread;
    for (size_t i = 0; i < sample_size; ++i) sample.push_back(items[count * i / sample_size]);
    std::sort(sample.begin(), sample.end(), less);
    std::vector<Item> splitters;
    for (size_t t = 1; t < threads; ++t) splitters.push_back(sample[sample_size * t / threads]);
    std::vector<uint8_t> bucket_of(count);
    std::vector<size_t> sizes(threads, 0);
    for (size_t i = 0; i < count; ++i) {
      bucket_of[i] = uint8_t(std::upper_bound(splitters.begin(), splitters.end(), items[i], less) - splitters.begin());
      ++sizes[bucket_of[i]];
    }
    bounds.assign(threads + 1, 0);
    for (size_t t = 0; t < threads; ++t) bounds[t + 1] = bounds[t] + sizes[t];
    merged.resize(count);
    std::vector<size_t> next(bounds.begin(), bounds.end() - 1);
    for (size_t i = 0; i < count; ++i) merged[next[bucket_of[i]]++] = items[i];
    items.swap(merged);
  }
  in_parallel(bounds.size() - 1,
              [&](size_t t) { std::sort(items.begin() + long(bounds[t]), items.begin() + long(bounds[t + 1]), less); });
  merged.clear();
  merged.shrink_to_fit();
  // The entries are copied into their order, so that reading them back goes through memory in
  // sequence; the copying is spread over the threads too.
  sorted_.resize(count * length);
  in_parallel(threads, [&](size_t t) {
    for (size_t i = count * t / threads; i < count * (t + 1) / threads; ++i)
      std::memcpy(sorted_.data() + i * length, entries + size_t(items[i].index) * length, length);
  });
  entries_.clear();
  entries_.shrink_to_fit();
  if (count > 0) runs_.push_back(std::make_unique<MemoryRun>(sorted_.data(), sorted_.data() + sorted_.size(), length));
}

Status EntrySorter::Spill() {
  const size_t spilled = runs_.size();
  SortMemory();
  // The runs just sorted are merged into one file; the ones spilled before stay out of it.
  std::vector<std::unique_ptr<Run>> memory_runs(std::make_move_iterator(runs_.begin() + long(spilled)),
                                                std::make_move_iterator(runs_.end()));
  runs_.resize(spilled);
  std::unique_ptr<os::File> file;
  std::string path;
  std::random_device random;
  for (int attempt = 0;; ++attempt) {
    path = os::JoinPath(spill_folder_, "fondofijo-orden-" + std::to_string(random()) + ".tmp");
    os::OpenOptions options;
    options.access = os::Access::kReadWrite;
    options.share = os::Share::kExclusive;
    options.create = os::Create::kCreateNew;
    os::Status opened = env_->OpenFile(path, options, file);
    if (opened.ok()) break;
    if (opened.kind() != os::ErrorKind::kExists || attempt > 16) return Status::FromOs(opened);
  }
  run_paths_.push_back(path);

  std::swap(runs_, memory_runs);
  heap_.clear();
  for (size_t i = 0; i < runs_.size(); ++i) heap_.push_back(i);
  auto greater = [this](size_t a, size_t b) {
    return std::memcmp(runs_[a]->current(), runs_[b]->current(), entry_length_) > 0;
  };
  std::make_heap(heap_.begin(), heap_.end(), greater);
  std::vector<unsigned char> buffer;
  buffer.reserve(kRunBuffer + entry_length_);
  uint64_t offset = 0;
  Status status;
  while (!heap_.empty() && status.ok()) {
    std::pop_heap(heap_.begin(), heap_.end(), greater);
    Run& run = *runs_[heap_.back()];
    buffer.insert(buffer.end(), run.current(), run.current() + entry_length_);
    (void)run.Advance();
    if (run.current()) {
      std::push_heap(heap_.begin(), heap_.end(), greater);
    } else {
      heap_.pop_back();
    }
    if (buffer.size() >= kRunBuffer || heap_.empty()) {
      status = Status::FromOs(file->WriteAt(offset, AsBytes(buffer.data(), buffer.size())));
      offset += buffer.size();
      buffer.clear();
    }
  }
  std::swap(runs_, memory_runs);
  heap_.clear();
  memory_runs.clear();
  sorted_.clear();
  sorted_.shrink_to_fit();
  if (!status.ok()) return status;
  auto run = std::make_unique<FileRun>(std::move(file), offset, entry_length_);
  if (Status advanced = run->Advance(); !advanced.ok()) return advanced;
  runs_.push_back(std::move(run));
  return Status::Ok();
}

Status EntrySorter::Finish() {
  finished_ = true;
  SortMemory();
  heap_.clear();
  for (size_t i = 0; i < runs_.size(); ++i) {
    if (runs_[i]->current()) heap_.push_back(i);
  }
  std::make_heap(heap_.begin(), heap_.end(), [this](size_t a, size_t b) {
    return std::memcmp(runs_[a]->current(), runs_[b]->current(), entry_length_) > 0;
  });
  return Status::Ok();
}

Status EntrySorter::NextEntry(bool& more, const unsigned char*& entry) {
  auto greater = [this](size_t a, size_t b) {
    return std::memcmp(runs_[a]->current(), runs_[b]->current(), entry_length_) > 0;
  };
  if (pending_ != SIZE_MAX) {
    // The run given last moves on only now: its entry had to stay valid until this call.
    const size_t run = pending_;
    pending_ = SIZE_MAX;
    if (Status status = runs_[run]->Advance(); !status.ok()) return status;
    if (runs_[run]->current()) {
      heap_.push_back(run);
      std::push_heap(heap_.begin(), heap_.end(), greater);
    }
  }
  more = !heap_.empty();
  if (!more) return Status::Ok();
  std::pop_heap(heap_.begin(), heap_.end(), greater);
  pending_ = heap_.back();
  heap_.pop_back();
  entry = runs_[pending_]->current();
  return Status::Ok();
}

Status EntrySorter::Next(bool& more, std::string_view& key, uint32_t& record) {
  more = false;
  if (!finished_) return Status::Error(ErrorKind::kInvalidArgument, "", "entries read before they were sorted");
  const unsigned char* entry = nullptr;
  for (;;) {
    bool got = false;
    if (Status status = NextEntry(got, entry); !status.ok()) return status;
    if (!got) return Status::Ok();
    if (!unique_ || !has_previous_ || std::memcmp(previous_.data(), entry, key_length_) != 0) break;
  }
  if (unique_) {
    previous_.assign(entry, entry + key_length_);
    has_previous_ = true;
  }
  key_.resize(key_length_);
  if (type_ == KeyType::kCharacter) {
    const auto& byte_of = ByteOfWeight();
    for (size_t i = 0; i < key_length_; ++i) key_[i] = static_cast<char>(byte_of[entry[i]]);
  } else {
    std::memcpy(key_.data(), entry, key_length_);
  }
  record = uint32_t(entry[key_length_]) << 24 | uint32_t(entry[key_length_ + 1]) << 16 |
           uint32_t(entry[key_length_ + 2]) << 8 | uint32_t(entry[key_length_ + 3]);
  key = key_;
  more = true;
  return Status::Ok();
}

}  // namespace dbf
