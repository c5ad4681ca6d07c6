#include "platform/dbf/entry_sorter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <random>
#include <system_error>
#include <thread>

#include "platform/os/path.h"
#include "platform/xbase/collation.h"

namespace dbf {
namespace {

// Below this many entries one thread sorts faster than several start.
constexpr size_t kParallelFrom = 1 << 16;
// What each spilled run reads or writes at a time.
constexpr size_t kRunBuffer = size_t{1} << 20;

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

uint64_t LoadBigEndian(const unsigned char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, 8);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

void StoreBigEndian(uint64_t word, unsigned char* bytes) {
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  std::memcpy(bytes, &word, 8);
}

bool WordsLess(const uint64_t* a, const uint64_t* b, size_t words) {
  for (size_t i = 0; i < words; ++i) {
    if (a[i] != b[i]) return a[i] < b[i];
  }
  return false;
}

// Entries of a fixed number of words sort as arrays, moved in place.
template <size_t kWords>
void SortFixed(uint64_t* words, size_t count) {
  using Entry = std::array<uint64_t, kWords>;
  static_assert(sizeof(Entry) == kWords * sizeof(uint64_t) && alignof(Entry) == alignof(uint64_t));
  Entry* begin = reinterpret_cast<Entry*>(words);
  std::sort(begin, begin + count);
}

// Sorts `count` entries of `per_entry` words in place. Long entries are sorted through their
// positions, then put in order.
void SortEntries(uint64_t* words, size_t count, size_t per_entry) {
  switch (per_entry) {
    case 1: return SortFixed<1>(words, count);
    case 2: return SortFixed<2>(words, count);
    case 3: return SortFixed<3>(words, count);
    case 4: return SortFixed<4>(words, count);
    default: break;
  }
  std::vector<size_t> order(count);
  for (size_t i = 0; i < count; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [words, per_entry](size_t a, size_t b) {
    return WordsLess(words + a * per_entry, words + b * per_entry, per_entry);
  });
  std::vector<uint64_t> sorted(count * per_entry);
  for (size_t i = 0; i < count; ++i)
    std::copy_n(words + order[i] * per_entry, per_entry, sorted.begin() + long(i * per_entry));
  std::copy(sorted.begin(), sorted.end(), words);
}

// Moves the entries below `pivot` before the others; answers how many there are.
size_t PartitionBelow(uint64_t* words, size_t count, size_t per_entry, const uint64_t* pivot) {
  size_t low = 0, high = count;
  for (;;) {
    while (low < high && WordsLess(words + low * per_entry, pivot, per_entry)) ++low;
    while (low < high && !WordsLess(words + (high - 1) * per_entry, pivot, per_entry)) --high;
    if (low >= high) return low;
    std::swap_ranges(words + low * per_entry, words + (low + 1) * per_entry, words + (high - 1) * per_entry);
    ++low;
    --high;
  }
}

// The entry at `fraction` of the way through a sample of the entries, in order, copied out.
std::vector<uint64_t> SampleAt(const uint64_t* words, size_t count, size_t per_entry, double fraction) {
  constexpr size_t kSamples = 255;
  std::vector<size_t> picks;
  for (size_t i = 0; i < kSamples; ++i) picks.push_back(count * i / kSamples);
  auto chosen = picks.begin() + long(double(picks.size() - 1) * fraction + 0.5);
  std::nth_element(picks.begin(), chosen, picks.end(), [words, per_entry](size_t a, size_t b) {
    return WordsLess(words + a * per_entry, words + b * per_entry, per_entry);
  });
  return std::vector<uint64_t>(words + *chosen * per_entry, words + (*chosen + 1) * per_entry);
}

// The median of a sample of the entries, copied out.
std::vector<uint64_t> SampleMedian(const uint64_t* words, size_t count, size_t per_entry) {
  return SampleAt(words, count, per_entry, 0.5);
}

// Starts `work` on a thread of its own; when the system will start no more threads, does it on
// this one and answers a thread that is not running.
template <typename Work>
std::thread StartOrRun(Work work) {
  try {
    return std::thread(work);
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  work();
  return std::thread();
}

// How many stretches each thread of a background sort sorts one after the other, so that the
// first ones can be read while it sorts the rest.
constexpr size_t kStretchesPerThread = 4;

}  // namespace

// Sorts the entries in memory in place on up to `threads` threads: they are split around a sampled
// median, each side on its own threads, until each thread sorts one part, and each part again into
// `stretches` stretches in order, each sorted and handed over before the next. The parts and the
// stretches lie in the order of the entries once sorted, with no merge; they come out about even,
// as a tag's entries differ at least in their record numbers. Run sorts on the calling thread (and
// the ones it starts); Start sorts on a thread of its own while WaitFor gives the stretches in
// place. Memory that runs out on any of the threads fails the sort, never the process.
class EntrySorter::ParallelSort {
 public:
  ParallelSort(uint64_t* words, size_t count, size_t per_entry, size_t stretches)
      : words_(words), per_entry_(per_entry), count_(count), stretches_(stretches) {}
  ~ParallelSort() {
    if (root_.joinable()) root_.join();
  }
  ParallelSort(const ParallelSort&) = delete;
  ParallelSort& operator=(const ParallelSort&) = delete;

  // Answers false when memory ran out.
  bool Run(size_t threads) {
    Sort(0, count_, threads);
    std::lock_guard lock(mutex_);
    return !failed_;
  }
  // Throws std::system_error when no thread can be started.
  void Start(size_t threads) {
    root_ = std::thread([this, threads] { Sort(0, count_, threads); });
  }

  // Waits until the entry numbered `entry` (from 0, below the count) is in its place, and sets
  // `ready` to where the entries in place from it end. Answers false when the sort failed first.
  bool WaitFor(size_t entry, size_t& ready) {
    std::unique_lock lock(mutex_);
    for (;;) {
      for (auto found = sorted_.find(ready_); found != sorted_.end(); found = sorted_.find(ready_)) {
        ready_ = found->second;
        sorted_.erase(found);
      }
      ready = ready_;
      if (entry < ready_) return true;
      if (failed_) return false;
      stretch_sorted_.wait(lock);
    }
  }

 private:
  // Sorts the entries [begin, begin + count) on `threads` threads, this one included.
  void Sort(size_t begin, size_t count, size_t threads) {
    if (threads <= 1 || count < kParallelFrom) return SortInStretches(begin, count);
    uint64_t* words = words_ + begin * per_entry_;
    size_t below = 0;
    try {
      const std::vector<uint64_t> pivot = SampleMedian(words, count, per_entry_);
      below = PartitionBelow(words, count, per_entry_, pivot.data());
    } catch (const std::bad_alloc&) {
      return Fail();
    }
    std::thread low = StartOrRun([=, this] { Sort(begin, below, threads / 2); });
    Sort(begin + below, count - below, threads - threads / 2);
    if (low.joinable()) low.join();
  }

  // Splits off the lowest part of what is left, sorts it and hands it over, until all is.
  void SortInStretches(size_t begin, size_t count) {
    try {
      for (size_t left = stretches_; count > 0; --left) {
        uint64_t* words = words_ + begin * per_entry_;
        size_t part = count;
        if (left > 1 && count >= kParallelFrom) {
          const std::vector<uint64_t> pivot = SampleAt(words, count, per_entry_, 1.0 / double(left));
          part = PartitionBelow(words, count, per_entry_, pivot.data());
        }
        SortEntries(words, part, per_entry_);
        Sorted(begin, begin + part);
        begin += part;
        count -= part;
      }
    } catch (const std::bad_alloc&) {
      Fail();
    }
  }

  void Sorted(size_t begin, size_t end) {
    if (begin == end) return;
    {
      std::lock_guard lock(mutex_);
      sorted_[begin] = end;
    }
    stretch_sorted_.notify_all();
  }

  void Fail() {
    {
      std::lock_guard lock(mutex_);
      failed_ = true;
    }
    stretch_sorted_.notify_all();
  }

  uint64_t* const words_;
  const size_t per_entry_;
  const size_t count_;
  const size_t stretches_;
  std::mutex mutex_;
  std::condition_variable stretch_sorted_;
  std::map<size_t, size_t> sorted_;  // stretches sorted and not yet taken: first entry, end
  size_t ready_ = 0;                 // the entries before it are in place
  bool failed_ = false;
  std::thread root_;
};

class EntrySorter::Run {
 public:
  virtual ~Run() = default;
  // The entry the run stands on; null when it is spent.
  const uint64_t* current() const { return current_; }
  virtual Status Advance() = 0;

 protected:
  const uint64_t* current_ = nullptr;
};

// Entries kept in memory, sorted.
class EntrySorter::MemoryRun final : public EntrySorter::Run {
 public:
  MemoryRun(const uint64_t* begin, const uint64_t* end, size_t words) : next_(begin), end_(end), words_(words) {
    (void)Advance();
  }
  Status Advance() override {
    current_ = next_ == end_ ? nullptr : next_;
    if (next_ != end_) next_ += words_;
    return Status::Ok();
  }

 private:
  const uint64_t* next_;
  const uint64_t* end_;
  size_t words_;
};

// A sorted run written to a file, read back a buffer at a time.
class EntrySorter::FileRun final : public EntrySorter::Run {
 public:
  FileRun(std::unique_ptr<os::File> file, uint64_t size, size_t words)
      : file_(std::move(file)), size_(size), words_(words),
        buffer_(std::max<size_t>(1, kRunBuffer / (words * sizeof(uint64_t))) * words) {}
  Status Advance() override {
    if (position_ + words_ <= filled_) {
      current_ = buffer_.data() + position_;
      position_ += words_;
      return Status::Ok();
    }
    current_ = nullptr;
    if (offset_ >= size_) return Status::Ok();
    const size_t bytes = size_t(std::min<uint64_t>(buffer_.size() * sizeof(uint64_t), size_ - offset_));
    if (os::Status read = file_->ReadAt(offset_, {reinterpret_cast<std::byte*>(buffer_.data()), bytes}); !read.ok())
      return Status::FromOs(read);
    offset_ += bytes;
    filled_ = bytes / sizeof(uint64_t);
    position_ = 0;
    return Advance();
  }

 private:
  std::unique_ptr<os::File> file_;
  uint64_t size_;
  size_t words_;
  std::vector<uint64_t> buffer_;
  uint64_t offset_ = 0;
  size_t filled_ = 0;    // words
  size_t position_ = 0;  // words
};

EntrySorter::EntrySorter(os::Env* env, std::string spill_folder, KeyType type, size_t key_length, bool unique,
                         size_t memory_budget)
    : env_(env), spill_folder_(std::move(spill_folder)), type_(type), key_length_(key_length),
      words_((key_length + 4 + 7) / 8), unique_(unique), memory_budget_(memory_budget), bytes_(words_ * 8, 0) {}

EntrySorter::~EntrySorter() {
  // The sort's threads end before the entries they sort go.
  background_.reset();
  runs_.clear();
}

void EntrySorter::Reserve(uint64_t count) {
  const uint64_t fits = memory_budget_ / (words_ * sizeof(uint64_t)) + 1;
  entries_.reserve(size_t(std::min(count, fits)) * words_);
}

void EntrySorter::Pack(std::string_view key, uint32_t record, std::vector<uint64_t>& packed) const {
  // The key's bytes and the record number, then zeros to the last word.
  unsigned char bytes[kMaxKeyLength + 4 + 8];
  std::vector<unsigned char> long_entry;
  unsigned char* entry = bytes;
  if (words_ * 8 > sizeof bytes) {
    long_entry.resize(words_ * 8);
    entry = long_entry.data();
  }
  std::memset(entry + key_length_ + 4, 0, words_ * 8 - key_length_ - 4);
  if (type_ == KeyType::kCharacter) {
    for (size_t i = 0; i < key_length_; ++i) entry[i] = xbase::CollationWeight(static_cast<unsigned char>(key[i]));
  } else {
    std::memcpy(entry, key.data(), key_length_);
  }
  for (size_t i = 0; i < 4; ++i) entry[key_length_ + i] = static_cast<unsigned char>(record >> (24 - 8 * i));
  for (size_t w = 0; w < words_; ++w) packed.push_back(LoadBigEndian(entry + 8 * w));
}

Status EntrySorter::Add(std::string_view key, uint32_t record) {
  Pack(key, record, entries_);
  ++added_;
  if (entries_.size() * sizeof(uint64_t) >= memory_budget_) return Spill();
  return Status::Ok();
}

Status EntrySorter::AddPacked(const std::vector<uint64_t>& packed) {
  for (size_t at = 0; at < packed.size();) {
    // Up to the memory budget, where Add would spill.
    const size_t budget_words = (memory_budget_ + sizeof(uint64_t) - 1) / sizeof(uint64_t);
    const size_t room = budget_words > entries_.size()
                            ? (budget_words - entries_.size() + words_ - 1) / words_ * words_
                            : words_;
    const size_t taken = std::min(room, packed.size() - at);
    entries_.insert(entries_.end(), packed.begin() + long(at), packed.begin() + long(at + taken));
    added_ += taken / words_;
    at += taken;
    if (entries_.size() * sizeof(uint64_t) >= memory_budget_) {
      if (Status status = Spill(); !status.ok()) return status;
    }
  }
  return Status::Ok();
}

bool EntrySorter::RunAfter(size_t a, size_t b) const {
  return WordsLess(runs_[b]->current(), runs_[a]->current(), words_);
}

size_t BuildThreads() {
  constexpr size_t kMaxThreads = 4;
  return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMaxThreads);
}

Status EntrySorter::OutOfMemory() const {
  return Status::Error(ErrorKind::kIo, spill_folder_, "out of memory while sorting the keys", ENOMEM);
}

Status EntrySorter::SortMemory() {
  if (entries_.empty()) return Status::Ok();
  ParallelSort sort(entries_.data(), entries_.size() / words_, words_, 1);
  if (!sort.Run(BuildThreads())) return OutOfMemory();
  runs_.push_back(std::make_unique<MemoryRun>(entries_.data(), entries_.data() + entries_.size(), words_));
  return Status::Ok();
}

Status EntrySorter::Spill() {
  const size_t spilled = runs_.size();
  if (Status status = SortMemory(); !status.ok()) return status;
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
    // The run is read through the open file alone: its name goes at once, so that a process
    // stopped anywhere leaves nothing behind.
    options.unnamed = true;
    os::Status opened = env_->OpenFile(path, options, file);
    if (opened.ok()) break;
    if (opened.kind() != os::ErrorKind::kExists || attempt > 16) return Status::FromOs(opened);
  }
  ++spilled_runs_;

  std::swap(runs_, memory_runs);
  heap_.clear();
  for (size_t i = 0; i < runs_.size(); ++i) heap_.push_back(i);
  auto after = [this](size_t a, size_t b) { return RunAfter(a, b); };
  std::make_heap(heap_.begin(), heap_.end(), after);
  std::vector<uint64_t> buffer;
  const size_t buffer_words = std::max<size_t>(1, kRunBuffer / (words_ * sizeof(uint64_t))) * words_;
  buffer.reserve(buffer_words);
  uint64_t offset = 0;
  Status status;
  while (!heap_.empty() && status.ok()) {
    std::pop_heap(heap_.begin(), heap_.end(), after);
    Run& run = *runs_[heap_.back()];
    buffer.insert(buffer.end(), run.current(), run.current() + words_);
    (void)run.Advance();
    if (run.current()) {
      std::push_heap(heap_.begin(), heap_.end(), after);
    } else {
      heap_.pop_back();
    }
    if (buffer.size() >= buffer_words || heap_.empty()) {
      const size_t bytes = buffer.size() * sizeof(uint64_t);
      status = Status::FromOs(file->WriteAt(offset, {reinterpret_cast<const std::byte*>(buffer.data()), bytes}));
      offset += bytes;
      buffer.clear();
    }
  }
  std::swap(runs_, memory_runs);
  heap_.clear();
  memory_runs.clear();
  // The memory is kept for the entries that follow.
  entries_.clear();
  if (!status.ok()) return status;
  auto run = std::make_unique<FileRun>(std::move(file), offset, words_);
  if (Status advanced = run->Advance(); !advanced.ok()) return advanced;
  runs_.push_back(std::move(run));
  return Status::Ok();
}

Status EntrySorter::Finish() {
  finished_ = true;
  const size_t count = entries_.size() / words_;
  if (spilled_runs_ == 0 && count >= kParallelFrom && BuildThreads() > 1) {
    // Everything is in memory: Next gives the entries as the threads put them in place.
    auto sort = std::make_unique<ParallelSort>(entries_.data(), count, words_, kStretchesPerThread);
    try {
      sort->Start(BuildThreads());
      background_ = std::move(sort);
      return Status::Ok();
    } catch (const std::system_error&) {
      // No thread to be had: sorted here below.
    } catch (const std::bad_alloc&) {
    }
  }
  if (Status status = SortMemory(); !status.ok()) return status;
  heap_.clear();
  for (size_t i = 0; i < runs_.size(); ++i) {
    if (runs_[i]->current()) heap_.push_back(i);
  }
  std::make_heap(heap_.begin(), heap_.end(), [this](size_t a, size_t b) { return RunAfter(a, b); });
  return Status::Ok();
}

Status EntrySorter::NextEntry(bool& more, const uint64_t*& entry) {
  if (spilled_runs_ == 0) {
    // Nothing spilled: the entries in memory, sorted, are all there is.
    more = next_word_ < entries_.size();
    if (more) {
      if (background_ && next_word_ >= ready_word_) {
        size_t ready = 0;
        if (!background_->WaitFor(next_word_ / words_, ready)) {
          more = false;
          return OutOfMemory();
        }
        ready_word_ = ready * words_;
      }
      entry = entries_.data() + next_word_;
      next_word_ += words_;
    }
    return Status::Ok();
  }
  auto after = [this](size_t a, size_t b) { return RunAfter(a, b); };
  if (pending_ != SIZE_MAX) {
    // The run given last moves on only now: its entry had to stay valid until this call.
    const size_t run = pending_;
    pending_ = SIZE_MAX;
    if (Status status = runs_[run]->Advance(); !status.ok()) return status;
    if (runs_[run]->current()) {
      heap_.push_back(run);
      std::push_heap(heap_.begin(), heap_.end(), after);
    }
  }
  more = !heap_.empty();
  if (!more) return Status::Ok();
  std::pop_heap(heap_.begin(), heap_.end(), after);
  pending_ = heap_.back();
  heap_.pop_back();
  entry = runs_[pending_]->current();
  return Status::Ok();
}

void EntrySorter::Unpack(const uint64_t* entry) {
  unsigned char* bytes = bytes_.data();
  for (size_t w = 0; w < words_; ++w) StoreBigEndian(entry[w], bytes + 8 * w);
  if (type_ == KeyType::kCharacter) {
    const auto& byte_of = ByteOfWeight();
    for (size_t i = 0; i < key_length_; ++i) bytes[i] = byte_of[bytes[i]];
  }
}

Status EntrySorter::Next(bool& more, std::string_view& key, uint32_t& record) {
  more = false;
  if (!finished_) return Status::Error(ErrorKind::kInvalidArgument, "", "entries read before they were sorted");
  unsigned char* bytes = bytes_.data();
  for (;;) {
    bool got = false;
    const uint64_t* entry = nullptr;
    if (Status status = NextEntry(got, entry); !status.ok()) return status;
    if (!got) return Status::Ok();
    Unpack(entry);
    if (!unique_) break;
    const std::string_view given(reinterpret_cast<const char*>(bytes), key_length_);
    // Equal keys have equal bytes: the weights are a permutation of the bytes.
    if (has_previous_ && given == key_) continue;
    key_.assign(given);
    has_previous_ = true;
    break;
  }
  record = uint32_t(bytes[key_length_]) << 24 | uint32_t(bytes[key_length_ + 1]) << 16 |
           uint32_t(bytes[key_length_ + 2]) << 8 | uint32_t(bytes[key_length_ + 3]);
  // bytes_ holds the key until the next call.
  key = std::string_view(reinterpret_cast<const char*>(bytes), key_length_);
  more = true;
  return Status::Ok();
}

}  // namespace dbf
