#include "platform/dbf/cdx_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/dbf/cdx_test_records.h"
#include "platform/xbase/collation.h"
#include "support/temp_folder.h"

namespace dbf {
namespace {

using cdx_test::MakeRecord;
using cdx_test::MemoryRecords;
using Entry = std::pair<std::string, uint32_t>;

// Walks a tag from top to bottom (or back), bounded so that a fault cannot hang the test.
std::vector<Entry> WalkTag(CdxTag& tag, bool backwards = false) {
  std::vector<Entry> entries;
  Status status = backwards ? tag.GoBottom() : tag.GoTop();
  EXPECT_TRUE(status.ok()) << status.ToString();
  while (status.ok() && !tag.eof() && !tag.bof() && entries.size() < 1000000) {
    entries.emplace_back(tag.key(), tag.record_number());
    status = tag.Skip(backwards ? -1 : 1);
    EXPECT_TRUE(status.ok()) << status.ToString();
  }
  return entries;
}

// The expected order, computed here: collation order of the keys, then record number.
std::vector<Entry> InCollationOrder(std::vector<Entry> entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const int order = xbase::CollateCompare(a.first, b.first);
    return order != 0 ? order < 0 : a.second < b.second;
  });
  return entries;
}

std::vector<Entry> LiveNames(const MemoryRecords& table) {
  std::vector<Entry> entries;
  for (uint32_t i = 0; i < table.records.size(); ++i) {
    if (!cdx_test::Deleted(table.records[i])) entries.emplace_back(cdx_test::Nombre(table.records[i]), i + 1);
  }
  return entries;
}

// Names with accents, capitals and small letters, and plenty of repeats.
std::string RandomName(std::mt19937& random) {
  static const std::vector<std::string> syllables = {"A", "\xC1", "BO", "CA", "\xD1" "A", "NA", "O", "\xD3",
                                                     "RI", "ta", "LO", "PEZ", "E", "\xC9", "MA", "Z"};
  std::string name;
  const int parts = 1 + int(random() % 4);
  for (int i = 0; i < parts; ++i) name += syllables[random() % syllables.size()];
  return name.substr(0, 10);
}

class CdxIndexTest : public ::testing::Test {
 protected:
  std::unique_ptr<CdxIndex> CreateIndex(const std::string& name = "movs.cdx") {
    std::unique_ptr<CdxIndex> index;
    Status status = CdxIndex::Create(os::Env::Default(), folder_.File(name), {}, index);
    EXPECT_TRUE(status.ok()) << status.ToString();
    return index;
  }
  std::unique_ptr<CdxIndex> Reopen(const std::string& name = "movs.cdx") {
    std::unique_ptr<CdxIndex> index;
    Status status = CdxIndex::Open(os::Env::Default(), folder_.File(name), cdx_test::BindByName, {}, index);
    EXPECT_TRUE(status.ok()) << status.ToString();
    return index;
  }
  void Add(CdxIndex& index, const std::string& name, std::unique_ptr<KeySource> source, bool descending = false,
           bool unique = false, const std::string& condition = "!Deleted()") {
    TagDefinition definition{name, name, condition, descending, unique};
    Status status = index.AddTag(definition, std::move(source), table_);
    ASSERT_TRUE(status.ok()) << status.ToString();
  }
  void Fill(int count, uint32_t seed) {
    std::mt19937 random(seed);
    for (int i = 0; i < count; ++i) {
      char fecha[16];
      std::snprintf(fecha, sizeof fecha, "%04d%02d%02d", 2023 + int(random() % 3), 1 + int(random() % 12),
                    1 + int(random() % 28));
      table_.records.push_back(MakeRecord(fecha, "", "", RandomName(random), double(int(random() % 20001) - 10000) / 4,
                                          random() % 10 == 0));
    }
  }
  // Changes a record the way the table does: writes it, then tells the index.
  void Change(CdxIndex& index, uint32_t record_number, const std::string& after) {
    const std::string before = record_number <= table_.records.size() ? table_.records[record_number - 1] : "";
    if (record_number > table_.records.size()) table_.records.push_back(after);
    else table_.records[record_number - 1] = after;
    Status status = index.ApplyChange(record_number, before, after);
    ASSERT_TRUE(status.ok()) << status.ToString();
  }

  testing_support::TempFolder folder_;
  MemoryRecords table_;
};

TEST_F(CdxIndexTest, OrderAndSeeksMatchASortOfThousandsOfKeys) {
  Fill(4000, 7);
  auto index = CreateIndex();
  Add(*index, "NOMBRE", cdx_test::NombreKey());
  const std::vector<Entry> expected = InCollationOrder(LiveNames(table_));
  CdxTag& tag = index->tag(0);
  EXPECT_EQ(WalkTag(tag), expected);
  std::vector<Entry> reversed(expected.rbegin(), expected.rend());
  EXPECT_EQ(WalkTag(tag, true), reversed);

  std::mt19937 random(11);
  for (int i = 0; i < 300; ++i) {
    std::string wanted = RandomName(random).substr(0, 1 + random() % 6);
    auto prefix_order = [&](const Entry& entry) {
      return xbase::CollateCompare(entry.first.substr(0, wanted.size()), wanted);
    };
    auto first = std::find_if(expected.begin(), expected.end(), [&](const Entry& e) { return prefix_order(e) >= 0; });
    const bool present = first != expected.end() && prefix_order(*first) == 0;
    auto after = std::find_if(first, expected.end(), [&](const Entry& e) { return prefix_order(e) > 0; });
    SCOPED_TRACE(wanted);

    bool found = false;
    ASSERT_TRUE(tag.Seek(wanted, false, false, found).ok());
    EXPECT_EQ(found, present);
    if (present) {
      EXPECT_EQ(tag.record_number(), first->second);
    } else {
      EXPECT_TRUE(tag.eof());
    }

    ASSERT_TRUE(tag.Seek(wanted, true, false, found).ok());
    if (first == expected.end()) {
      EXPECT_TRUE(tag.eof());
    } else {
      EXPECT_EQ(tag.record_number(), first->second);
    }

    ASSERT_TRUE(tag.Seek(wanted, false, true, found).ok());
    EXPECT_EQ(found, present);
    if (present) {
      EXPECT_EQ(tag.record_number(), std::prev(after)->second);
    }
  }

  index.reset();
  auto reopened = Reopen();
  ASSERT_EQ(reopened->tag_count(), 1u);
  EXPECT_EQ(WalkTag(reopened->tag(0)), expected);
}

TEST_F(CdxIndexTest, WritesKeepEveryTagInOrder) {
  Fill(600, 3);
  auto index = CreateIndex();
  Add(*index, "NOMBRE", cdx_test::NombreKey());
  Add(*index, "MONTO", cdx_test::MontoKey(), false, false, "");
  std::mt19937 random(5);
  auto check = [&](CdxIndex& checked) {
    EXPECT_EQ(WalkTag(*checked.FindTag("NOMBRE")), InCollationOrder(LiveNames(table_)));
    std::vector<std::pair<double, uint32_t>> amounts;
    for (uint32_t i = 0; i < table_.records.size(); ++i) amounts.emplace_back(cdx_test::Monto(table_.records[i]), i + 1);
    std::sort(amounts.begin(), amounts.end());
    std::vector<Entry> expected;
    for (const auto& [amount, record] : amounts) expected.emplace_back(NumericKey(amount), record);
    EXPECT_EQ(WalkTag(*checked.FindTag("MONTO")), expected);
  };
  // Appends, name changes, deletes and recalls in random order: pages split, shrink and empty.
  for (int step = 0; step < 4000; ++step) {
    const int action = int(random() % 4);
    const uint32_t count = uint32_t(table_.records.size());
    const uint32_t target = 1 + uint32_t(random() % count);
    std::string record = table_.records[target - 1];
    if (action == 0) {
      Change(*index, count + 1, MakeRecord("20240101", "", "", RandomName(random), double(random() % 500)));
    } else if (action == 1) {
      Change(*index, target, MakeRecord(cdx_test::Fecha(record), "", "", RandomName(random), double(random() % 900) - 450,
                                        cdx_test::Deleted(record)));
    } else {
      record[0] = action == 2 ? '*' : ' ';
      Change(*index, target, record);
    }
  }
  check(*index);
  // Deleting nearly everything empties and frees most leaves.
  for (uint32_t number = 1; number <= table_.records.size(); ++number) {
    if (number % 50 == 0) continue;
    std::string record = table_.records[number - 1];
    record[0] = '*';
    Change(*index, number, record);
  }
  check(*index);
  index.reset();
  auto reopened = Reopen();
  check(*reopened);
}

TEST_F(CdxIndexTest, DescendingAndUniqueTags) {
  Fill(3000, 21);
  auto index = CreateIndex();
  Add(*index, "NOMBRE_D", cdx_test::NombreKey(), true);
  Add(*index, "NOMBRE_U", cdx_test::NombreKey(), false, true);
  const std::vector<Entry> ascending = InCollationOrder(LiveNames(table_));
  const std::vector<Entry> descending(ascending.rbegin(), ascending.rend());
  EXPECT_EQ(WalkTag(index->tag(0)), descending);

  std::vector<Entry> unique;
  for (const Entry& entry : ascending) {
    if (unique.empty() || unique.back().first != entry.first) unique.push_back(entry);
  }
  EXPECT_EQ(WalkTag(index->tag(1)), unique);

  // On a descending tag a seek finds the first match in falling order; a soft miss stops on the
  // next smaller key.
  for (const std::string wanted : {"B", "NA", "\xC1", "ZZZ", "0"}) {
    SCOPED_TRACE(wanted);
    auto first = std::find_if(descending.begin(), descending.end(), [&](const Entry& e) {
      return xbase::CollateCompare(e.first.substr(0, wanted.size()), wanted) <= 0;
    });
    bool found;
    ASSERT_TRUE(index->tag(0).Seek(wanted, true, false, found).ok());
    EXPECT_EQ(found, first != descending.end() && first->first.compare(0, wanted.size(), wanted) == 0);
    if (first == descending.end()) {
      EXPECT_TRUE(index->tag(0).eof());
    } else {
      EXPECT_EQ(index->tag(0).record_number(), first->second);
    }
  }

  // A scope on a descending tag runs from its top (the greater prefix) down to its bottom.
  std::vector<Entry> scoped;
  for (const Entry& entry : descending) {
    const std::string first = entry.first.substr(0, 1);
    if (xbase::CollateCompare(first, "N") <= 0 && xbase::CollateCompare(first, "B") >= 0) scoped.push_back(entry);
  }
  index->tag(0).SetScope("N", "B");
  EXPECT_EQ(WalkTag(index->tag(0)), scoped);
  EXPECT_EQ(WalkTag(index->tag(0), true), std::vector<Entry>(scoped.rbegin(), scoped.rend()));
  uint64_t count = 0;
  ASSERT_TRUE(index->tag(0).KeyCount(count).ok());
  EXPECT_EQ(count, scoped.size());
  ASSERT_TRUE(index->tag(0).GoToKeyNumber(10).ok());
  EXPECT_EQ(index->tag(0).record_number(), scoped[9].second);
  uint64_t number = 0;
  ASSERT_TRUE(index->tag(0).KeyNumber(number).ok());
  EXPECT_EQ(number, 10u);
  index->tag(0).ClearScope();

  // A second record with a key already present stays out of the unique tag; the first leaves it.
  const uint32_t holder = unique.front().second;
  Change(*index, uint32_t(table_.records.size() + 1), table_.records[holder - 1]);
  EXPECT_EQ(WalkTag(index->tag(1)), unique);
  std::string removed = table_.records[holder - 1];
  removed[0] = '*';
  Change(*index, holder, removed);
  EXPECT_EQ(WalkTag(index->tag(1)), std::vector<Entry>(unique.begin() + 1, unique.end()));
}

TEST_F(CdxIndexTest, ScopesCountAndPlaceByPrefix) {
  Fill(3000, 99);
  auto index = CreateIndex();
  Add(*index, "CAJAS", cdx_test::CajasKey());
  CdxTag& tag = index->tag(0);
  std::vector<Entry> all;
  for (uint32_t i = 0; i < table_.records.size(); ++i) {
    if (!cdx_test::Deleted(table_.records[i])) all.emplace_back(table_.records[i].substr(1, 13), i + 1);
  }
  all = InCollationOrder(all);
  struct Case {
    std::optional<std::string> top, bottom;
  };
  const Case cases[] = {{"202402", "202402"}, {"2024", "2024"}, {"20250601", std::nullopt},
                        {std::nullopt, "20230115"}, {"202312", "202401"}, {"2026", "2026"}};
  for (const Case& scope : cases) {
    SCOPED_TRACE(scope.top.value_or("-") + " " + scope.bottom.value_or("-"));
    std::vector<Entry> expected;
    for (const Entry& entry : all) {
      if (scope.top && entry.first.compare(0, scope.top->size(), *scope.top) < 0) continue;
      if (scope.bottom && entry.first.compare(0, scope.bottom->size(), *scope.bottom) > 0) continue;
      expected.push_back(entry);
    }
    tag.SetScope(scope.top, scope.bottom);
    EXPECT_EQ(WalkTag(tag), expected);
    EXPECT_EQ(WalkTag(tag, true), std::vector<Entry>(expected.rbegin(), expected.rend()));
    uint64_t count = 0;
    ASSERT_TRUE(tag.KeyCount(count).ok());
    EXPECT_EQ(count, expected.size());
    for (size_t place : {size_t(1), expected.size() / 2, expected.size()}) {
      if (place == 0 || place > expected.size()) continue;
      ASSERT_TRUE(tag.GoToKeyNumber(place).ok());
      ASSERT_FALSE(tag.eof());
      EXPECT_EQ(tag.record_number(), expected[place - 1].second);
      uint64_t number = 0;
      ASSERT_TRUE(tag.KeyNumber(number).ok());
      EXPECT_EQ(number, place);
    }
    ASSERT_TRUE(tag.GoToKeyNumber(expected.size() + 1).ok());
    EXPECT_TRUE(tag.eof());
    if (!expected.empty()) {
      ASSERT_TRUE(tag.GoTop().ok());
      ASSERT_TRUE(tag.Skip(-1).ok());
      EXPECT_TRUE(tag.bof());
      EXPECT_EQ(tag.record_number(), expected.front().second);
    }
  }
  // The monthly period key: a partial seek finds the month's first key.
  tag.ClearScope();
  bool found = false;
  ASSERT_TRUE(tag.Seek("202403", false, false, found).ok());
  auto march = std::find_if(all.begin(), all.end(), [](const Entry& e) { return e.first.compare(0, 6, "202403") == 0; });
  ASSERT_TRUE(found);
  EXPECT_EQ(tag.record_number(), march->second);
}

TEST_F(CdxIndexTest, TagsKeepCreationOrderThroughAddAndDelete) {
  Fill(800, 4);
  auto index = CreateIndex();
  Add(*index, "NOMBRE", cdx_test::NombreKey());
  Add(*index, "CAJAS", cdx_test::CajasKey());
  Add(*index, "FECHA", std::make_unique<cdx_test::FunctionKeySource>(
                           KeyType::kDate, 8, [](std::string_view r) { return DateKeyFromText(cdx_test::Fecha(r)); }));
  Add(*index, "MONTO", cdx_test::MontoKey(), false, false, "");
  auto names = [](CdxIndex& opened) {
    std::vector<std::string> list;
    for (size_t i = 0; i < opened.tag_count(); ++i) list.push_back(opened.tag(i).name());
    return list;
  };
  index.reset();
  index = Reopen();
  EXPECT_EQ(names(*index), (std::vector<std::string>{"NOMBRE", "CAJAS", "FECHA", "MONTO"}));

  ASSERT_TRUE(index->DeleteTag("cajas").ok());
  Add(*index, "NOMBRE", cdx_test::NombreKey(), true);  // replaced in place, now descending
  Add(*index, "CAJAS", cdx_test::CajasKey());
  index.reset();
  index = Reopen();
  EXPECT_EQ(names(*index), (std::vector<std::string>{"NOMBRE", "FECHA", "MONTO", "CAJAS"}));
  EXPECT_TRUE(index->tag(0).definition().descending);
  const std::vector<Entry> names_sorted = InCollationOrder(LiveNames(table_));
  EXPECT_EQ(WalkTag(index->tag(0)), std::vector<Entry>(names_sorted.rbegin(), names_sorted.rend()));
  std::vector<uint32_t> by_date;
  for (auto& [key, record] : WalkTag(index->tag(1))) by_date.push_back(record);
  std::vector<uint32_t> expected_dates(table_.records.size());
  for (uint32_t i = 0; i < expected_dates.size(); ++i) expected_dates[i] = i + 1;
  std::stable_sort(expected_dates.begin(), expected_dates.end(), [&](uint32_t a, uint32_t b) {
    return cdx_test::Fecha(table_.records[a - 1]) < cdx_test::Fecha(table_.records[b - 1]);
  });
  EXPECT_EQ(by_date, expected_dates);
}

// The concepts table: "Clave" for `Tipo == "H" .AND. !Deleted()` (FondoFijo, created first)
// and "Clave" for "Deleted()" (Papelera). Here NOMBRE holds the type then the two-letter key.
TEST_F(CdxIndexTest, ConditionsDecideWhichRecordsATagHolds) {
  const char* conceptos[] = {"H05", "H01", "X02", "H03", "H04", "H02"};
  for (int i = 0; i < 6; ++i) table_.records.push_back(MakeRecord("", "", "", conceptos[i], 0, i == 3));
  auto clave = [](std::string_view r) { return std::string(r.substr(15, 2)); };
  auto index = CreateIndex("concepto.cdx");
  ASSERT_TRUE(index->AddTag({"FondoFijo", "Clave", "Tipo == \"H\" .AND. !Deleted()", false, false},
                            std::make_unique<cdx_test::FunctionKeySource>(
                                KeyType::kCharacter, 2, clave,
                                [](std::string_view r) { return r[14] == 'H' && !cdx_test::Deleted(r); }),
                            table_).ok());
  ASSERT_TRUE(index->AddTag({"Papelera", "Clave", "Deleted()", false, false},
                            std::make_unique<cdx_test::FunctionKeySource>(KeyType::kCharacter, 2, clave,
                                                                          cdx_test::Deleted),
                            table_).ok());
  ASSERT_EQ(index->tag(0).name(), "FONDOFIJO");
  EXPECT_EQ(WalkTag(index->tag(0)), (std::vector<Entry>{{"01", 2}, {"02", 6}, {"04", 5}, {"05", 1}}));
  EXPECT_EQ(WalkTag(index->tag(1)), (std::vector<Entry>{{"03", 4}}));

  // Deleting moves a concept from one tag to the other; recalling it moves it back.
  std::string record = table_.records[0];
  record[0] = '*';
  Change(*index, 1, record);
  EXPECT_EQ(WalkTag(index->tag(0)), (std::vector<Entry>{{"01", 2}, {"02", 6}, {"04", 5}}));
  EXPECT_EQ(WalkTag(index->tag(1)), (std::vector<Entry>{{"03", 4}, {"05", 1}}));
  bool found = false;
  ASSERT_TRUE(index->tag(0).Seek("05", false, false, found).ok());
  EXPECT_FALSE(found);
  record[0] = ' ';
  Change(*index, 1, record);
  ASSERT_TRUE(index->tag(0).Seek("05", false, false, found).ok());
  EXPECT_TRUE(found);
  EXPECT_EQ(WalkTag(index->tag(1)), (std::vector<Entry>{{"03", 4}}));
}

TEST_F(CdxIndexTest, AnotherOpensChangesAreSeenAtTheNextMove) {
  Fill(2000, 31);
  auto writer = CreateIndex();
  Add(*writer, "NOMBRE", cdx_test::NombreKey());
  auto reader = Reopen();
  CdxTag& tag = reader->tag(0);
  const std::vector<Entry> before = InCollationOrder(LiveNames(table_));
  ASSERT_TRUE(tag.GoToKeyNumber(1000).ok());
  ASSERT_EQ(tag.record_number(), before[999].second);

  // The other open deletes the reader's current record and adds a new first key.
  std::string record = table_.records[before[999].second - 1];
  record[0] = '*';
  Change(*writer, before[999].second, record);
  Change(*writer, uint32_t(table_.records.size() + 1), MakeRecord("", "", "", "0000", 0));
  ASSERT_TRUE(tag.Skip(1).ok());
  EXPECT_EQ(tag.record_number(), before[1000].second) << "the vanished entry's successor is the next step";
  ASSERT_TRUE(tag.Skip(-1).ok());
  EXPECT_EQ(tag.record_number(), before[998].second);
  ASSERT_TRUE(tag.GoTop().ok());
  EXPECT_EQ(tag.key(), "0000      ");
  uint64_t count = 0;
  ASSERT_TRUE(tag.KeyCount(count).ok());
  EXPECT_EQ(count, before.size());
}

// An index open alone steps within a leaf without entering its lock: its walks back and forth,
// in a scope and in descending order, and its steps after a change, are a shared open's.
TEST_F(CdxIndexTest, AnIndexOpenAloneStepsAsASharedOneDoes) {
  Fill(5000, 17);
  std::unique_ptr<CdxIndex> index;
  ASSERT_TRUE(CdxIndex::Create(os::Env::Default(), folder_.File("solo.cdx"), {.exclusive = true}, index).ok());
  Add(*index, "NOMBRE", cdx_test::NombreKey());
  Add(*index, "NOMBRE_D", cdx_test::NombreKey(), true);
  const std::vector<Entry> ascending = InCollationOrder(LiveNames(table_));
  const std::vector<Entry> descending(ascending.rbegin(), ascending.rend());
  EXPECT_EQ(WalkTag(index->tag(0)), ascending);
  EXPECT_EQ(WalkTag(index->tag(0), true), descending);
  EXPECT_EQ(WalkTag(index->tag(1)), descending);
  EXPECT_EQ(WalkTag(index->tag(1), true), ascending);

  // Steps mostly forward, some back, inside a scope: its ends stop them, across many leaves.
  std::vector<Entry> scoped;
  for (const Entry& entry : ascending) {
    const std::string first = entry.first.substr(0, 1);
    if (xbase::CollateCompare(first, "B") >= 0 && xbase::CollateCompare(first, "N") <= 0) scoped.push_back(entry);
  }
  ASSERT_GT(scoped.size(), 500u);
  CdxTag& tag = index->tag(0);
  tag.SetScope("B", "N");
  ASSERT_TRUE(tag.GoTop().ok());
  std::mt19937 random(3);
  size_t at = 0;
  for (int i = 0; i < 20000; ++i) {
    const int step = random() % 3 == 0 ? -1 : 1;
    ASSERT_TRUE(tag.Skip(step).ok());
    if (step > 0 && at + 1 == scoped.size()) {
      ASSERT_TRUE(tag.eof());
      ASSERT_TRUE(tag.GoTop().ok());
      at = 0;
      continue;
    }
    if (step < 0 && at == 0) {
      EXPECT_TRUE(tag.bof());
    } else {
      at = step > 0 ? at + 1 : at - 1;
    }
    ASSERT_FALSE(tag.eof());
    ASSERT_EQ(tag.record_number(), scoped[at].second) << "step " << i;
    ASSERT_EQ(tag.key(), scoped[at].first);
  }
  tag.ClearScope();

  // A change moves the file on: the next step finds its place again.
  ASSERT_TRUE(tag.GoToKeyNumber(1000).ok());
  std::string record = table_.records[ascending[999].second - 1];
  record[0] = '*';
  Change(*index, ascending[999].second, record);
  ASSERT_TRUE(tag.Skip(1).ok());
  EXPECT_EQ(tag.record_number(), ascending[1000].second) << "the vanished entry's successor is the next step";
  ASSERT_TRUE(tag.Skip(-1).ok());
  EXPECT_EQ(tag.record_number(), ascending[998].second);
}

TEST_F(CdxIndexTest, RebuildBuildsEveryTagAgain) {
  Fill(1000, 8);
  auto index = CreateIndex();
  Add(*index, "NOMBRE", cdx_test::NombreKey());
  // A pack: the deleted records go and the rest are numbered again.
  std::vector<std::string> kept;
  for (const std::string& record : table_.records) {
    if (!cdx_test::Deleted(record)) kept.push_back(record);
  }
  table_.records = kept;
  ASSERT_TRUE(index->Rebuild(table_).ok());
  EXPECT_EQ(WalkTag(index->tag(0)), InCollationOrder(LiveNames(table_)));
}

TEST_F(CdxIndexTest, BuildReportsProgressEveryNRecords) {
  Fill(1050, 2);
  auto index = CreateIndex();
  std::vector<uint32_t> reports;
  BuildProgress progress{100, [&](uint32_t done, uint32_t total) {
                           EXPECT_EQ(total, 1050u);
                           reports.push_back(done);
                         }};
  ASSERT_TRUE(index->AddTag({"NOMBRE", "Nombre", "", false, false}, cdx_test::NombreKey(false), table_, progress).ok());
  EXPECT_EQ(reports, (std::vector<uint32_t>{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1050}));
}

// A large build whose source reads keys from the records' bytes makes them on several threads;
// the records the source leaves to EvaluateRecord (here the names that begin with O) and the
// progress reports come out as in a build one record at a time.
TEST_F(CdxIndexTest, LargeBuildsMakeKeysOnSeveralThreadsAsOneRecordAtATime) {
  class BytesNombreKey final : public cdx_test::FunctionKeySource {
   public:
    BytesNombreKey()
        : FunctionKeySource(KeyType::kCharacter, 10, cdx_test::Nombre,
                            [](std::string_view record) { return !cdx_test::Deleted(record); }) {}
    bool EvaluatesBytes() const override { return true; }
    bool EvaluateBytes(std::string_view record, std::string& key, bool& included) const override {
      if (cdx_test::Nombre(record)[0] == 'O') return false;
      key = cdx_test::Nombre(record);
      included = !cdx_test::Deleted(record);
      return true;
    }
  };
  Fill(70001, 43);
  auto index = CreateIndex();
  std::vector<uint32_t> reports;
  BuildProgress progress{10000, [&](uint32_t done, uint32_t) { reports.push_back(done); }};
  ASSERT_TRUE(index->AddTag({"NOMBRE", "Nombre", "!Deleted()", false, false}, std::make_unique<BytesNombreKey>(),
                            table_, progress)
                  .ok());
  EXPECT_EQ(WalkTag(index->tag(0)), InCollationOrder(LiveNames(table_)));
  EXPECT_EQ(reports, (std::vector<uint32_t>{10000, 20000, 30000, 40000, 50000, 60000, 70000, 70001}));
}

TEST_F(CdxIndexTest, TemporaryIndexDisappearsOnClose) {
  Fill(50, 1);
  const std::string path = folder_.File("sort.cdx");
  {
    std::unique_ptr<CdxIndex> index;
    ASSERT_TRUE(CdxIndex::Create(os::Env::Default(), path, {.temporary = true}, index).ok());
    Add(*index, "NOMBRE", cdx_test::NombreKey());
    EXPECT_EQ(WalkTag(index->tag(0)), InCollationOrder(LiveNames(table_)));
    EXPECT_TRUE(os::Env::Default()->FileExists(path));
  }
  EXPECT_FALSE(os::Env::Default()->FileExists(path));
}

}  // namespace
}  // namespace dbf
