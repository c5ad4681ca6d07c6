// Memory that runs out while the sort's threads work: every allocation made outside the test's
// own thread fails while the test says so (support/replaced_allocation.h).

#include "platform/dbf/entry_sorter.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/replaced_allocation.h"
#include "support/killing_env.h"
#include "support/temp_folder.h"

namespace {

std::atomic<bool> fail_other_threads{false};
thread_local bool test_thread = false;

}  // namespace

void* testing_support::AllocateBlock(size_t size, size_t alignment) {
  if (fail_other_threads.load(std::memory_order_relaxed) && !test_thread) return nullptr;
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void testing_support::ReleaseBlock(void* memory) { std::free(memory); }

namespace dbf {
namespace {

using Entry = std::pair<std::string, uint32_t>;

// Keys drawn from few values, so that equal keys are common, with accented capitals and small
// letters whose collation differs from their byte order. Character keys are `length` bytes.
std::vector<Entry> RandomEntries(KeyType type, size_t count, uint32_t seed, size_t length = 20) {
  static const char kLetters[] = "aAbBnN\xD1\xF1\xC1\xE1zZ 09";
  std::mt19937 random(seed);
  std::vector<Entry> entries;
  for (size_t i = 0; i < count; ++i) {
    std::string key;
    if (type == KeyType::kCharacter) {
      for (size_t b = 0; b < length; ++b) key += kLetters[random() % (sizeof kLetters - 1)];
      key.resize(random() % 3 == 0 ? 3 : length, 'a');  // many keys share their first bytes
      key.resize(length, ' ');
    } else if (type == KeyType::kLogical) {
      key = LogicalKey(random() % 2 == 0);
    } else {
      key = NumericKey(double(int(random() % 2001) - 1000) / 4);
    }
    entries.emplace_back(key, uint32_t(1 + random() % 1000000));
  }
  return entries;
}

size_t FilesIn(const std::filesystem::path& folder) {
  return size_t(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

TEST(EntrySorterTest, GivesTagOrderInMemoryAndFromSpilledRuns) {
  struct Case {
    const char* name;
    KeyType type;
    bool unique;
    size_t count;
    size_t budget;
    bool spills;
    size_t length = 20;  // of character keys
  };
  const Case kCases[] = {
      {"none", KeyType::kCharacter, false, 0, EntrySorter::kDefaultMemoryBudget, false},
      {"characters in memory, in parallel", KeyType::kCharacter, false, 150000, EntrySorter::kDefaultMemoryBudget,
       false},
      {"unique characters in memory, in parallel", KeyType::kCharacter, true, 150000,
       EntrySorter::kDefaultMemoryBudget, false},
      {"characters spilled", KeyType::kCharacter, false, 30000, 200000, true},
      {"unique characters spilled", KeyType::kCharacter, true, 30000, 200000, true},
      {"numbers in memory", KeyType::kNumeric, false, 5000, EntrySorter::kDefaultMemoryBudget, false},
      {"unique numbers spilled", KeyType::kNumeric, true, 30000, 100000, true},
      {"logical keys in memory, in parallel", KeyType::kLogical, false, 70000, EntrySorter::kDefaultMemoryBudget,
       false},
      {"long characters in memory, in parallel", KeyType::kCharacter, false, 70000, EntrySorter::kDefaultMemoryBudget,
       false, 60},
      {"long unique characters spilled", KeyType::kCharacter, true, 30000, 400000, true, 60},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    testing_support::TempFolder folder;
    std::vector<Entry> entries = RandomEntries(c.type, c.count, 5, c.length);
    std::vector<Entry> expected = entries;
    std::sort(expected.begin(), expected.end(), [&](const Entry& a, const Entry& b) {
      const int order = CompareKeys(c.type, a.first, b.first);
      return order != 0 ? order < 0 : a.second < b.second;
    });
    if (c.unique) {
      expected.erase(std::unique(expected.begin(), expected.end(),
                                 [&](const Entry& a, const Entry& b) { return CompareKeys(c.type, a.first, b.first) == 0; }),
                     expected.end());
    }
    std::vector<Entry> given;
    {
      EntrySorter sorter(os::Env::Default(), folder.path().string(), c.type, entries.empty() ? 8 : entries[0].first.size(),
                         c.unique, c.budget);
      for (const Entry& entry : entries) ASSERT_TRUE(sorter.Add(entry.first, entry.second).ok());
      ASSERT_TRUE(sorter.Finish().ok());
      EXPECT_EQ(sorter.spilled_runs() > 0, c.spills);
      EXPECT_EQ(FilesIn(folder.path()), 0u) << "a spilled run is read through its open file alone";
      for (;;) {
        bool more = false;
        std::string_view key;
        uint32_t record = 0;
        ASSERT_TRUE(sorter.Next(more, key, record).ok());
        if (!more) break;
        given.emplace_back(std::string(key), record);
      }
    }
    ASSERT_EQ(given.size(), expected.size());
    EXPECT_TRUE(given == expected);
  }
}

// A build that fails after the sort began drops its sorter with the entries still being sorted.
TEST(EntrySorterTest, ASorterLeftUnreadEndsItsSort) {
  testing_support::TempFolder folder;
  for (size_t read : {0, 1}) {
    EntrySorter sorter(os::Env::Default(), folder.path().string(), KeyType::kCharacter, 20, false);
    for (const Entry& entry : RandomEntries(KeyType::kCharacter, 200000, 7))
      ASSERT_TRUE(sorter.Add(entry.first, entry.second).ok());
    ASSERT_TRUE(sorter.Finish().ok());
    for (size_t i = 0; i < read; ++i) {
      bool more = false;
      std::string_view key;
      uint32_t record = 0;
      ASSERT_TRUE(sorter.Next(more, key, record).ok());
      EXPECT_TRUE(more);
    }
  }
}

// A build stopped while its sort writes a run to disk, at the run's first write and in the middle
// of it, leaves nothing in the folder of the runs.
TEST(EntrySorterTest, ASortStoppedWhileItSpillsLeavesNoFile) {
  const std::vector<Entry> entries = RandomEntries(KeyType::kCharacter, 30000, 11);
  for (const int kill_at : {1, 2}) {
    SCOPED_TRACE(kill_at);
    testing_support::TempFolder folder;
    const int result = testing_support::RunInChild([&] {
      testing_support::KillingEnv env(os::Env::Default(), kill_at);
      // Runs of 64 KB, written a megabyte at a time: the second write is the second run's.
      EntrySorter sorter(&env, folder.path().string(), KeyType::kCharacter, 20, false, 64 << 10);
      for (const Entry& entry : entries) {
        if (!sorter.Add(entry.first, entry.second).ok()) return 1;
      }
      return 0;
    });
    EXPECT_EQ(result, -SIGKILL);
    EXPECT_EQ(FilesIn(folder.path()), 0u);
  }
}

// Memory that runs out on the sort's threads fails the build: the sort of a run to be spilled
// answers through Add, the sort that goes on while the entries are read answers through Next.
TEST(EntrySorterTest, MemoryRunningOutOnTheSortThreadsIsAFailureOfTheSort) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one processor: the sort starts no thread";
  test_thread = true;
  const std::vector<Entry> entries = RandomEntries(KeyType::kCharacter, 200000, 13);
  for (const bool spilled : {true, false}) {
    SCOPED_TRACE(spilled ? "spilled" : "in memory");
    testing_support::TempFolder folder;
    EntrySorter sorter(os::Env::Default(), folder.path().string(), KeyType::kCharacter, 20, false,
                       spilled ? size_t{4} << 20 : EntrySorter::kDefaultMemoryBudget);
    Status status;
    fail_other_threads = true;
    for (const Entry& entry : entries) {
      status = sorter.Add(entry.first, entry.second);
      if (!status.ok()) break;
    }
    if (status.ok()) status = sorter.Finish();
    for (bool more = true; status.ok() && more;) {
      std::string_view key;
      uint32_t record = 0;
      status = sorter.Next(more, key, record);
    }
    fail_other_threads = false;
    EXPECT_FALSE(status.ok());
    EXPECT_NE(status.message().find("out of memory"), std::string::npos) << status.ToString();
  }
}

}  // namespace
}  // namespace dbf
