#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/cdx_key.h"
#include "platform/dbf/status.h"
#include "platform/os/env.h"

namespace dbf {

// The threads a bulk build takes to make its keys and to sort them: one per processor, at most 4.
size_t BuildThreads();

// The entries of a tag, in the order the tag stores them, one at a time. Next gives each entry
// once; `key` stays valid until the following call.
class SortedEntries {
 public:
  virtual ~SortedEntries() = default;
  // `more` is false, and nothing else is set, once every entry has been given.
  virtual Status Next(bool& more, std::string_view& key, uint32_t& record) = 0;
};

// Puts a bulk build's entries (key, record number) in tag order: keys by CompareKeys, equal keys
// by record number. With `unique`, only the first record of each key is given.
//
// Each entry is kept as a few 64-bit numbers whose order is the tag's (the key's collation
// weights, then the record number, read most significant byte first), so that sorting compares
// numbers and moves entries in place, with no copy. Many entries are split around sampled
// medians and the parts sorted in parallel, in place, so that no merge follows; when they all fit
// in memory, Next gives the first parts while the threads still sort the others. Past
// `memory_budget` bytes the entries in memory are sorted and written to a temporary file in
// `spill_folder` as one run, and Next then merges the runs from their files, so memory stays
// bounded whatever the table's size. A run's file has no name once it is open, so nothing is left
// behind however the process ends. Memory that runs out while the entries are sorted, on any of
// the sort's threads, is a failure of Finish or Next, never the end of the process.
class EntrySorter final : public SortedEntries {
 public:
  static constexpr size_t kDefaultMemoryBudget = size_t{256} << 20;

  EntrySorter(os::Env* env, std::string spill_folder, KeyType type, size_t key_length, bool unique,
              size_t memory_budget = kDefaultMemoryBudget);
  ~EntrySorter() override;
  EntrySorter(const EntrySorter&) = delete;
  EntrySorter& operator=(const EntrySorter&) = delete;

  // Room for about this many entries (no more than the memory budget allows).
  void Reserve(uint64_t count);
  // requires: key.size() is the key length; Finish not called yet.
  Status Add(std::string_view key, uint32_t record);
  // Appends the entry, in the form the sorter keeps, to `packed`, for AddPacked to take: safe to
  // call from several threads at once. requires: key.size() is the key length.
  void Pack(std::string_view key, uint32_t record, std::vector<uint64_t>& packed) const;
  // Adds the entries Pack put in `packed`, as Add adds them one by one.
  Status AddPacked(const std::vector<uint64_t>& packed);
  // Ends the adding: what follows is Next.
  Status Finish();
  Status Next(bool& more, std::string_view& key, uint32_t& record) override;

  uint64_t size() const { return added_; }
  size_t spilled_runs() const { return spilled_runs_; }

 private:
  class Run;
  class MemoryRun;
  class FileRun;
  class ParallelSort;

  // Sorts the entries in memory in place, on several threads; they become one run.
  Status SortMemory();
  Status OutOfMemory() const;
  Status Spill();
  // The merge's heap puts the run with the smallest entry on top.
  bool RunAfter(size_t a, size_t b) const;
  // Puts the entry's key and record number in bytes_, as the tag holds them.
  void Unpack(const uint64_t* entry);
  // The next entry of the merge, in sortable form (words_ numbers).
  Status NextEntry(bool& more, const uint64_t*& entry);

  os::Env* env_;
  std::string spill_folder_;
  KeyType type_;
  size_t key_length_;
  size_t words_;  // numbers per entry: the key's sortable bytes, the record number, zeros to fill
  bool unique_;
  size_t memory_budget_;
  uint64_t added_ = 0;
  bool finished_ = false;

  std::vector<uint64_t> entries_;
  std::vector<unsigned char> bytes_;          // one entry as bytes, the filling zeros included
  size_t next_word_ = 0;                      // with nothing spilled, where Next reads in entries_
  size_t ready_word_ = 0;                     // with a background sort, entries_ is in order below it
  std::unique_ptr<ParallelSort> background_;  // sorting entries_ while Next reads them
  size_t pending_ = SIZE_MAX;                 // the run whose entry Next gave last
  size_t spilled_runs_ = 0;
  std::vector<std::unique_ptr<Run>> runs_;    // spilled, then (after Finish) the memory's
  std::vector<size_t> heap_;                  // indexes into runs_, smallest entry on top
  bool has_previous_ = false;                 // for `unique`: key_ holds the last key given
  std::string key_;
};

}  // namespace dbf
