/*
 * Tests for XDBBrowse, the grid over a dataset, using a 60-record DBF with NOMBRE and IMPORTE tags
 * and one in-memory dataset. SetUp builds and indexes the table with an exclusive handle, closes
 * it, and opens it again through TCdxDataSource and TDBFDataSet in natural order on record 1.
 * MakeGrid puts a grid on a new form, links the dataset and paints once so the model has read the
 * visible rows. The tests then drive the grid by keys, clicks, filter cells and calls, and check
 * the grid's counters (nLen, nKeyNo, nRowSel), the dataset's position and the beeps counted by the
 * hook.
 */
#include "screen/xdbbrowse.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/dbf/field_codec.h"
#include "platform/dbf/indexed_table.h"
#include "platform/dbf/table.h"
#include "platform/kit/beep.h"
#include "platform/kit/browse_model.h"
#include "platform/kit/x_form.h"
#include "platform/kit/x_header.h"
#include "platform/xbase/convert.h"
#include "screen/tbrwcolumn.h"
#include "screen/tdatasource.h"
#include "screen/tdbfdataset.h"
#include "screen/tmemdataset.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace {

using xbase::Value;

// Divisible by 3, so each CAJA value holds exactly 20 records, which is where kRecords / 3 in the
// filter tests comes from.
constexpr int kRecords = 60;

// Record i (1-based): NOMBRE a name that does not follow the record order, IMPORTE (i * 37) mod
// 101, CAJA 0001-0003. Record 5 is RUIZ, record 9 O'BRIEN, record 12 has IMPORTE 7.
std::string NameOf(int record) {
  // Fixed names give the filter and seek tests known targets; RUIZ is the only name starting with
  // RU because every generated name has X as its second letter.
  if (record == 5) return "RUIZ";
  if (record == 9) return "O'BRIEN";
  // The first letter jumps by 7 for each record, so names are out of record order: record 1 gives
  // 'H' (HX101), record 2 'O' (OX102), record 4 'C' (CX104).
  std::string name(1, char('A' + (record * 7) % 26));
  name += "X" + std::to_string(100 + record);
  return name;
}
// Record 12 would otherwise be 444 mod 101 = 40; the formula stays below 101, and record 21 gives
// 777 mod 101 = 70, the value the auto-seek test finds.
double AmountOf(int record) { return record == 12 ? 7 : double((record * 37) % 101); }

// Each test gets a new temporary folder, table and dataset; form_ keeps the form made by MakeGrid
// alive until TearDown.
class XDBBrowseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::Env* env = os::Env::Default();
    const std::string path = folder_.File("movs.dbf");
    const std::vector<dbf::FieldSpec> fields = {{"CAJA", dbf::FieldType::kCharacter, 4, 0},
                                                {"NOMBRE", dbf::FieldType::kCharacter, 10, 0},
                                                {"IMPORTE", dbf::FieldType::kNumeric, 10, 2}};
    ASSERT_TRUE(dbf::Table::Create(env, path, fields).ok());
    dbf::IndexedOpenOptions options;
    options.table.mode = dbf::OpenMode::kExclusive;
    std::unique_ptr<dbf::IndexedTable> table;
    ASSERT_TRUE(dbf::IndexedTable::Open(env, path, options, table).ok());
    dbf::Table& dbf = table->table();
    for (int i = 1; i <= kRecords; ++i) {
      std::string record = dbf::BlankRecord(dbf.header());
      // i % 3 + 1 gives record 1 CAJA 0002, record 2 0003 and record 3 0001.
      dbf::PutFieldBytes(dbf.fields()[0], record, "000" + std::to_string(i % 3 + 1));
      dbf::PutFieldBytes(dbf.fields()[1], record, NameOf(i));
      ASSERT_TRUE(dbf::WriteNumber(dbf.fields()[2], record, AmountOf(i)).ok());
      uint32_t number = 0;
      ASSERT_TRUE(dbf.AppendRecord(record, number).ok());
    }
    // Both tags are built over the 60 appended records; the IMPORTE key is zero-filled text, which
    // is why seeking a number tries leading zeros.
    ASSERT_TRUE(table->AddTag({"NOMBRE", "Upper(Nombre)", "", false, false}).ok());
    ASSERT_TRUE(table->AddTag({"IMPORTE", "StrZero(Importe,10,2)", "", false, false}).ok());
    // Closes the exclusive handle before the data source opens the same file.
    table.reset();
    source_ = std::make_shared<TCdxDataSource>(folder_.path().string());
    dataset_ = std::make_shared<TDBFDataSet>(source_, "Movs");
    ASSERT_TRUE(dataset_->Open().ok());
    dataset_->OrdSetFocus(Value::Integer(0), {}, false);  // natural order
    // Tests rely on record 1 being current before any grid exists.
    dataset_->engine().GoTop();
    // The hook counts beeps instead of sounding them; it captures this, so TearDown removes it.
    kit::SetBeepHook([this](int, int) { ++beeps_; });
  }
  void TearDown() override {
    kit::SetBeepHook({});
    // Only tests that called MakeGrid have a form, and the lifetime test resets form_ itself.
    if (form_) form_->Close(true);
  }

  std::shared_ptr<XDBBrowse> MakeGrid(std::shared_ptr<TDataSet> dataset, int rows = 10) {
    form_ = std::make_shared<kit::XForm>();
    form_->New();
    // Height is a 60-pixel allowance plus 20 per row: 10 rows give 260 pixels, 12 rows give 300.
    form_->SetClientSize(520, 60 + rows * 20);
    auto grid = kit::CreateControl<XDBBrowse>(*form_);
    grid->SetBounds(0, 0, 520, 60 + rows * 20);
    grid->SetDataSet(std::move(dataset));
    form_->Show();
    // Lets the shown window settle before the grid refreshes, so the grab that follows paints the
    // final layout.
    QApplication::processEvents();
    grid->Refresh(false);
    (void)grid->view()->grab();  // paints: the model reads the rows on screen
    return grid;
  }
  static void Press(XDBBrowse& grid, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(grid.view(), key, modifiers);
  }
  // Row is 0-based and column 1-based here (column 2 is NOMBRE), while the model's columns are
  // 0-based (headerData(1) is NOMBRE).
  static std::string Shown(XDBBrowse& grid, uint64_t row, int column) {
    return grid.CellText(row, column).trimmed().toStdString();
  }
  // Character fields come back padded to their width, so trailing spaces are trimmed before
  // comparing names.
  std::string Current(const char* field = "NOMBRE") {
    std::string text = dataset_->Get(field).text();
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  testing_support::QtApplication app_;
  testing_support::TempFolder folder_;
  std::shared_ptr<TCdxDataSource> source_;
  std::shared_ptr<TDBFDataSet> dataset_;
  std::shared_ptr<kit::XForm> form_;
  int beeps_ = 0;
};

TEST_F(XDBBrowseTest, ModelPassesTheTesterAndReadsOnlyTheScreenPlusMarginWithoutMovingTheDataSet) {
  // Counts OnAfterScroll calls to prove that painting never moves the dataset.
  int scrolls = 0;
  dataset_->engine().OnAfterScroll = [&](kit::XDataSet&) { ++scrolls; };
  auto grid = MakeGrid(dataset_);
  // After this refresh, rows_read() only grows with the paint below.
  grid->Refresh(false);  // drops the rows read while the window settled
  const uint64_t settled = grid->rows_read();
  (void)grid->view()->grab();
  const uint64_t first_screen = grid->rows_read() - settled;
  // Fatal mode makes any model inconsistency fail the test at once.
  QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_EQ(grid->nLen, uint64_t(kRecords));
  EXPECT_EQ(grid->model()->rowCount(), kRecords);
  EXPECT_EQ(grid->model()->columnCount(), 3);
  EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("NOMBRE"));
  // A paint may read the visible rows plus kReadMargin rows on each side, and no more.
  const uint64_t window = uint64_t(grid->RowCount() + 2 * kit::XBrowse::kReadMargin);
  EXPECT_GT(first_screen, 0u);
  EXPECT_LE(first_screen, window);
  EXPECT_EQ(Shown(*grid, 0, 2), NameOf(1));
  EXPECT_EQ(Shown(*grid, 4, 2), "RUIZ");
  // Reading rows left the dataset where it was and told nobody.
  EXPECT_EQ(dataset_->engine().RecNo(), 1u);
  // Zero scrolls means the reads moved no record pointer that a handler could see.
  EXPECT_EQ(scrolls, 0);

  // Ctrl+End: the last screen, read once more at most.
  const uint64_t before = grid->rows_read();
  // Ctrl+End moves to the last record and puts it on the bottom screen row.
  Press(*grid, Qt::Key_End, Qt::ControlModifier);
  (void)grid->view()->grab();
  EXPECT_EQ(grid->nKeyNo, uint64_t(kRecords));
  EXPECT_EQ(grid->nRowSel, grid->RowCount());
  EXPECT_EQ(dataset_->engine().RecNo(), uint32_t(kRecords));
  // Jumping to the end may read at most one more window, not all 60 rows.
  EXPECT_LE(grid->rows_read() - before, window);
  EXPECT_EQ(Shown(*grid, kRecords - 1, 2), NameOf(kRecords));
}

TEST_F(XDBBrowseTest, KeysMoveTheDataSetAndTheGridFollows) {
  auto grid = MakeGrid(dataset_);
  const int rows = grid->RowCount();
  // key_no is the 1-based key position and row_sel the 1-based screen row expected after each key,
  // applied in sequence.
  struct Step {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    uint64_t key_no;
    int row_sel;
  };
  // PageDown from key 2 on row 2 moves a full screen to key 2 + rows and keeps the cursor on row
  // 2; PageUp from key 2 stops at key 1.
  const Step steps[] = {
      {"down", Qt::Key_Down, {}, 2, 2},
      {"down", Qt::Key_Down, {}, 3, 3},
      {"up", Qt::Key_Up, {}, 2, 2},
      {"page down keeps the row", Qt::Key_PageDown, {}, uint64_t(2 + rows), 2},
      {"page up", Qt::Key_PageUp, {}, 2, 2},
      {"page up past the top", Qt::Key_PageUp, {}, 1, 1},
      {"end", Qt::Key_End, {}, uint64_t(kRecords), rows},
      {"up from the bottom", Qt::Key_Up, {}, uint64_t(kRecords - 1), rows - 1},
      {"home", Qt::Key_Home, {}, 1, 1},
      {"up at the top", Qt::Key_Up, {}, 1, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Each step starts where the previous one left off, so the order of the table matters.
    Press(*grid, step.key, step.modifiers);
    EXPECT_EQ(grid->nKeyNo, step.key_no);
    EXPECT_EQ(grid->nRowSel, step.row_sel);
    EXPECT_EQ(dataset_->engine().KeyNo(), step.key_no);
  }
  // Down on the last record from the keyboard asks OnPastEof; nothing is appended here.
  int past_eof = 0;
  // The handler returns true but appends nothing, so the record count shows that the grid itself
  // adds no record.
  grid->SetEvent("OnPastEof", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([&](auto) {
                   ++past_eof;
                   return Value::Logical(true);
                 }))));
  Press(*grid, Qt::Key_End);
  Press(*grid, Qt::Key_Down);
  // End then Down fires OnPastEof exactly once and the cursor stays on the last key.
  EXPECT_EQ(past_eof, 1);
  EXPECT_EQ(grid->nKeyNo, uint64_t(kRecords));
  EXPECT_EQ(dataset_->engine().RecCount(), uint32_t(kRecords));

  // Right and Left move the column; a click moves to the clicked record.
  Press(*grid, Qt::Key_Right);
  EXPECT_EQ(grid->nColSel, 2);
  Press(*grid, Qt::Key_Home);
  // ClickedCell takes a 0-based row: after Home shows keys 1 onward, row 3 is key 4 on screen row
  // 4, natural record 4.
  grid->ClickedCell(3, 1, {});
  EXPECT_EQ(grid->nKeyNo, 4u);
  EXPECT_EQ(grid->nRowSel, 4);
  EXPECT_EQ(dataset_->engine().RecNo(), 4u);
}

TEST_F(XDBBrowseTest, TheGridFollowsTheDataSetsOwnMovesByCode) {
  auto grid = MakeGrid(dataset_);
  std::vector<bool> changes;
  grid->SetEvent("OnChange", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([&](auto args) {
                   changes.push_back(args.size() > 1 && args[1].logical());
                   return Value();
                 }))));
  kit::XDbfDataSet& engine = dataset_->engine();
  struct Case {
    const char* name;
    std::function<void()> move;
    uint64_t key_no;
    bool change;
  };
  // Moves go straight to the engine, not through the grid; each expects a single OnChange whose
  // second argument is true, except Locate.
  const Case cases[] = {
      {"bottom (1)", [&] { engine.GoBottom(); }, uint64_t(kRecords), true},
      {"top (0)", [&] { engine.GoTop(); }, 1, true},
      {"record (2)", [&] { engine.GoTo(30); }, 30, true},
      {"key position (3)", [&] { engine.KeyGoto(12); }, 12, true},
      {"skip (4)", [&] { engine.Skip(5); }, 17, true},
      {"skip back (4)", [&] { engine.Skip(-3); }, 14, true},
      {"locate (6): a refresh", [&] { engine.Locate("Nombre = 'RUIZ'"); }, 5, false},
  };
  // Cases run in sequence: KeyGoto(12) then Skip(5) gives 17, and Skip(-3) then gives 14.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    changes.clear();
    c.move();
    EXPECT_EQ(grid->nKeyNo, c.key_no);
    // For Locate the grid only refreshes, so no OnChange is expected at all.
    EXPECT_EQ(changes, c.change ? std::vector<bool>{true} : std::vector<bool>{});
    EXPECT_GE(grid->nRowSel, 1);
    EXPECT_LE(grid->nRowSel, grid->RowCount());
  }
  // A seek on a tag, found, and the order changed under the grid: it recounts and follows.
  dataset_->OrdSetFocus(Value::Text("NOMBRE"));
  EXPECT_TRUE(dataset_->Seek(Value::Text("RUIZ")));
  EXPECT_EQ(grid->nKeyNo, engine.KeyNo());
  EXPECT_EQ(Shown(*grid, grid->nKeyNo - 1, 2), "RUIZ");
  // Changed elsewhere and saved: the current row reads again.
  ASSERT_TRUE(engine.FastEdit());
  engine.FieldPut("NOMBRE", Value::Text("RUIZA"));
  ASSERT_TRUE(engine.FastUpdate());
  EXPECT_EQ(Shown(*grid, grid->nKeyNo - 1, 2), "RUIZA");
}

TEST_F(XDBBrowseTest, FilterBarTakesTypedTextOnlyAsAValue) {
  auto grid = MakeGrid(dataset_);
  grid->SetFilterBar(true);
  ASSERT_NE(grid->header()->FilterCell(2), nullptr);
  std::vector<int> triggers;
  grid->SetEvent("OnFilterChange", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([&](auto args) {
                   // The second argument of OnFilterChange is the column number; every case below
                   // types in column 2.
                   triggers.push_back(args.size() > 1 ? int(args[1].number()) : 0);
                   return Value();
                 }))));
  struct Case {
    const char* typed;
    uint64_t rows;
  };
  // Matches are on the text: only RUIZ contains RUIZ, only O'BRIEN contains O'B, and only RUIZ
  // ends in Z, since generated names end in digits.
  const Case cases[] = {
      {"RUIZ", 1},
      {"o'b", 1},                    // a quote in the text is a character of the value
      {") .OR. .T. .OR. (", 0},      // stays a value: no record holds that text
      {"%Z", 1},                     // ends with Z
      {"", uint64_t(kRecords)},      // empty: the dataset's own filter again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    QLineEdit* cell = grid->header()->FilterCell(2);
    cell->setText(QString::fromUtf8(c.typed));
    emit cell->editingFinished();
    EXPECT_EQ(grid->nLen, c.rows);
    EXPECT_EQ(grid->model()->rowCount(), int(c.rows));
  }
  // One trigger per case, all for column 2, and no beep because every typed value was accepted.
  EXPECT_EQ(triggers, (std::vector<int>{2, 2, 2, 2, 2}));
  EXPECT_EQ(beeps_, 0);
  // The bar adds to the dataset's own filter and gives it back.
  dataset_->SetFilter("Caja = '0002'");
  EXPECT_EQ(grid->cOrgFilter(), "Caja = '0002'");
  EXPECT_EQ(grid->nLen, uint64_t(kRecords / 3));
  QLineEdit* amount = grid->header()->FilterCell(3);
  amount->setText(QStringLiteral(">=50"));
  emit amount->editingFinished();
  uint64_t expected = 0;
  // The expected count is worked out from the same formulas the table was filled with, so it needs
  // no literal.
  for (int i = 1; i <= kRecords; ++i) expected += (i % 3 + 1 == 2 && AmountOf(i) >= 50) ? 1 : 0;
  EXPECT_EQ(grid->nLen, expected);
  EXPECT_EQ(grid->cOrgFilter(), "Caja = '0002'");

  // A pattern that does not compile: a beep, the cell cleared, the dataset's own filter back.
  auto* name = dynamic_cast<TDBBrwColumn*>(grid->aCols()[1].get());
  // The unbalanced parenthesis makes the built expression fail to compile, which drives the
  // recovery path checked below.
  name->FilterEval = "Upper(Nombre) = '%' .And. (";
  QLineEdit* cell = grid->header()->FilterCell(2);
  cell->setText(QStringLiteral("X"));
  emit cell->editingFinished();
  EXPECT_EQ(beeps_, 1);
  EXPECT_TRUE(cell->text().isEmpty());
  EXPECT_TRUE(name->cFilter.isEmpty());
  EXPECT_EQ(dataset_->engine().FilterText(), "Caja = '0002'");
  // After the failure only the original CAJA 0002 filter remains, so 20 records again.
  EXPECT_EQ(grid->nLen, uint64_t(kRecords / 3));
}

TEST_F(XDBBrowseTest, FilterEditRefusesAColumnThatCannotBeFiltered) {
  auto grid = MakeGrid(dataset_);
  grid->SetFilterBar(true);
  auto extra = std::make_shared<TDBBrwColumn>();  // no field, no pattern
  extra->cHeader = QStringLiteral("Extra");
  grid->AddCol(extra);
  // Column 1 is CAJA, a field column, so its filter cell can be edited.
  EXPECT_TRUE(grid->FilterEdit(1));
  // The added column has neither field nor FilterEval, so the grid refuses it and beeps once.
  EXPECT_FALSE(grid->FilterEdit(4));
  EXPECT_EQ(beeps_, 1);
  // Column 0 is out of range and is refused without a second beep.
  EXPECT_FALSE(grid->FilterEdit(0));
}

TEST_F(XDBBrowseTest, HeaderClicksSortAscendingThenDescendingAndMarksOneColumn) {
  auto grid = MakeGrid(dataset_);
  (void)grid->SetAutoOrder(true);
  // Reads the first 8 shown names to check their order after each click.
  auto names = [&] {
    std::vector<std::string> shown;
    for (uint64_t row = 0; row < 8; ++row) shown.push_back(Shown(*grid, row, 2));
    return shown;
  };
  // Repeated clicks on one header alternate ascending (1) and descending (-1).
  const std::vector<int> expected_marks = {1, -1, 1};
  for (int mark : expected_marks) {
    grid->HeaderClicked(2);
    EXPECT_EQ(grid->aCols()[1]->nSort, mark);
    EXPECT_EQ(grid->header()->sortIndicatorSection(), 1);
    const std::vector<std::string> shown = names();
    if (mark > 0) {
      EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    } else {
      EXPECT_TRUE(std::is_sorted(shown.rbegin(), shown.rend()));
    }
  }
  // Clicking another header clears the first mark and sorts that column ascending.
  grid->HeaderClicked(3);
  EXPECT_EQ(grid->aCols()[1]->nSort, 0);
  EXPECT_EQ(grid->aCols()[2]->nSort, 1);
  // Amounts are compared as numbers, because their text is right-aligned and trimmed.
  EXPECT_LE(std::stod(Shown(*grid, 0, 3)), std::stod(Shown(*grid, 1, 3)));
  // Another order chosen by code clears the marks.
  dataset_->OrdSetFocus(Value::Text("NOMBRE"));
  // An order set by code is not a header sort, so the marks are cleared.
  EXPECT_EQ(grid->aCols()[2]->nSort, 0);
  // Without lAutoOrder a click does not sort.
  (void)grid->SetAutoOrder(false);
  // With lAutoOrder off the click leaves nSort at 0.
  grid->HeaderClicked(2);
  EXPECT_EQ(grid->aCols()[1]->nSort, 0);
}

TEST_F(XDBBrowseTest, TypingSeeksOnTheSortedColumnAndAMissBeeps) {
  auto grid = MakeGrid(dataset_);
  (void)grid->SetAutoOrder(true);
  (void)grid->SetAutoSeek(true);
  // The check that lFastEdit is off comes before any typing.
  EXPECT_FALSE(grid->lFastEdit());
  dataset_->OrdSetFocus(Value::Text("NOMBRE"));
  // Lower-case typing still lands on RUIZ under the tag keyed on Upper(Nombre).
  QTest::keyClicks(grid->view(), QStringLiteral("ru"));
  EXPECT_EQ(Current(), "RUIZ");
  EXPECT_EQ(grid->cSeek, QStringLiteral("ru"));
  EXPECT_EQ(grid->nKeyNo, dataset_->engine().KeyNo());
  const uint32_t found = dataset_->engine().RecNo();
  // The miss beeps and leaves both the record and the typed prefix as they were.
  QTest::keyClick(grid->view(), Qt::Key_Q);  // no RUQ: a miss
  EXPECT_EQ(beeps_, 1);
  EXPECT_EQ(dataset_->engine().RecNo(), found);
  EXPECT_EQ(grid->cSeek, QStringLiteral("ru"));
  // Typed text that looks like code is a value to seek.
  grid->Seek(QStringLiteral(") .OR. .T. .OR. ("));
  EXPECT_EQ(beeps_, 2);
  EXPECT_EQ(dataset_->engine().RecNo(), found);
  // Any move clears the search.
  Press(*grid, Qt::Key_Down);
  EXPECT_TRUE(grid->cSeek.isEmpty());

  // A numeric column ordered by zero-filled digits: leading zeros are tried one by one, so 70
  // finds 0000070.00 (and 7 the first key whose digits begin with 7).
  dataset_->OrdSetFocus(Value::Text("IMPORTE"));
  // The mark is set by hand because OrdSetFocus by code clears the marks, and auto seek works on
  // the marked column.
  grid->aCols()[2]->nSort = 1;
  // 70 is found through its zero-filled key; record 21 holds that amount.
  EXPECT_TRUE(grid->AutoSeek(QStringLiteral("70")));
  EXPECT_EQ(dataset_->Get("IMPORTE").number(), 70);
  // Every amount is below 101, so no key begins with 999 whatever zeros are tried.
  EXPECT_FALSE(grid->AutoSeek(QStringLiteral("999")));
}

TEST_F(XDBBrowseTest, ShiftExtendsAndShrinksTheSelectionCtrlTAndCtrlN) {
  auto grid = MakeGrid(dataset_);
  // Marquee style 6 is the style these tests use for multi-selection.
  grid->nMarqueeStyle = 6;
  Press(*grid, Qt::Key_Home);
  // Each Shift+Down adds the record it reaches, so from record 1 three presses select 1 to 4.
  for (int i = 0; i < 3; ++i) Press(*grid, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(grid->aSelected, (std::vector<uint32_t>{1, 2, 3, 4}));
  Press(*grid, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(grid->aSelected, (std::vector<uint32_t>{1, 2, 3}));
  // Ctrl+T selects all 60 records but leaves the current record on 3.
  Press(*grid, Qt::Key_T, Qt::ControlModifier);
  EXPECT_EQ(grid->aSelected.size(), size_t(kRecords));
  EXPECT_EQ(dataset_->engine().RecNo(), 3u);
  Press(*grid, Qt::Key_N, Qt::ControlModifier);
  EXPECT_TRUE(grid->aSelected.empty());
  // A range from the most recent selected record: five keys above, six records.
  dataset_->engine().GoTo(10);
  // Select(1) and then Select(3) on record 15 select the range back to record 10.
  grid->Select(1);
  dataset_->engine().GoTo(15);
  grid->Select(3);
  // The range is sorted before comparing, since aSelected's order is not checked.
  std::vector<uint32_t> range = grid->aSelected;
  std::sort(range.begin(), range.end());
  EXPECT_EQ(range, (std::vector<uint32_t>{10, 11, 12, 13, 14, 15}));
  // Marked rows are painted from aSelected.
  EXPECT_TRUE(grid->model()->data(grid->model()->index(10, 0), Qt::BackgroundRole).isValid());
  // In natural order model row 10 is record 11, inside the range, and row 20 is record 21, outside
  // it.
  EXPECT_FALSE(grid->model()->data(grid->model()->index(20, 0), Qt::BackgroundRole).isValid());
}

TEST_F(XDBBrowseTest, DeleteNeedsLeaveAndTheOwnersConsent) {
  // With deleted records filtered out, a deletion shows up as one record fewer.
  dataset_->SetFilter("!Deleted()");
  auto grid = MakeGrid(dataset_);
  // lAllowDelete is still off, so the Delete key removes nothing.
  Press(*grid, Qt::Key_Delete);
  EXPECT_EQ(grid->nLen, uint64_t(kRecords));
  grid->lAllowDelete = true;
  grid->SetEvent("OnDelete", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([](auto) {
                   return Value::Logical(false);
                 }))));
  // An OnDelete handler that returns false vetoes the deletion.
  EXPECT_FALSE(grid->Delete(true));
  grid->SetEvent("OnDelete", kit::Handler());
  dataset_->engine().GoTo(2);
  EXPECT_TRUE(grid->Delete(true));
  EXPECT_EQ(grid->nLen, uint64_t(kRecords - 1));
  // The next record takes the deleted one's place because the filter hides the deleted record.
  EXPECT_EQ(dataset_->engine().RecNo(), 3u);  // the next record takes the deleted one's place
}

TEST_F(XDBBrowseTest, PrimitiveEventsReplaceTheDataSet) {
  auto grid = MakeGrid(dataset_);
  // Primitive handlers answer in place of the dataset: OnSkip reports 3 skipped without moving it.
  grid->SetEvent("OnSkip", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([](auto) {
                   return Value::Integer(3);
                 }))));
  grid->SetEvent("OnKeyCount", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([](auto) {
                   return Value::Integer(500);
                 }))));
  EXPECT_EQ(grid->Skip(1), 3);
  EXPECT_EQ(dataset_->engine().RecNo(), 1u);
  // nLen comes from OnKeyCount on refresh, so it reports 500 although the table has 60 records.
  grid->Refresh(false);
  EXPECT_EQ(grid->nLen, 500u);
  // A dataset that points at another grid moves nothing.
  grid->SetEvent("OnSkip", kit::Handler());
  auto other = std::make_shared<XDBBrowse>();
  dataset_->SetDbBrowse(other.get());
  // The dataset is linked to the other grid, so this grid's Skip moves nothing and reports 0.
  EXPECT_EQ(grid->Skip(1), 0);
  EXPECT_EQ(dataset_->engine().RecNo(), 1u);
  // Destroying the other grid clears the dataset's link to it.
  other.reset();
  EXPECT_EQ(dataset_->oDbBrowse(), nullptr);
}

TEST_F(XDBBrowseTest, AGridGoneFirstLeavesTheDataSetItsFilterAndNoLink) {
  // The filter the dataset had before the grid existed, which must outlive it.
  dataset_->SetFilter("Caja = '0001'");
  auto grid = MakeGrid(dataset_);
  grid->SetFilterBar(true);
  QLineEdit* cell = grid->header()->FilterCell(2);
  cell->setText(QStringLiteral("X"));
  emit cell->editingFinished();
  // The filter bar has combined its value with the dataset's filter.
  EXPECT_NE(dataset_->engine().FilterText(), "Caja = '0001'");
  form_->Close(true);
  form_.reset();
  // The grid is destroyed while the dataset lives on.
  grid.reset();
  // After the grid is gone, the dataset keeps no link and has its own filter back.
  EXPECT_EQ(dataset_->oDbBrowse(), nullptr);
  EXPECT_EQ(dataset_->engine().FilterText(), "Caja = '0001'");
  dataset_->engine().GoBottom();  // tells nobody
}

TEST_F(XDBBrowseTest, AMemoryDataSetBrowsesSortsFiltersAndSeeks) {
  auto memory = std::make_shared<TMemDataSet>("CONCEPTOS");
  ASSERT_TRUE(memory->Field("CLAVE", Value::Text("    ")));
  ASSERT_TRUE(memory->Field("DESCRIP", Value::Text(std::string(12, ' '))));
  // A numeric field 8 wide with 2 decimals; the character fields take their widths from the blank
  // values (4 and 12).
  ASSERT_TRUE(memory->Field("IMPORTE", Value::Number(0, 2), 'N', 8, 2));
  const char* rows[][2] = {{"C3", "PAPELERIA"}, {"C1", "TAXIS"}, {"C2", "COMIDAS"}, {"C4", "O'HARA"}};
  double amount = 10;
  for (auto& row : rows) {
    ASSERT_TRUE(memory->engine().FastAddNew());
    memory->engine().FieldPut("CLAVE", Value::Text(row[0]));
    memory->engine().FieldPut("DESCRIP", Value::Text(row[1]));
    // Amounts start at 15 and grow by 5 per row, so the fourth row holds 30.
    memory->engine().FieldPut("IMPORTE", Value::Number(amount += 5, 2));
    ASSERT_TRUE(memory->engine().FastUpdate());
  }
  memory->engine().GoTop();
  auto grid = MakeGrid(memory);
  QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(grid->nLen, 4u);
  (void)grid->SetAutoOrder(true);
  // Ascending by DESCRIP: COMIDAS, O'HARA, PAPELERIA, TAXIS.
  grid->HeaderClicked(2);
  EXPECT_EQ(Shown(*grid, 0, 2), "COMIDAS");
  EXPECT_EQ(Shown(*grid, 3, 2), "TAXIS");
  grid->HeaderClicked(2);
  EXPECT_EQ(Shown(*grid, 0, 2), "TAXIS");
  grid->SetFilterBar(true);
  QLineEdit* cell = grid->header()->FilterCell(2);
  // The quote is a character of the value, so only O'HARA matches, shown with its key C4 in column
  // 1.
  cell->setText(QStringLiteral("'h"));
  emit cell->editingFinished();
  EXPECT_EQ(grid->nLen, 1u);
  EXPECT_EQ(Shown(*grid, 0, 1), "C4");
  cell->setText(QString());
  emit cell->editingFinished();
  (void)grid->SetAutoSeek(true);
  // The seek works even though the column is sorted descending; PAPELERIA is the only description
  // beginning with PAP.
  QTest::keyClicks(grid->view(), QStringLiteral("pap"));
  // CLAVE is compared padded to its 4-character width.
  EXPECT_EQ(memory->engine().FieldGet("CLAVE").text(), "C3  ");
}

TEST_F(XDBBrowseTest, Screenshot) {
  // A 12-row grid with a filter bar, a sorted column, a two-record selection and an amount filter,
  // painted into one image.
  auto grid = MakeGrid(dataset_, 12);
  grid->SetFilterBar(true);
  (void)grid->SetAutoOrder(true);
  grid->HeaderClicked(2);
  grid->nMarqueeStyle = 6;
  Press(*grid, Qt::Key_Down);
  Press(*grid, Qt::Key_Down, Qt::ShiftModifier);
  Press(*grid, Qt::Key_Down, Qt::ShiftModifier);
  grid->header()->FilterCell(3)->setText(QStringLiteral(">10"));
  emit grid->header()->FilterCell(3)->editingFinished();
  // Grabs the whole form, header and filter bar included, not just the view.
  const QImage shot = form_->widget()->grab().toImage();
  EXPECT_FALSE(shot.isNull());
  // The image is written to the system temporary directory, where it is overwritten on each run.
  const std::string path = (std::filesystem::temp_directory_path() / "xdbbrowse.png").string();
  EXPECT_TRUE(shot.save(QString::fromStdString(path)));
}

}  // namespace
