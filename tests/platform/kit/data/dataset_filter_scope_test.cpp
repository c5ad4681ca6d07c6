// A condition of the filter standing as a scope of the order on number and date keys: the same
// records, counts and places as the filter alone, open ends included, and the tag's own scope
// back when the filter goes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dbf/cdx_tag.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/indexed_table.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/xbase/dates.h"
#include "support/movement_tables.h"
#include "support/temp_folder.h"

namespace kit {
namespace {

using xbase::Value;

// Record i: IMPORTE from -50 to 50 by quarters (blank every 17th), FECHA in November and
// December 2026 (empty every 23rd), every 13th deleted.
class DataSetFilterScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<dbf::FieldSpec> fields = {{"FECHA", dbf::FieldType::kDate, 8, 0},
                                                {"IMPORTE", dbf::FieldType::kNumeric, 10, 2},
                                                {"NOMBRE", dbf::FieldType::kCharacter, 10, 0}};
    std::unique_ptr<dbf::IndexedTable> table;
    ASSERT_NO_FATAL_FAILURE(testing_support::CreateIndexedTable(path_, fields, table));
    dbf::Table& dbf = table->table();
    for (int i = 1; i <= 400; ++i) {
      std::string record = dbf::BlankRecord(dbf.header());
      if (i % 23 != 0) {
        ASSERT_TRUE(dbf::WriteDate(dbf.fields()[0], record, {2026, 11 + i % 2, 1 + i % 30}).ok());
      }
      if (i % 17 != 0) {
        ASSERT_TRUE(dbf::WriteNumber(dbf.fields()[1], record, ((i * 37) % 401 - 200) / 4.0).ok());
      }
      dbf::PutFieldBytes(dbf.fields()[2], record, "N" + std::to_string(i % 10));
      if (i % 13 == 0) record[0] = '*';
      uint32_t number = 0;
      ASSERT_TRUE(dbf.AppendRecord(record, number).ok());
    }
    ASSERT_TRUE(table->AddTag({"ZIMP", "StrZero(Importe,10,2)", "", false, false}).ok());
    ASSERT_TRUE(table->AddTag({"IMP", "Importe", "", false, false}).ok());
    ASSERT_TRUE(table->AddTag({"DFEC", "DtoS(Fecha)", "", false, false}).ok());
    ASSERT_TRUE(table->AddTag({"FEC", "Fecha", "", false, false}).ok());
  }

  std::unique_ptr<XDbfDataSet> Open() {
    std::unique_ptr<XDbfDataSet> dataset;
    EXPECT_TRUE(XDbfDataSet::Open(os::Env::Default(), path_, {}, dataset).ok());
    return dataset;
  }

  struct Seen {
    std::vector<uint32_t> rows;
    uint64_t count = 0, last_place = 0;
    bool operator==(const Seen&) const = default;
  };
  static Seen SeenIn(XDbfDataSet& dataset) {
    Seen seen;
    seen.count = dataset.KeyCount();
    for (dataset.GoTop(); !dataset.Eof(); dataset.Skip()) seen.rows.push_back(dataset.RecNo());
    dataset.GoBottom();
    seen.last_place = dataset.KeyNo();
    return seen;
  }

  testing_support::TempFolder folder_;
  std::string path_ = folder_.File("movs.dbf");
};

Value Day(int year, int month, int day) { return Value::FromDate(xbase::MakeDate(year, month, day)); }

TEST_F(DataSetFilterScopeTest, NumberAndDateRangesNarrowTheOrderToTheFiltersRecords) {
  struct Case {
    const char* tag;
    const char* condition;  // the one the scope stands for
    Value top, bottom;
    bool scoped;
  };
  const Case cases[] = {
      {"ZIMP", "Importe >= 10", Value::Text("0000010.00"), Value(), true},
      {"ZIMP", "Importe <= 10", Value(), Value::Text("0000010.00"), true},  // negatives before
      {"ZIMP", "Importe <= -10.25", Value::Text("-000010.25"), Value::Text("-"), true},
      {"ZIMP", "Importe = -12.5", Value::Text("-000012.50"), Value::Text("-000012.50"), true},
      {"ZIMP", "Importe = 0", Value::Text("0000000.00"), Value::Text("0000000.00"), true},  // blanks
      {"ZIMP", "Importe >= 10", Value::Number(10), Value(), false},  // not the key's type: a filter
      {"IMP", "Importe > 10", Value::Number(std::nextafter(10.0, 11.0)), Value(), true},
      {"IMP", "Importe < 0", Value(), Value::Number(std::nextafter(0.0, -1.0)), true},
      {"DFEC", "Fecha >= StoD('20261201')", Value::Text("20261201"), Value(), true},
      {"DFEC", "Fecha <= StoD('20261115')", Value(), Value::Text("20261115"), true},  // empty dates
      {"FEC", "Fecha = StoD('20261115')", Day(2026, 11, 15), Day(2026, 11, 15), true},
      {"FEC", "Fecha < StoD('20261120')", Value(), Day(2026, 11, 19), true},
      {"FEC", "Fecha < StoD('20261120')", Value(), Value(), false},  // no end at all
  };
  auto dataset = Open();
  std::unique_ptr<XDbfDataSet> plain;
  ASSERT_TRUE(dataset->OpenAgain(plain).ok());
  for (const bool hide_deleted : {false, true}) {
    dataset->SetHideDeleted(hide_deleted);
    plain->SetHideDeleted(hide_deleted);
    for (const Case& c : cases) {
      for (const std::string rest : {"", "!('3' $ Nombre)"}) {
        SCOPED_TRACE(std::string(c.tag) + ": " + c.condition + " / " + rest);
        const std::string whole = rest.empty() ? c.condition : "(" + std::string(c.condition) + ") .AND. " + rest;
        dataset->OrdSetFocus(std::string_view(c.tag));
        ASSERT_TRUE(dataset->SetFilterScope(whole, rest, c.top, c.bottom));
        EXPECT_EQ(dataset->filter_scoped(), c.scoped);
        EXPECT_EQ(dataset->FilterText(), whole);
        plain->OrdSetFocus(std::string_view(c.tag));
        ASSERT_TRUE(plain->SetFilter(whole));
        const Seen seen = SeenIn(*dataset);
        EXPECT_GT(seen.count, 0u);
        EXPECT_EQ(seen, SeenIn(*plain));
        // Dropped: the tag open again, the filter gone.
        ASSERT_TRUE(dataset->SetFilter(""));
        const dbf::CdxTag* tag = dataset->indexed_table().index()->FindTag(c.tag);
        EXPECT_FALSE(tag->scope_top() || tag->scope_bottom());
      }
    }
  }
  // A scope of the program's own on the order: the range stays a filter inside it, and the
  // program's scope is there again afterwards.
  dataset->SetHideDeleted(false);
  plain->SetHideDeleted(false);
  dataset->OrdSetFocus(std::string_view("DFEC"));
  dataset->SetScope(Value::Text("202611"));
  ASSERT_TRUE(dataset->SetFilterScope("Fecha >= StoD('20261120')", "", Value::Text("20261120"), Value()));
  EXPECT_FALSE(dataset->filter_scoped());
  plain->OrdSetFocus(std::string_view("DFEC"));
  plain->SetScope(Value::Text("202611"));
  ASSERT_TRUE(plain->SetFilter("Fecha >= StoD('20261120')"));
  EXPECT_EQ(SeenIn(*dataset), SeenIn(*plain));
  // An open end of the program's own scope: from the first key, or to the last.
  ASSERT_TRUE(dataset->SetFilter(""));
  ASSERT_TRUE(plain->SetFilter("Importe >= 40"));
  dataset->OrdSetFocus(std::string_view("ZIMP"));
  plain->OrdSetFocus(std::string_view("ZIMP"));
  dataset->SetScope(Value::Text("0000040.00"), Value());
  EXPECT_EQ(SeenIn(*dataset), SeenIn(*plain));
}

}  // namespace
}  // namespace kit
