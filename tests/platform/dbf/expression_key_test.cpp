#include "platform/dbf/expression_key.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/dbf/cdx_cursor.h"
#include "platform/dbf/indexed_table.h"
#include "platform/dbf/movements_test_table.h"
#include "platform/dbf/table_test_support.h"
#include "platform/xbase/registry.h"

namespace dbf {
namespace {

using dbf_testing::DateText;
using dbf_testing::Entry;
using dbf_testing::RecordBytes;
using dbf_testing::Sorted;
using dbf_testing::Walk;

std::string HexOf(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

class ExpressionKeyTest : public dbf_testing::MovementsTableTest {};

TEST_F(ExpressionKeyTest, ProductTagsFollowTheirExpressions) {
  auto table = Open();
  AddProductTags(*table);
  CdxIndex& index = *table->index();
  ASSERT_EQ(index.tag_count(), 3u);
  EXPECT_EQ(index.tag(0).key_length(), 12u);
  EXPECT_EQ(index.tag(1).key_length(), 1u);
  EXPECT_EQ(index.tag(2).key_length(), 6u);
  EXPECT_EQ(Walk(index.tag(0)), ExpectedCajas());
  EXPECT_EQ(Walk(index.tag(1)), ExpectedTipo());
  EXPECT_EQ(Walk(index.tag(2)), ExpectedConcepto());
}

TEST_F(ExpressionKeyTest, NumericDateAndLogicalKeysUseTheStandardBytes) {
  auto table = Open();
  // Record 1 is rewritten with known values; its keys are checked against the published
  // encodings: the IEEE double big-endian with the sign bit set (every bit inverted when
  // negative), a date as its Julian day number, a logical as "T" or "F".
  movements_[0] = {2024, 12, 1, "01", "A0", "E", -1234.5, "caja", false};
  ASSERT_TRUE(table->table().WriteRecord(1, RecordBytes(movements_[0])).ok());
  struct Case {
    const char* name;
    const char* expression;
    KeyType type;
    const char* hex;
  } cases[] = {
      {"FECHA", "Fecha", KeyType::kDate, "c142c5f300000000"},  // Julian day 2460646
      {"MONTO", "Monto", KeyType::kNumeric, "3f6cb5ffffffffff"},
      {"ABSMONTO", "Abs(Monto)", KeyType::kNumeric, "c0934a0000000000"},
      {"ENTRADA", "Tipo == \"E\"", KeyType::kLogical, "54"},
  };
  for (const Case& c : cases) {
    Status status = table->AddTag({c.name, c.expression, ""});
    ASSERT_TRUE(status.ok()) << c.expression << ": " << status.ToString();
    CdxTag& tag = *table->index()->FindTag(c.name);
    EXPECT_EQ(tag.key_type(), c.type) << c.expression;
    std::string key;
    for (const Entry& entry : Walk(tag)) {
      if (entry.second == 1) key = entry.first;
    }
    EXPECT_EQ(HexOf(key), c.hex) << c.expression;
  }
  // Amounts sort as numbers, negative ones first; dates as days.
  const std::vector<Entry> by_amount = Walk(*table->index()->FindTag("MONTO"));
  ASSERT_EQ(by_amount.size(), movements_.size());
  for (size_t i = 1; i < by_amount.size(); ++i)
    ASSERT_LE(movements_[by_amount[i - 1].second - 1].monto, movements_[by_amount[i].second - 1].monto) << i;
  const std::vector<Entry> by_date = Walk(*table->index()->FindTag("FECHA"));
  ASSERT_EQ(by_date.size(), movements_.size());
  for (size_t i = 1; i < by_date.size(); ++i)
    ASSERT_LE(DateText(movements_[by_date[i - 1].second - 1]), DateText(movements_[by_date[i].second - 1])) << i;
}

TEST_F(ExpressionKeyTest, MonthKeyFindsTheFirstMovementOfTheMonth) {
  auto table = Open();
  AddProductTags(*table);
  CdxTag& cajas = table->index()->tag(0);
  const std::vector<Entry> expected = ExpectedCajas();
  for (const char* month : {"202412", "202301", "202506"}) {
    auto first = std::find_if(expected.begin(), expected.end(),
                              [&](const Entry& entry) { return entry.first.compare(0, 6, month) == 0; });
    ASSERT_NE(first, expected.end()) << month;
    bool found = false;
    ASSERT_TRUE(cajas.Seek(month, false, false, found).ok());
    ASSERT_TRUE(found) << month;
    EXPECT_EQ(cajas.key(), first->first) << month;
    EXPECT_EQ(cajas.record_number(), first->second) << month;
  }
  bool found = true;
  ASSERT_TRUE(cajas.Seek("202213", false, false, found).ok());
  EXPECT_FALSE(found);
}

TEST_F(ExpressionKeyTest, DamagedStoredExpressionIsAClearErrorAndTheTableStaysReadable) {
  // Only the safe functions may run in a key read from a file.
  xbase::RegisterFunction("WipeX", 1, xbase::Safety::kFullOnly, [](xbase::Call&) {});
  struct Case {
    const char* stored;  // as long as "Upper(Concepto)", written over it in the file
    const char* says;
  } cases[] = {
      {"Upper(Concep(o)", "Syntax"},
      {"Upper(Conceptx)", "CONCEPTX"},
      {"WipeX(Concepto)", "WIPEX"},
      {"Monto+Concepto", nullptr},  // shorter: padded below with a blank
  };
  {
    auto table = Open();
    AddProductTags(*table);
  }
  const std::string index_path = folder_.File("Movs.cdx");
  const std::string good = dbf_testing::ReadFileBytes(index_path);
  const size_t at = good.find("Upper(Concepto)");
  ASSERT_NE(at, std::string::npos);
  for (const Case& c : cases) {
    std::string damaged = good;
    std::string stored = c.stored;
    stored.resize(15, ' ');
    damaged.replace(at, 15, stored);
    dbf_testing::WriteFileBytes(index_path, damaged);

    IndexedOpenOptions options;
    options.table.mode = OpenMode::kExclusive;
    std::unique_ptr<IndexedTable> table;
    Status status = IndexedTable::Open(os::Env::Default(), path_, options, table);
    ASSERT_FALSE(status.ok()) << c.stored;
    EXPECT_EQ(status.path(), index_path) << c.stored;
    EXPECT_NE(status.message().find("tag CONCEPTO"), std::string::npos) << status.message();
    EXPECT_NE(status.message().find(c.stored), std::string::npos) << status.message();
    if (c.says) {
      EXPECT_NE(status.message().find(c.says), std::string::npos) << status.message();
    }
    // The table reads, the other tags work, the broken one answers its error.
    ASSERT_NE(table, nullptr) << c.stored;
    std::string record;
    EXPECT_TRUE(table->table().ReadRecord(1, record).ok());
    ASSERT_NE(table->index(), nullptr);
    EXPECT_EQ(Walk(table->index()->tag(1)), ExpectedTipo()) << c.stored;
    EXPECT_FALSE(table->index()->tag(2).GoTop().ok()) << c.stored;
  }
}

TEST_F(ExpressionKeyTest, ExpressionsThatCannotMakeKeysAreRefused) {
  auto table = Open();
  struct Case {
    const char* key;
    const char* condition;
    const char* says;
  } cases[] = {
      {"Fecha+", "", "Syntax"},
      {"Caja+Monto", "", "Caja+Monto"},          // text plus number
      {"Trim(Caja)", "", "0 bytes"},             // nothing for a blank record
      {"Replicate(Caja, 130)", "", "260 bytes"},  // longer than a key may be
      {"Caja", "Monto", "not Logical"},
  };
  for (const Case& c : cases) {
    Status status = table->AddTag({"BAD", c.key, c.condition});
    ASSERT_FALSE(status.ok()) << c.key;
    EXPECT_NE(status.message().find("tag BAD"), std::string::npos) << status.message();
    EXPECT_NE(status.message().find(c.says), std::string::npos) << status.message();
  }
  EXPECT_EQ(table->index()->tag_count(), 0u);
}

TEST_F(ExpressionKeyTest, StoredTagKeepsItsKeyLengthWhateverTheExpressionGives) {
  // Tags as another engine may write them: the key length in the file is not what the expression
  // gives for a blank record. Each record's text is padded with blanks or cut to the stored length.
  struct Case {
    const char* name;
    const char* expression;
    size_t stored_length;
    size_t text_length;  // of Concepto kept in the key
  } cases[] = {
      {"RECORTADO", "Trim(Concepto)", 6, 6},  // nothing at all for a blank record
      {"CORTO", "Concepto+Caja", 4, 4},
      {"LARGO", "Concepto", 9, 6},
  };
  {
    auto table = Open();
    AddProductTags(*table);
    for (const Case& c : cases) {
      std::unique_ptr<KeySource> source;
      Status status = NewExpressionKeySource(c.expression, "", table->table().fields(), &table->table(), "MOVS",
                                             source, c.stored_length);
      ASSERT_TRUE(status.ok()) << c.expression << ": " << status.ToString();
      ASSERT_TRUE(table->index()->AddTag({c.name, c.expression, ""}, std::move(source), table->records()).ok());
    }
  }
  // Opened again, the tags bind at their stored lengths and follow a rewritten record.
  auto table = Open();
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(table->index_status().ok()) << table->index_status().ToString();
  movements_[6].concepto = "Zz";
  ASSERT_TRUE(table->table().WriteRecord(7, RecordBytes(movements_[6])).ok());
  for (const Case& c : cases) {
    CdxTag& tag = *table->index()->FindTag(c.name);
    ASSERT_TRUE(tag.bind_status().ok()) << c.name << ": " << tag.bind_status().ToString();
    EXPECT_EQ(tag.key_length(), c.stored_length);
    std::vector<Entry> expected;
    for (uint32_t i = 0; i < movements_.size(); ++i) {
      std::string key = movements_[i].concepto;
      key.resize(c.text_length, ' ');
      key.resize(c.stored_length, ' ');
      expected.emplace_back(key, i + 1);
    }
    EXPECT_EQ(Walk(tag), Sorted(expected)) << c.name;
  }
}

TEST_F(ExpressionKeyTest, RecNoWorksInKeysAndConditions) {
  auto table = Open();
  AddProductTags(*table);
  // Records 11 onwards, last first.
  ASSERT_TRUE(table->AddTag({"ULTIMOS", "Str(100000 - RecNo(), 6)", "RecNo() > 10"}).ok());
  uint32_t appended = 0;
  ASSERT_TRUE(table->table().AppendRecord(RecordBytes(movements_[0]), appended).ok());
  CdxTag& tag = *table->index()->FindTag("ULTIMOS");
  const std::vector<Entry> entries = Walk(tag);
  ASSERT_EQ(entries.size(), appended - 10);
  for (size_t i = 0; i < entries.size(); ++i) {
    const uint32_t record = appended - uint32_t(i);
    char key[8];
    std::snprintf(key, sizeof key, "%6u", 100000 - record);
    ASSERT_EQ(entries[i], Entry(key, record)) << i;
  }
  auto cursor = NewTagCursor(tag, table->records());
  cursor->GoTo(15);
  ASSERT_TRUE(cursor->Valid()) << cursor->status().ToString();
  EXPECT_EQ(cursor->record_number(), 15u);
  cursor->GoTo(5);
  EXPECT_FALSE(cursor->Valid());
  EXPECT_TRUE(cursor->status().ok()) << cursor->status().ToString();
}

}  // namespace
}  // namespace dbf
