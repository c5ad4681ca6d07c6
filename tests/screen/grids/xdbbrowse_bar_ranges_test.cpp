// The filter bar on a grid ordered by a date or a number column: a comparison typed on the
// ordered column narrows the order's scope, and the grid shows exactly the filter's records.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/dbf/cdx_tag.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/indexed_table.h"
#include "platform/dbf/table.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/kit/forms/x_form.h"
#include "platform/kit/grid/x_header.h"
#include "screen/data/bar_scope.h"
#include "screen/data/dataset_filters.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "screen/grids/xdbbrowse.h"
#include "support/movement_tables.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace {

using xbase::Value;

// Record i: FECHA a day of November or December 2026 (empty every 19th), IMPORTE from -30 to 30
// by halves, NOMBRE "Ni" with i's last digit, every 11th deleted.
class BarRangesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = folder_.File("movs.dbf");
    const std::vector<dbf::FieldSpec> fields = {{"FECHA", dbf::FieldType::kDate, 8, 0},
                                                {"IMPORTE", dbf::FieldType::kNumeric, 10, 2},
                                                {"NOMBRE", dbf::FieldType::kCharacter, 10, 0}};
    std::unique_ptr<dbf::IndexedTable> table;
    ASSERT_NO_FATAL_FAILURE(testing_support::CreateIndexedTable(path, fields, table));
    dbf::Table& dbf = table->table();
    for (int i = 1; i <= 120; ++i) {
      std::string record = dbf::BlankRecord(dbf.header());
      if (i % 19 != 0) {
        ASSERT_TRUE(dbf::WriteDate(dbf.fields()[0], record, {2026, 11 + i % 2, 1 + (i * 7) % 30}).ok());
      }
      ASSERT_TRUE(dbf::WriteNumber(dbf.fields()[1], record, ((i * 13) % 121 - 60) / 2.0).ok());
      dbf::PutFieldBytes(dbf.fields()[2], record, "N" + std::to_string(i % 10));
      if (i % 11 == 0) record[0] = '*';
      uint32_t number = 0;
      ASSERT_TRUE(dbf.AppendRecord(record, number).ok());
    }
    // The keys the grid sorts these columns by.
    ASSERT_TRUE(table->AddTag({"FECHA", SeekKeyExpression("FECHA", 'D', 8, 0), "", false, false}).ok());
    ASSERT_TRUE(table->AddTag({"IMPORTE", SeekKeyExpression("IMPORTE", 'N', 10, 2), "", false, false}).ok());
    ASSERT_TRUE(table->AddTag({"IMPBARE", "Importe", "", false, false}).ok());
    table.reset();
    source_ = std::make_shared<TCdxDataSource>(folder_.path().string());
    dataset_ = std::make_shared<TDBFDataSet>(source_, "Movs");
    ASSERT_TRUE(dataset_->Open().ok());
  }
  void TearDown() override {
    if (form_) form_->Close(true);
  }

  std::shared_ptr<XDBBrowse> MakeGrid() {
    form_ = std::make_shared<kit::XForm>();
    form_->New();
    form_->SetClientSize(520, 260);
    auto grid = kit::CreateControl<XDBBrowse>(*form_);
    grid->SetBounds(0, 0, 520, 260);
    grid->SetDataSet(dataset_);
    form_->Show();
    QApplication::processEvents();
    grid->Refresh(false);
    grid->SetFilterBar(true);
    return grid;
  }

  struct Shown {
    std::vector<uint32_t> rows;
    uint64_t count = 0, last_place = 0;
    bool operator==(const Shown&) const = default;
  };
  static Shown ShownBy(kit::XDbfDataSet& engine) {
    Shown shown;
    shown.count = engine.KeyCount();
    for (engine.GoTop(); !engine.Eof(); engine.Skip()) shown.rows.push_back(engine.RecNo());
    engine.GoBottom();
    shown.last_place = engine.KeyNo();
    engine.GoTop();
    return shown;
  }

  testing_support::QtApplication app_;
  testing_support::TempFolder folder_;
  std::shared_ptr<TCdxDataSource> source_;
  std::shared_ptr<TDBFDataSet> dataset_;
  std::shared_ptr<kit::XForm> form_;
};

TEST_F(BarRangesTest, ComparisonsOnTheOrderedColumnShowTheFiltersRecordsThroughTheScope) {
  kit::XDbfDataSet& engine = dataset_->engine();
  auto grid = MakeGrid();
  // As the user does: the cell's text selected and typed over (or erased), then Enter.
  auto type = [&](int column, const char* text) {
    QLineEdit* cell = grid->header()->FilterCell(column);
    cell->setFocus();
    QTest::keyClick(cell, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(cell, Qt::Key_Backspace);
    QTest::keyClicks(cell, QString::fromUtf8(text));
    QTest::keyClick(cell, Qt::Key_Return);
  };
  struct Case {
    const char* order;
    int column;  // 1 FECHA, 2 IMPORTE, 3 NOMBRE
    const char* typed;
    bool scoped;
  };
  const Case cases[] = {
      {"FECHA", 1, ">=01/12/2026", true},
      {"FECHA", 1, "<15/11/2026", true},  // empty dates too
      {"FECHA", 1, "20/12/2026", true},
      {"FECHA", 2, ">=10", false},        // another column: a filter
      {"IMPORTE", 2, ">=10", true},
      {"IMPORTE", 2, "<=5.5", true},      // the negatives too
      {"IMPORTE", 2, "<-20", true},
      {"IMPORTE", 2, "-12.5", true},
      {"IMPORTE", 2, ">=-5", false},      // keys apart under StrZero: a filter
      {"IMPORTE", 2, "<>0", false},
      {"IMPBARE", 2, ">=-5", true},       // a numeric key orders negatives as numbers
      {"IMPBARE", 2, "<0", true},
  };
  for (const bool hide_deleted : {false, true}) {
    engine.SetHideDeleted(hide_deleted);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.order) + " " + c.typed + (hide_deleted ? " hiding deleted" : ""));
      dataset_->OrdSetFocus(Value::Text(c.order));
      type(3, "n");  // a contains test on another column stays a filter on top
      type(c.column, c.typed);
      EXPECT_EQ(engine.filter_scoped(), c.scoped);
      std::unique_ptr<kit::XDbfDataSet> plain;
      ASSERT_TRUE(engine.OpenAgain(plain).ok());
      (void)plain->OrdSetFocus(engine.OrdName());
      plain->SetHideDeleted(hide_deleted);
      ASSERT_TRUE(plain->SetFilter(engine.FilterText()));
      const Shown shown = ShownBy(engine);
      EXPECT_GT(shown.count, 0u);
      EXPECT_EQ(shown, ShownBy(*plain));
      grid->Refresh(true);
      EXPECT_EQ(grid->nLen, shown.count);
      // Emptied: no scope on the tag, no filter.
      type(c.column, "");
      type(3, "");
      EXPECT_FALSE(engine.filter_scoped());
      const dbf::CdxTag* tag = engine.indexed_table().index()->FindTag(c.order);
      EXPECT_FALSE(tag->scope_top() || tag->scope_bottom());
      EXPECT_EQ(engine.FilterText(), "");
    }
  }
}

}  // namespace
