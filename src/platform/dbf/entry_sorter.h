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
// Entries are kept in memory, sorted in parallel runs when there are many. Past
// `memory_budget` bytes a sorted run is written to a temporary file in `spill_folder`, and Next
// then merges the runs from their files, so memory stays bounded whatever the table's size. The
// files are removed when the sorter is destroyed.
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
  // Ends the adding: what follows is Next.
  Status Finish();
  Status Next(bool& more, std::string_view& key, uint32_t& record) override;

  uint64_t size() const { return added_; }
  size_t spilled_runs() const { return run_paths_.size(); }

 private:
  class Run;
  class MemoryRun;
  class FileRun;
  // An entry in memory while it is sorted: its first sixteen bytes as two numbers (most
  // significant byte first), which decide most comparisons without a look at the entry, and
  // where it is.
  struct Item {
    uint64_t head;
    uint64_t tail;
    uint32_t index;
  };

  // Sorts the entries in memory as parallel runs of one shared index array.
  void SortMemory();
  Status Spill();
  // The next entry of the merge, in sortable form (entry_length_ bytes).
  Status NextEntry(bool& more, const unsigned char*& entry);

  os::Env* env_;
  std::string spill_folder_;
  KeyType type_;
  size_t key_length_;
  size_t entry_length_;  // sortable key, then the record number most significant byte first
  bool unique_;
  size_t memory_budget_;
  uint64_t added_ = 0;
  bool finished_ = false;

  std::vector<unsigned char> entries_;
  std::vector<unsigned char> sorted_;         // the entries in memory, in order, after SortMemory
  size_t pending_ = SIZE_MAX;                 // the run whose entry Next gave last
  std::vector<std::string> run_paths_;
  std::vector<std::unique_ptr<Run>> runs_;    // spilled, then (after Finish) the memory's
  std::vector<size_t> heap_;                  // indexes into runs_, smallest entry on top
  std::vector<unsigned char> previous_;       // the last sortable key given, for `unique`
  bool has_previous_ = false;
  std::string key_;
};

}  // namespace dbf
