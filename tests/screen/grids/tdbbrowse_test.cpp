/*
 * Tests TDBBrowse over a DBF dataset. SetUp writes 30 records into movs.dbf with the tags CAJA,
 * CAJANOM, NOMBRE and IMPORTE and releases the writer. It then opens the table as Movs through
 * TCdxDataSource and TDBFDataSet at the top of order 0, and counts beeps through a hook. MakeGrid
 * puts the grid above a status bar whose first panel receives search text, and paints once before
 * the test. Tests read the dataset's order, scope, filter and record alongside the grid's nLen,
 * nKeyNo and cell text.
 */
#include "screen/grids/tdbbrowse.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/dbf/field_codec.h"
#include "platform/dbf/indexed_table.h"
#include "platform/dbf/table.h"
#include "platform/kit/app/beep.h"
#include "platform/kit/forms/x_form.h"
#include "platform/kit/grid/browse_model.h"
#include "platform/kit/grid/x_header.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "screen/forms/tstatusbar.h"
#include "screen/grids/tbrwcolumn.h"
#include "support/movement_tables.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace {

using xbase::Value;

// A multiple of three, so each CAJA value holds 10 records.
constexpr int kBrowsedRecords = 30;

// Record i (1-based): CAJA 0001-0003 by i mod 3, NOMBRE a name out of record order (record 5 is
// RUIZ), IMPORTE i.
std::string BrowsedNameOf(int record) {
  // Every other name has X as its second letter, so RUIZ is the only name starting RU, and typing
  // ru finds record 5.
  if (record == 5) return "RUIZ";
  // Record 1 gives 'A' + 7, so HX101; record 4 gives 28 mod 26 = 2, so CX104.
  return std::string(1, char('A' + (record * 7) % 26)) + "X" + std::to_string(100 + record);
}

class TDBBrowseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = folder_.File("movs.dbf");
    const std::vector<dbf::FieldSpec> fields = {{"CAJA", dbf::FieldType::kCharacter, 4, 0},
                                                {"NOMBRE", dbf::FieldType::kCharacter, 10, 0},
                                                {"IMPORTE", dbf::FieldType::kNumeric, 10, 2}};
    std::unique_ptr<dbf::IndexedTable> table;
    ASSERT_NO_FATAL_FAILURE(testing_support::CreateIndexedTable(path, fields, table));
    dbf::Table& dbf = table->table();
    for (int i = 1; i <= kBrowsedRecords; ++i) {
      std::string record = dbf::BlankRecord(dbf.header());
      // CAJA is i mod 3 + 1 with leading zeros, so record 1 gets 0002 and record 3 gets 0001.
      dbf::PutFieldBytes(dbf.fields()[0], record, "000" + std::to_string(i % 3 + 1));
      dbf::PutFieldBytes(dbf.fields()[1], record, BrowsedNameOf(i));
      // IMPORTE is i, so the lowest is 1, shown as 1.00 with two decimals.
      ASSERT_TRUE(dbf::WriteNumber(dbf.fields()[2], record, i).ok());
      uint32_t number = 0;
      ASSERT_TRUE(dbf.AppendRecord(record, number).ok());
    }
    ASSERT_TRUE(table->AddTag({"CAJA", "Caja", "", false, false}).ok());
    // CAJANOM keys on caja, then the upper-cased name, so within one caja its rows run by name.
    ASSERT_TRUE(table->AddTag({"CAJANOM", "Caja+Upper(Nombre)", "", false, false}).ok());
    ASSERT_TRUE(table->AddTag({"NOMBRE", "Upper(Nombre)", "", false, false}).ok());
    ASSERT_TRUE(table->AddTag({"IMPORTE", "Importe", "", false, false}).ok());
    // The indexed table is released before the data source opens the same files.
    table.reset();
    source_ = std::make_shared<TCdxDataSource>(folder_.path().string());
    dataset_ = std::make_shared<TDBFDataSet>(source_, "Movs");
    ASSERT_TRUE(dataset_->Open().ok());
    // Each test starts on order 0 at the first record.
    dataset_->OrdSetFocus(Value::Integer(0), {}, false);
    dataset_->engine().GoTop();
    // The hook captures this, so TearDown removes it before the fixture goes away.
    kit::SetBeepHook([this](int, int) { ++beeps_; });
  }
  void TearDown() override {
    kit::SetBeepHook({});
    if (form_) form_->Close(true);
  }

  std::shared_ptr<TDBBrowse> MakeGrid() {
    form_ = std::make_shared<kit::XForm>();
    form_->New();
    form_->SetClientSize(420, 300);
    bar_ = kit::CreateControl<TStatusBar>(*form_);
    (void)bar_->AddPanel(200);
    auto grid = kit::CreateControl<TDBBrowse>(*form_);
    grid->SetBounds(0, 0, 420, 260);
    grid->SetDataSet(dataset_);
    grid->oStatusPanel = {bar_, 0};
    form_->Show();
    QApplication::processEvents();
    grid->Refresh(false);
    (void)grid->view()->grab();
    return grid;
  }
  TDBBrwColumn& Column(TDBBrowse& grid, int index) {
    return dynamic_cast<TDBBrwColumn&>(*grid.aCols()[size_t(index) - 1]);
  }
  // NOMBRE is fixed width (10 characters), so its padding blanks are dropped.
  std::string Name() {
    std::string text = dataset_->Get("NOMBRE").text();
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  QString PanelText() const { return bar_->panels()[0].text; }

  testing_support::QtApplication app_;
  testing_support::TempFolder folder_;
  std::shared_ptr<TCdxDataSource> source_;
  std::shared_ptr<TDBFDataSet> dataset_;
  std::shared_ptr<kit::XForm> form_;
  std::shared_ptr<TStatusBar> bar_;
  int beeps_ = 0;
};

TEST_F(TDBBrowseTest, HeaderClicksCycleTheTagListFromTheSecondTag) {
  auto grid = MakeGrid();
  (void)grid->SetAutoOrder(true);
  // Column 2 lists three tags. The first click picks the second, NOMBRE, and each later click the
  // next one, wrapping: NOMBRE, IMPORTE, CAJA, NOMBRE. Every click sorts ascending and returns to
  // key 1.
  Column(*grid, 2).cTagName = {"CAJA", "NOMBRE", "IMPORTE"};
  Column(*grid, 3).cTagName = {"IMPORTE"};
  const char* expected[] = {"NOMBRE", "IMPORTE", "CAJA", "NOMBRE"};
  for (const char* tag : expected) {
    SCOPED_TRACE(tag);
    grid->HeaderClicked(2);
    EXPECT_EQ(dataset_->OrdName(), tag);
    EXPECT_EQ(grid->aCols()[1]->nSort, 1);
    EXPECT_EQ(grid->nKeyNo, 1u);
  }
  // After the four clicks nCurrTag is 2, with NOMBRE the chosen tag.
  EXPECT_EQ(grid->nCurrTag, 2);
  // A single name is always that tag; the marks move to the clicked column.
  grid->HeaderClicked(3);
  // A column with one tag keeps IMPORTE on each click. Its nSort becomes 1, and column 2's is
  // cleared.
  grid->HeaderClicked(3);
  EXPECT_EQ(dataset_->OrdName(), "IMPORTE");
  EXPECT_EQ(grid->aCols()[1]->nSort, 0);
  EXPECT_EQ(grid->aCols()[2]->nSort, 1);
  // The first row in IMPORTE order is record 1.
  EXPECT_EQ(grid->CellText(0, 3).trimmed(), QStringLiteral("1.00"));
  // An answer .F. of OnHeaderClick, or lAutoOrder off, changes no order.
  grid->aCols()[1]->SetEvent("OnHeaderClick", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock(
                                                  [](auto) { return Value::Logical(false); }))));
  // The handler answers .F., so the click leaves IMPORTE in place.
  grid->HeaderClicked(2);
  EXPECT_EQ(dataset_->OrdName(), "IMPORTE");
  (void)grid->SetAutoOrder(false);
  // With auto order off, the click changes neither the order nor nCurrTag.
  grid->HeaderClicked(3);
  EXPECT_EQ(grid->nCurrTag, 2);
}

TEST_F(TDBBrowseTest, ChangingTheTagKeepsTheScopeAndTheFilterBar) {
  auto grid = MakeGrid();
  (void)grid->SetAutoOrder(true);
  grid->SetFilterBar(true);
  Column(*grid, 1).cTagName = {"CAJA", "CAJANOM"};
  dataset_->OrdSetFocus(Value::Text("CAJA"));
  // Scope 0002 under CAJA keeps the records with i mod 3 == 1, ten of them.
  dataset_->SetScope(Value::Text("0002"));
  grid->Refresh(true);
  ASSERT_EQ(grid->nLen, uint64_t(kBrowsedRecords / 3));
  QLineEdit* amount = grid->header()->FilterCell(3);
  amount->setText(QStringLiteral(">15"));
  // editingFinished applies the typed condition, as leaving the cell would.
  emit amount->editingFinished();
  const uint64_t filtered = grid->nLen;  // caja 0002 (i mod 3 == 1) above 15: 16, 19, ..., 28
  ASSERT_EQ(filtered, 5u);

  // Clicking column 1 moves from CAJA to CAJANOM. The five rows stay, cOrgFilter stays empty, and
  // GetScope answers a two-item array.
  grid->HeaderClicked(1);
  EXPECT_EQ(dataset_->OrdName(), "CAJANOM");
  EXPECT_EQ(grid->nLen, filtered);
  EXPECT_EQ(grid->cOrgFilter(), "");
  EXPECT_EQ(dataset_->GetScope().array().size(), 2u);
  // Names in order within the scope and the filter.
  std::vector<std::string> names;
  for (uint64_t row = 0; row < filtered; ++row) names.push_back(grid->CellText(row, 2).trimmed().toStdString());
  // The names come out sorted because CAJANOM orders by name inside the single scoped caja.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

  // The bar's condition stays the bar's: emptied, only the scope remains.
  amount->setText(QString());
  emit amount->editingFinished();
  // Clearing the cell brings back the ten scoped rows and leaves the engine with no filter text.
  EXPECT_EQ(grid->nLen, uint64_t(kBrowsedRecords / 3));
  EXPECT_EQ(dataset_->engine().FilterText(), "");
}

TEST_F(TDBBrowseTest, AScopeTheNewTagCannotTakeIsDropped) {
  auto grid = MakeGrid();
  (void)grid->SetAutoOrder(true);
  Column(*grid, 3).cTagName = {"IMPORTE"};
  dataset_->OrdSetFocus(Value::Text("CAJA"));
  dataset_->SetScope(Value::Text("0003"));
  grid->Refresh(true);
  ASSERT_EQ(grid->nLen, uint64_t(kBrowsedRecords / 3));
  grid->HeaderClicked(3);  // numeric keys: a text scope does not fit
  EXPECT_EQ(dataset_->OrdName(), "IMPORTE");
  // The text scope is dropped, so all 30 records show and the first has IMPORTE 1.00.
  EXPECT_EQ(grid->nLen, uint64_t(kBrowsedRecords));
  EXPECT_EQ(grid->CellText(0, 3).trimmed(), QStringLiteral("1.00"));
}

TEST_F(TDBBrowseTest, TheSearchShowsInThePanelUntilTheNextMove) {
  auto grid = MakeGrid();
  (void)grid->SetAutoSeek(true);
  dataset_->OrdSetFocus(Value::Text("NOMBRE"));
  grid->Refresh(true);
  // Under the NOMBRE tag, typing lower-case ru lands on RUIZ, and both the panel text and its
  // label show the search.
  QTest::keyClicks(grid->view(), QStringLiteral("ru"));
  EXPECT_EQ(Name(), "RUIZ");
  EXPECT_EQ(PanelText(), QStringLiteral("Busca: ru"));
  EXPECT_EQ(bar_->panels()[0].label->text(), QStringLiteral("Busca: ru"));
  // nKeyNo follows the engine's key position after the seek.
  EXPECT_EQ(grid->nKeyNo, dataset_->engine().KeyNo());
  // A move clears both the panel and cSeek.
  QTest::keyClick(grid->view(), Qt::Key_Down);
  EXPECT_TRUE(PanelText().isEmpty());
  EXPECT_TRUE(grid->cSeek.isEmpty());

  // A miss beeps and leaves the record where the handler left it.
  std::vector<std::string> asked;
  // OnSeek gets the search text as its second argument. This handler moves to the last record and
  // answers .F., a miss.
  grid->SetEvent("OnSeek", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([&](auto args) {
                   asked.push_back(args[1].text());
                   dataset_->engine().GoBottom();
                   return Value::Logical(false);
                 }))));
  QTest::keyClick(grid->view(), Qt::Key_Z);
  EXPECT_EQ(asked, std::vector<std::string>{"z"});
  EXPECT_EQ(beeps_, 1);
  // The miss beeps once, the record stays at the bottom (key 30), and the panel is cleared.
  EXPECT_EQ(dataset_->engine().KeyNo(), uint64_t(kBrowsedRecords));
  EXPECT_EQ(grid->nKeyNo, uint64_t(kBrowsedRecords));
  EXPECT_TRUE(PanelText().isEmpty());
}

TEST_F(TDBBrowseTest, AFilterBarThatChangesNoRowsDoesNotRepaint) {
  auto grid = MakeGrid();
  grid->SetFilterBar(true);
  // The spy counts modelReset, the repaint each step expects or not.
  QSignalSpy resets(grid->model(), &QAbstractItemModel::modelReset);
  struct Step {
    const char* typed;
    uint64_t rows;
    bool repaints;
  };
  // A step repaints only when the rows shown change. Empty before and after means no reset; RUIZ
  // cuts 30 rows to 1 and resets.
  const Step steps[] = {
      {"", uint64_t(kBrowsedRecords), false},  // no filter before, none after
      {"RUIZ", 1, true},
      {"", uint64_t(kBrowsedRecords), true},  // the filter goes: the rows change
      {"", uint64_t(kBrowsedRecords), false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.typed);
    resets.clear();
    grid->aCols()[1]->cFilter = QString::fromUtf8(step.typed);
    grid->SetFilter(2);
    EXPECT_EQ(grid->nLen, step.rows);
    EXPECT_EQ(!resets.isEmpty(), step.repaints);
  }
}

TEST_F(TDBBrowseTest, F5RecountsAndKeepsTheCurrentRow) {
  auto grid = MakeGrid();
  // Two Downs put the grid on key 3.
  QTest::keyClick(grid->view(), Qt::Key_Down);
  QTest::keyClick(grid->view(), Qt::Key_Down);
  ASSERT_EQ(grid->nKeyNo, 3u);
  // Another station appends a record.
  auto other = std::make_shared<TDBFDataSet>(source_, "Movs");
  ASSERT_TRUE(other->Open().ok());
  ASSERT_TRUE(other->engine().AddNew());
  other->engine().FieldPut("NOMBRE", Value::Text("NUEVO"));
  ASSERT_TRUE(other->engine().Update());
  // F5 recounts to 31 rows while nKeyNo and nRowSel both stay 3.
  QTest::keyClick(grid->view(), Qt::Key_F5);
  EXPECT_EQ(grid->nLen, uint64_t(kBrowsedRecords + 1));
  EXPECT_EQ(grid->nKeyNo, 3u);
  EXPECT_EQ(grid->nRowSel, 3);
}

TEST_F(TDBBrowseTest, SetFieldObjectBindsByNameAndAdjusts) {
  auto grid = MakeGrid();
  auto column = std::make_shared<TDBBrwColumn>();
  grid->AddCol(column);
  struct Case {
    const char* name;
    bool bound;
    QString header;
    int alignment;
  };
  // PRECIO binds nothing, but cField keeps the name. importe binds, takes its name as cHeader and
  // alignment 2 as a numeric field. NOMBRE rebinds, keeps that header and gets alignment 0.
  const Case cases[] = {
      {"PRECIO", false, QString(), 0},            // no such field: kept to bind later
      {"importe", true, QStringLiteral("importe"), 2},  // numbers to the right
      {"NOMBRE", true, QStringLiteral("importe"), 0},   // a header stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(column->SetFieldObject(Value::Text(c.name), {}, true), c.bound);
    EXPECT_EQ(column->cField, c.name);
    EXPECT_EQ(column->cHeader, c.header);
    EXPECT_EQ(column->nAlignment, c.alignment);
  }
  // The added column is column 4 and shows record 1's name.
  EXPECT_EQ(grid->CellText(0, 4).trimmed(), QString::fromStdString(BrowsedNameOf(1)));
}

TEST_F(TDBBrowseTest, Screenshot) {
  auto grid = MakeGrid();
  (void)grid->SetAutoSeek(true);
  (void)grid->SetAutoOrder(true);
  Column(*grid, 2).cTagName = {"CAJA", "NOMBRE"};
  // The click picks NOMBRE, the second tag in the column's list, so ru seeks by name.
  grid->HeaderClicked(2);
  QTest::keyClicks(grid->view(), QStringLiteral("ru"));
  ASSERT_EQ(PanelText(), QStringLiteral("Busca: ru"));
  // Grabs the whole form, status bar included, and saves it as tdbbrowse.png in the temp folder.
  const QImage shot = form_->widget()->grab().toImage();
  EXPECT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(QString::fromStdString((std::filesystem::temp_directory_path() / "tdbbrowse.png").string())));
}

}  // namespace
