#include "platform/dbf/entry_sorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_folder.h"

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
      EXPECT_EQ(FilesIn(folder.path()), sorter.spilled_runs());
      for (;;) {
        bool more = false;
        std::string_view key;
        uint32_t record = 0;
        ASSERT_TRUE(sorter.Next(more, key, record).ok());
        if (!more) break;
        given.emplace_back(std::string(key), record);
      }
    }
    EXPECT_EQ(FilesIn(folder.path()), 0u) << "the spilled runs go with the sorter";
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

}  // namespace
}  // namespace dbf
