/*
 * Tests for the XDBBrowse grid over a table of kRecords records, which the fixture writes into a
 * temporary folder. The tests cover reading rows without moving the dataset, key and code moves,
 * the filter bar and its scopes, header sorting, typed seeks, selection, delete, in-place edits
 * and appends, dividers, cell painting and a memory dataset. Each test builds one grid on a fresh
 * form through MakeGrid. It drives the grid by simulated keys, emitted editingFinished signals or
 * direct calls. It then checks the grid's nKeyNo, nRowSel and nLen against the engine's position,
 * and checks saved edits against the file read again through Stored. SetUp installs a hook that
 * counts beeps, so refusals can be checked; TearDown removes the hook and closes the form.
 */
#include "screen/grids/xdbbrowse.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractItemModelTester>
#include <QContextMenuEvent>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/xbase/call_by_name.h"

#include "platform/dbf/cdx_tag.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/indexed_table.h"
#include "platform/dbf/table.h"
#include "platform/kit/app/beep.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/kit/forms/pictures.h"
#include "platform/kit/forms/x_form.h"
#include "platform/kit/forms/x_imagelist.h"
#include "platform/kit/grid/browse_model.h"
#include "platform/kit/grid/x_gridedit.h"
#include "platform/kit/grid/x_header.h"
#include "platform/xbase/convert.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "screen/data/tmemdataset.h"
#include "screen/grids/tbrwcolumn.h"
#include "support/movement_tables.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace {

using xbase::Value;

// Many expectations derive from this count. For example, the Caja filter expects kRecords / 3 =
// 20, because CAJA cycles through three values.
constexpr int kRecords = 60;

// Record i (1-based): NOMBRE a name that does not follow the record order, IMPORTE (i * 37) mod
// 101, CAJA 0001-0003. Record 5 is RUIZ, record 9 O'BRIEN, record 12 has IMPORTE 7.
std::string NameOf(int record) {
  if (record == 5) return "RUIZ";
  if (record == 9) return "O'BRIEN";
  // The other records get a letter from (record * 7) mod 26, then "X" and 100 + record. Record 1
  // gives 'A' + 7 = "HX101" and record 2 gives 'A' + 14 = "OX102". All names fit the 10-character
  // NOMBRE field.
  std::string name(1, char('A' + (record * 7) % 26));
  name += "X" + std::to_string(100 + record);
  return name;
}
// Amounts run from 0 to 100. For example, record 21 gives 777 mod 101 = 70, which the StrZero seek
// test finds. Record 12 would give 40, but it is forced to 7.
double AmountOf(int record) { return record == 12 ? 7 : double((record * 37) % 101); }

// Every test gets a fresh copy of the table and starts in natural order on record 1. Because of
// that, expected key positions equal record numbers until a test changes the order.
class XDBBrowseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = folder_.File("movs.dbf");
    const std::vector<dbf::FieldSpec> fields = {{"CAJA", dbf::FieldType::kCharacter, 4, 0},
                                                {"NOMBRE", dbf::FieldType::kCharacter, 10, 0},
                                                {"IMPORTE", dbf::FieldType::kNumeric, 10, 2}};
    std::unique_ptr<dbf::IndexedTable> table;
    ASSERT_NO_FATAL_FAILURE(testing_support::CreateIndexedTable(path, fields, table));
    dbf::Table& dbf = table->table();
    for (int i = 1; i <= kRecords; ++i) {
      std::string record = dbf::BlankRecord(dbf.header());
      // i % 3 + 1 gives records 1, 2, 3 the boxes 0002, 0003, 0001, four characters to match the
      // field width.
      dbf::PutFieldBytes(dbf.fields()[0], record, "000" + std::to_string(i % 3 + 1));
      dbf::PutFieldBytes(dbf.fields()[1], record, NameOf(i));
      ASSERT_TRUE(dbf::WriteNumber(dbf.fields()[2], record, AmountOf(i)).ok());
      uint32_t number = 0;
      ASSERT_TRUE(dbf.AppendRecord(record, number).ok());
    }
    // The keys hold the upper-cased name. The tests below type lowercase text such as "ru" or "b%"
    // and still match on this tag.
    ASSERT_TRUE(table->AddTag({"NOMBRE", "Upper(Nombre)", "", false, false}).ok());
    // Amounts become zero-filled text keys, so 70 is stored as "0000070.00". The seek test relies
    // on this form.
    ASSERT_TRUE(table->AddTag({"IMPORTE", "StrZero(Importe,10,2)", "", false, false}).ok());
    // Closing the table here lets the data source below open the files as they are on disk.
    table.reset();
    source_ = std::make_shared<TCdxDataSource>(folder_.path().string());
    dataset_ = std::make_shared<TDBFDataSet>(source_, "Movs");
    ASSERT_TRUE(dataset_->Open().ok());
    // In natural order, record i sits at key position i. The key and row steps in the tests are
    // computed from that.
    dataset_->OrdSetFocus(Value::Integer(0), {}, false);  // natural order
    dataset_->engine().GoTop();
    // The hook captures this fixture and counts every beep, so tests can assert on refusals and
    // misses.
    kit::SetBeepHook([this](int, int) { ++beeps_; });
  }
  void TearDown() override {
    // The hook is removed before the fixture that its lambda points to is destroyed.
    kit::SetBeepHook({});
    if (form_) form_->Close(true);
  }

  // The height is 60 + rows * 20 pixels, so the default of 10 rows gives 260. Each call replaces
  // form_, so only the latest grid's form is closed in TearDown. Showing the form and processing
  // events lays it out before Refresh(false) counts the rows.
  std::shared_ptr<XDBBrowse> MakeGrid(std::shared_ptr<TDataSet> dataset, int rows = 10) {
    form_ = std::make_shared<kit::XForm>();
    form_->New();
    form_->SetClientSize(520, 60 + rows * 20);
    auto grid = kit::CreateControl<XDBBrowse>(*form_);
    grid->SetBounds(0, 0, 520, 60 + rows * 20);
    grid->SetDataSet(std::move(dataset));
    form_->Show();
    QApplication::processEvents();
    grid->Refresh(false);
    (void)grid->view()->grab();  // paints: the model reads the rows on screen
    return grid;
  }
  static void Press(XDBBrowse& grid, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    // Keys go to the view, where the grid handles them.
    QTest::keyClick(grid.view(), key, modifiers);
  }
  // The column counts from 1 here (2 is NOMBRE), unlike the model's 0-based sections. The row is
  // the 0-based model row.
  static std::string Shown(XDBBrowse& grid, uint64_t row, int column) {
    return grid.CellText(row, column).trimmed().toStdString();
  }
  // Character fields come back padded to their width, so trailing blanks are dropped before
  // comparing.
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

// The first painted screen may read at most RowCount() plus kReadMargin rows above and below.
// Reading must never scroll the dataset.
TEST_F(XDBBrowseTest, ModelPassesTheTesterAndReadsOnlyTheScreenPlusMarginWithoutMovingTheDataSet) {
  int scrolls = 0;
  dataset_->engine().OnAfterScroll = [&](kit::XDataSet&) { ++scrolls; };
  auto grid = MakeGrid(dataset_);
  grid->Refresh(false);  // drops the rows read while the window settled
  // This baseline excludes rows read while the window settled, so first_screen counts only the
  // paint below.
  const uint64_t settled = grid->rows_read();
  (void)grid->view()->grab();
  const uint64_t first_screen = grid->rows_read() - settled;
  // The Fatal tester aborts on any model inconsistency. It stays alive for the rest of the test,
  // so the Ctrl+End change is checked too.
  QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_EQ(grid->nLen, uint64_t(kRecords));
  EXPECT_EQ(grid->model()->rowCount(), kRecords);
  EXPECT_EQ(grid->model()->columnCount(), 3);
  EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("NOMBRE"));
  const uint64_t window = uint64_t(grid->RowCount() + 2 * kit::XBrowse::kReadMargin);
  EXPECT_GT(first_screen, 0u);
  EXPECT_LE(first_screen, window);
  EXPECT_EQ(Shown(*grid, 0, 2), NameOf(1));
  EXPECT_EQ(Shown(*grid, 4, 2), "RUIZ");
  // Reading rows left the dataset where it was and told nobody.
  EXPECT_EQ(dataset_->engine().RecNo(), 1u);
  EXPECT_EQ(scrolls, 0);

  // Ctrl+End: the last screen, read once more at most.
  const uint64_t before = grid->rows_read();
  Press(*grid, Qt::Key_End, Qt::ControlModifier);
  (void)grid->view()->grab();
  EXPECT_EQ(grid->nKeyNo, uint64_t(kRecords));
  // The last record lands on the bottom screen row.
  EXPECT_EQ(grid->nRowSel, grid->RowCount());
  EXPECT_EQ(dataset_->engine().RecNo(), uint32_t(kRecords));
  // Jumping to the end may read at most one more window, not the whole table.
  EXPECT_LE(grid->rows_read() - before, window);
  EXPECT_EQ(Shown(*grid, kRecords - 1, 2), NameOf(kRecords));
}

TEST_F(XDBBrowseTest, KeysMoveTheDataSetAndTheGridFollows) {
  auto grid = MakeGrid(dataset_);
  const int rows = grid->RowCount();
  struct Step {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    uint64_t key_no;
    int row_sel;
  };
  // Starting from record 1 on row 1, each step moves the key position and the screen row. PageDown
  // moves by RowCount() records and keeps the row, so with r rows the key goes from 2 to 2 + r. A
  // second PageUp is clipped at the top, which puts record 1 on row 1.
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
    Press(*grid, step.key, step.modifiers);
    EXPECT_EQ(grid->nKeyNo, step.key_no);
    EXPECT_EQ(grid->nRowSel, step.row_sel);
    EXPECT_EQ(dataset_->engine().KeyNo(), step.key_no);
  }
  // Down on the last record from the keyboard asks OnPastEof; nothing is appended here.
  int past_eof = 0;
  // The handler answers .T. The test only checks that it ran once and that RecCount is unchanged,
  // with no record appended.
  grid->SetEvent("OnPastEof", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([&](auto) {
                   ++past_eof;
                   return Value::Logical(true);
                 }))));
  Press(*grid, Qt::Key_End);
  Press(*grid, Qt::Key_Down);
  EXPECT_EQ(past_eof, 1);
  EXPECT_EQ(grid->nKeyNo, uint64_t(kRecords));
  EXPECT_EQ(dataset_->engine().RecCount(), uint32_t(kRecords));

  // Right and Left move the column; a click moves to the clicked record.
  Press(*grid, Qt::Key_Right);
  // The column selection starts at 1, so one Right moves it to 2.
  EXPECT_EQ(grid->nColSel, 2);
  Press(*grid, Qt::Key_Home);
  // After Home the screen starts at record 1, so clicked row 3 (counted from 0) holds record 4.
  grid->ClickedCell(3, 1, {});
  EXPECT_EQ(grid->nKeyNo, 4u);
  EXPECT_EQ(grid->nRowSel, 4);
  EXPECT_EQ(dataset_->engine().RecNo(), 4u);
}

TEST_F(XDBBrowseTest, TheGridFollowsTheDataSetsOwnMovesByCode) {
  auto grid = MakeGrid(dataset_);
  std::vector<bool> changes;
  // The handler records whether OnChange's second argument was .T.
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
  // The engine is moved directly by code, without the grid. The number in each name labels the
  // kind of move. Positions chain from one case to the next: KeyGoto(12), then Skip(5) reaches 17,
  // then Skip(-3) reaches 14. Locate refreshes the grid and raises no OnChange.
  const Case cases[] = {
      {"bottom (1)", [&] { engine.GoBottom(); }, uint64_t(kRecords), true},
      {"top (0)", [&] { engine.GoTop(); }, 1, true},
      {"record (2)", [&] { engine.GoTo(30); }, 30, true},
      {"key position (3)", [&] { engine.KeyGoto(12); }, 12, true},
      {"skip (4)", [&] { engine.Skip(5); }, 17, true},
      {"skip back (4)", [&] { engine.Skip(-3); }, 14, true},
      {"locate (6): a refresh", [&] { engine.Locate("Nombre = 'RUIZ'"); }, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    changes.clear();
    c.move();
    EXPECT_EQ(grid->nKeyNo, c.key_no);
    EXPECT_EQ(changes, c.change ? std::vector<bool>{true} : std::vector<bool>{});
    // Whatever the move, the selected row stays on the screen.
    EXPECT_GE(grid->nRowSel, 1);
    EXPECT_LE(grid->nRowSel, grid->RowCount());
  }
  // A seek on a tag, found, and the order changed under the grid: it recounts and follows.
  dataset_->OrdSetFocus(Value::Text("NOMBRE"));
  EXPECT_TRUE(dataset_->Seek(Value::Text("RUIZ")));
  // The model row is nKeyNo - 1 because model rows count from 0.
  EXPECT_EQ(grid->nKeyNo, engine.KeyNo());
  EXPECT_EQ(Shown(*grid, grid->nKeyNo - 1, 2), "RUIZ");
  // Changed elsewhere and saved: the current row reads again.
  ASSERT_TRUE(engine.FastEdit());
  engine.FieldPut("NOMBRE", Value::Text("RUIZA"));
  ASSERT_TRUE(engine.FastUpdate());
  EXPECT_EQ(Shown(*grid, grid->nKeyNo - 1, 2), "RUIZA");
}

// Typed text in a filter cell must be matched as data, never spliced into the filter expression as
// code.
TEST_F(XDBBrowseTest, FilterBarTakesTypedTextOnlyAsAValue) {
  auto grid = MakeGrid(dataset_);
  grid->SetFilterBar(true);
  ASSERT_NE(grid->header()->FilterCell(2), nullptr);
  std::vector<int> triggers;
  grid->SetEvent("OnFilterChange", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([&](auto args) {
                   // Each OnFilterChange call records its second argument as a number, or 0 when
                   // there is none.
                   triggers.push_back(args.size() > 1 ? int(args[1].number()) : 0);
                   return Value();
                 }))));
  struct Case {
    const char* typed;
    uint64_t rows;
  };
  // "RUIZ" and "o'b" each match one record (5 and 9). "%Z" matches only RUIZ, because every
  // generated name ends in digits.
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
    // Setting the text and emitting editingFinished commits the cell without key events.
    cell->setText(QString::fromUtf8(c.typed));
    emit cell->editingFinished();
    EXPECT_EQ(grid->nLen, c.rows);
    EXPECT_EQ(grid->model()->rowCount(), int(c.rows));
  }
  // The beep count stays 0 because none of these five commits failed to compile.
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
  // The expected count is derived from the same formulas that filled the table.
  for (int i = 1; i <= kRecords; ++i) expected += (i % 3 + 1 == 2 && AmountOf(i) >= 50) ? 1 : 0;
  EXPECT_EQ(grid->nLen, expected);
  EXPECT_EQ(grid->cOrgFilter(), "Caja = '0002'");

  // A pattern that does not compile: a beep, the cell cleared, the dataset's own filter back.
  auto* name = dynamic_cast<TDBBrwColumn*>(grid->aCols()[1].get());
  // The unclosed parenthesis makes the column's pattern fail to compile once the typed value is
  // put in.
  name->FilterEval = "Upper(Nombre) = '%' .And. (";
  QLineEdit* cell = grid->header()->FilterCell(2);
  cell->setText(QStringLiteral("X"));
  emit cell->editingFinished();
  EXPECT_EQ(beeps_, 1);
  EXPECT_TRUE(cell->text().isEmpty());
  EXPECT_TRUE(name->cFilter.isEmpty());
  // Only the dataset's own filter remains on the engine.
  EXPECT_EQ(dataset_->engine().FilterText(), "Caja = '0002'");
  EXPECT_EQ(grid->nLen, uint64_t(kRecords / 3));
}

// Rows, count and places of a dataset walked in its order.
struct Walked {
  std::vector<uint32_t> rows;
  std::vector<uint64_t> places;
  uint64_t count = 0;
  bool operator==(const Walked&) const = default;
};
// The walk leaves the engine on its top record, so later checks start from a known place.
Walked WalkOf(kit::XDbfDataSet& engine) {
  Walked walked;
  walked.count = engine.KeyCount();
  for (engine.GoTop(); !engine.Eof(); engine.Skip()) {
    walked.rows.push_back(engine.RecNo());
    walked.places.push_back(engine.KeyNo());
  }
  engine.GoTop();
  return walked;
}

// When the bar turns a condition on the ordered column into a scope on the tag, the records, count
// and key positions must match a plain filter over the same order.
TEST_F(XDBBrowseTest, FilterBarOnTheOrderedColumnNarrowsTheOrdersScope) {
  dataset_->OrdSetFocus(Value::Text("NOMBRE"));
  kit::XDbfDataSet& engine = dataset_->engine();
  dbf::CdxTag* tag = engine.indexed_table().index()->FindTag("NOMBRE");
  ASSERT_NE(tag, nullptr);
  auto grid = MakeGrid(dataset_);
  grid->SetFilterBar(true);
  // The same filter on a plain open of the table, with the program's own scope (if any).
  auto plain = [&](const std::optional<std::string>& own) {
    std::unique_ptr<kit::XDbfDataSet> copy;
    EXPECT_TRUE(engine.OpenAgain(copy).ok());
    (void)copy->OrdSetFocus(engine.OrdName());
    if (own) copy->SetScope(Value::Text(*own));
    EXPECT_TRUE(copy->SetFilter(engine.FilterText()));
    return WalkOf(*copy);
  };
  auto type = [&](int column, const char* text) {
    QLineEdit* cell = grid->header()->FilterCell(column);
    cell->setText(QString::fromUtf8(text));
    emit cell->editingFinished();
  };
  struct Case {
    const char* own_scope;  // the program's, set before the bar; "" none
    int column;
    const char* typed;
    bool scoped;
    uint64_t rows;
  };
  // Worked counts: 'A' + (r * 7) mod 26 gives 'B' when r ≡ 15 (mod 26), so records 15 and 41 give
  // "BX115" and "BX141". Those are the two rows for "b%" and "bx1%". Adding O'BRIEN gives three
  // rows for the contains case "b". Under the program's scope "B", the range "a:c" keeps only
  // those same two.
  const Case cases[] = {
      {"", 2, "b%", true, 2},      // begins with: a prefix
      {"", 2, "bx1%", true, 2},    // a longer one
      {"", 2, "a:c", true, 7},     // a range of first letters
      {"", 2, "%b", false, 0},     // ends with: a filter
      {"", 2, "b", false, 3},      // contains: a filter (O'BRIEN)
      {"", 2, "b%;x", false, 0},   // two conditions: a filter
      {"", 3, ">=50", false, 31},  // another column: a filter
      {"B", 2, "bx1%", true, 2},   // inside the program's scope
      {"BX1", 2, "b%", true, 2},   // around it: the program's scope holds it
      {"B", 2, "c%", false, 0},    // apart from it: a filter within the program's scope
      {"B", 2, "a:c", false, 2},   // a range and a scope: a filter within the scope
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    SCOPED_TRACE(c.own_scope);
    const std::optional<std::string> own =
        *c.own_scope != 0 ? std::optional<std::string>(c.own_scope) : std::nullopt;
    // The program's scope is set or cleared before every case, so one case's scope cannot leak
    // into the next.
    if (own) {
      dataset_->SetScope(Value::Text(*own));
    } else {
      (void)dataset_->ClearScope();
    }
    type(c.column, c.typed);
    // filter_scoped() tells whether the bar's condition became a scope rather than a plain filter.
    EXPECT_EQ(engine.filter_scoped(), c.scoped);
    const Walked walked = WalkOf(engine);
    EXPECT_EQ(walked.count, c.rows);
    EXPECT_EQ(walked, plain(own));
    EXPECT_EQ(grid->nLen, c.rows);
    // Cleared: the program's own scope exactly as it was, and its own filter.
    type(c.column, "");
    EXPECT_FALSE(engine.filter_scoped());
    // After clearing, the tag's top and bottom are back to the program's scope, or empty when
    // there was none.
    EXPECT_EQ(tag->scope_top(), own);
    EXPECT_EQ(tag->scope_bottom(), own);
    EXPECT_EQ(engine.FilterText(), "");
  }
  // Another order while the bar narrows: the whole filter on the new order, the scope given back.
  dataset_->SetScope(Value::Text("B"));
  type(2, "bx1%");
  ASSERT_TRUE(engine.filter_scoped());
  // The engine's filter text here is kept to check that the move to another order carries the
  // whole condition.
  const std::string whole = engine.FilterText();
  // After the order changes, the narrowing no longer applies. The whole condition goes back into
  // the filter, and the NOMBRE tag gets back the program's scope "B".
  dataset_->OrdSetFocus(Value::Text("IMPORTE"));
  EXPECT_FALSE(engine.filter_scoped());
  EXPECT_EQ(engine.FilterText(), whole);
  // The reference has no scope because the IMPORTE tag carries none.
  EXPECT_EQ(WalkOf(engine), plain(std::nullopt));
  EXPECT_EQ(WalkOf(engine).count, 2u);
  EXPECT_EQ(tag->scope_top(), std::optional<std::string>("B"));
  EXPECT_EQ(tag->scope_bottom(), std::optional<std::string>("B"));
  // The program's own scope set meanwhile replaces the narrowing, and the bar stays a filter.
  dataset_->OrdSetFocus(Value::Text("NOMBRE"));
  (void)dataset_->ClearScope();
  type(2, "a%");
  ASSERT_TRUE(engine.filter_scoped());
  // A scope set by the program while the bar narrows takes the tag's scope, so the bar's "a%"
  // drops back to a filter within "AX1".
  dataset_->SetScope(Value::Text("AX1"));
  EXPECT_FALSE(engine.filter_scoped());
  EXPECT_EQ(WalkOf(engine), plain(std::string("AX1")));
}

TEST_F(XDBBrowseTest, FilterEditRefusesAColumnThatCannotBeFiltered) {
  auto grid = MakeGrid(dataset_);
  grid->SetFilterBar(true);
  auto extra = std::make_shared<TDBBrwColumn>();  // no field, no pattern
  extra->cHeader = QStringLiteral("Extra");
  grid->AddCol(extra);
  // Column 1 is accepted. Column 4 is the added column with no field and no pattern, so it is
  // refused with a beep. Column 0 is refused too.
  EXPECT_TRUE(grid->FilterEdit(1));
  EXPECT_FALSE(grid->FilterEdit(4));
  EXPECT_EQ(beeps_, 1);
  EXPECT_FALSE(grid->FilterEdit(0));
}

TEST_F(XDBBrowseTest, HeaderClicksSortAscendingThenDescendingAndMarksOneColumn) {
  auto grid = MakeGrid(dataset_);
  (void)grid->SetAutoOrder(true);
  // Reads the first eight names on screen to check their order.
  auto names = [&] {
    std::vector<std::string> shown;
    for (uint64_t row = 0; row < 8; ++row) shown.push_back(Shown(*grid, row, 2));
    return shown;
  };
  // Clicking the same header three times cycles ascending, descending, ascending.
  const std::vector<int> expected_marks = {1, -1, 1};
  for (int mark : expected_marks) {
    // HeaderClicked counts columns from 1, while the header's sort indicator section counts from
    // 0.
    grid->HeaderClicked(2);
    EXPECT_EQ(grid->aCols()[1]->nSort, mark);
    // The header shows the mark.
    EXPECT_TRUE(grid->header()->isSortIndicatorShown());
    EXPECT_EQ(grid->header()->sortIndicatorSection(), 1);
    EXPECT_EQ(grid->header()->sortIndicatorOrder(), mark > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    const std::vector<std::string> shown = names();
    if (mark > 0) {
      EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    } else {
      EXPECT_TRUE(std::is_sorted(shown.rbegin(), shown.rend()));
    }
  }
  // Sorting another column clears the first column's mark, so at most one column is marked.
  grid->HeaderClicked(3);
  EXPECT_EQ(grid->aCols()[1]->nSort, 0);
  EXPECT_EQ(grid->aCols()[2]->nSort, 1);
  // The amounts are compared as numbers, since their text forms would not sort numerically.
  EXPECT_LE(std::stod(Shown(*grid, 0, 3)), std::stod(Shown(*grid, 1, 3)));
  // Another order chosen by code clears the marks.
  dataset_->OrdSetFocus(Value::Text("NOMBRE"));
  EXPECT_EQ(grid->aCols()[2]->nSort, 0);
  EXPECT_FALSE(grid->header()->isSortIndicatorShown());
  // Without lAutoOrder a click does not sort.
  (void)grid->SetAutoOrder(false);
  grid->HeaderClicked(2);
  EXPECT_EQ(grid->aCols()[1]->nSort, 0);
}

TEST_F(XDBBrowseTest, TypingSeeksOnTheSortedColumnAndAMissBeeps) {
  auto grid = MakeGrid(dataset_);
  (void)grid->SetAutoOrder(true);
  (void)grid->SetAutoSeek(true);
  EXPECT_FALSE(grid->lFastEdit());
  dataset_->OrdSetFocus(Value::Text("NOMBRE"));
  // The typed characters add up in cSeek, and "ru" reaches RUIZ through the upper-cased key.
  QTest::keyClicks(grid->view(), QStringLiteral("ru"));
  EXPECT_EQ(Current(), "RUIZ");
  EXPECT_EQ(grid->cSeek, QStringLiteral("ru"));
  EXPECT_EQ(grid->nKeyNo, dataset_->engine().KeyNo());
  const uint32_t found = dataset_->engine().RecNo();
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
  // The sort mark is set directly so that AutoSeek treats IMPORTE as the sorted column.
  grid->aCols()[2]->nSort = 1;
  // Only record 21 holds 70 (21 * 37 = 777, and 777 mod 101 = 70).
  EXPECT_TRUE(grid->AutoSeek(QStringLiteral("70")));
  EXPECT_EQ(dataset_->Get("IMPORTE").number(), 70);
  // No amount exceeds 100, so there is no key that 999 can reach.
  EXPECT_FALSE(grid->AutoSeek(QStringLiteral("999")));
}

TEST_F(XDBBrowseTest, ShiftExtendsAndShrinksTheSelectionCtrlTAndCtrlN) {
  auto grid = MakeGrid(dataset_);
  grid->nMarqueeStyle = 6;
  Press(*grid, Qt::Key_Home);
  // With nMarqueeStyle 6, Home followed by three Shift+Down selects the starting record and each
  // record reached: 1 to 4.
  for (int i = 0; i < 3; ++i) Press(*grid, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(grid->aSelected, (std::vector<uint32_t>{1, 2, 3, 4}));
  // Shift+Up drops the record it leaves, so the selection shrinks to 1 to 3.
  Press(*grid, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(grid->aSelected, (std::vector<uint32_t>{1, 2, 3}));
  // Ctrl+T selects every record but leaves the dataset on record 3.
  Press(*grid, Qt::Key_T, Qt::ControlModifier);
  EXPECT_EQ(grid->aSelected.size(), size_t(kRecords));
  EXPECT_EQ(dataset_->engine().RecNo(), 3u);
  Press(*grid, Qt::Key_N, Qt::ControlModifier);
  EXPECT_TRUE(grid->aSelected.empty());
  // A range from the most recent selected record: five keys above, six records.
  dataset_->engine().GoTo(10);
  grid->Select(1);
  dataset_->engine().GoTo(15);
  grid->Select(3);
  std::vector<uint32_t> range = grid->aSelected;
  std::sort(range.begin(), range.end());
  EXPECT_EQ(range, (std::vector<uint32_t>{10, 11, 12, 13, 14, 15}));
  // Marked rows are painted from aSelected.
  EXPECT_TRUE(grid->model()->data(grid->model()->index(10, 0), Qt::BackgroundRole).isValid());
  EXPECT_FALSE(grid->model()->data(grid->model()->index(20, 0), Qt::BackgroundRole).isValid());
}

TEST_F(XDBBrowseTest, DeleteNeedsLeaveAndTheOwnersConsent) {
  // The filter hides deleted records, so a successful delete shows up as nLen - 1.
  dataset_->SetFilter("!Deleted()");
  auto grid = MakeGrid(dataset_);
  // Without lAllowDelete the key deletes nothing.
  Press(*grid, Qt::Key_Delete);
  EXPECT_EQ(grid->nLen, uint64_t(kRecords));
  grid->lAllowDelete = true;
  // An OnDelete answer of .F. vetoes the delete. With the handler removed, the delete of record 2
  // goes ahead.
  grid->SetEvent("OnDelete", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([](auto) {
                   return Value::Logical(false);
                 }))));
  EXPECT_FALSE(grid->Delete(true));
  grid->SetEvent("OnDelete", kit::Handler());
  dataset_->engine().GoTo(2);
  EXPECT_TRUE(grid->Delete(true));
  EXPECT_EQ(grid->nLen, uint64_t(kRecords - 1));
  EXPECT_EQ(dataset_->engine().RecNo(), 3u);  // the next record takes the deleted one's place
}

TEST_F(XDBBrowseTest, PrimitiveEventsReplaceTheDataSet) {
  auto grid = MakeGrid(dataset_);
  // OnSkip and OnKeyCount answers replace the dataset's own skip and count. Skip(1) returns 3
  // without moving the engine, and a refresh takes 500 as the length.
  grid->SetEvent("OnSkip", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([](auto) {
                   return Value::Integer(3);
                 }))));
  grid->SetEvent("OnKeyCount", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([](auto) {
                   return Value::Integer(500);
                 }))));
  EXPECT_EQ(grid->Skip(1), 3);
  EXPECT_EQ(dataset_->engine().RecNo(), 1u);
  grid->Refresh(false);
  EXPECT_EQ(grid->nLen, 500u);
  // A dataset that points at another grid moves nothing.
  grid->SetEvent("OnSkip", kit::Handler());
  // This grid is never shown. Linking the dataset to it makes the first grid's Skip return 0 and
  // leaves record 1 current.
  auto other = std::make_shared<XDBBrowse>();
  dataset_->SetDbBrowse(other.get());
  EXPECT_EQ(grid->Skip(1), 0);
  EXPECT_EQ(dataset_->engine().RecNo(), 1u);
  // Destroying the linked grid clears the dataset's link.
  other.reset();
  EXPECT_EQ(dataset_->oDbBrowse(), nullptr);
}

// The filter bar adds "X" to the dataset's own filter. Once the form and grid are destroyed, the
// dataset keeps only its own filter and no link to a grid.
TEST_F(XDBBrowseTest, AGridGoneFirstLeavesTheDataSetItsFilterAndNoLink) {
  dataset_->SetFilter("Caja = '0001'");
  auto grid = MakeGrid(dataset_);
  grid->SetFilterBar(true);
  QLineEdit* cell = grid->header()->FilterCell(2);
  cell->setText(QStringLiteral("X"));
  emit cell->editingFinished();
  EXPECT_NE(dataset_->engine().FilterText(), "Caja = '0001'");
  form_->Close(true);
  form_.reset();
  grid.reset();
  EXPECT_EQ(dataset_->oDbBrowse(), nullptr);
  EXPECT_EQ(dataset_->engine().FilterText(), "Caja = '0001'");
  dataset_->engine().GoBottom();  // tells nobody
}

TEST_F(XDBBrowseTest, SameDataSetsComparesFieldNamesInOrderAndIsCallableByName) {
  // Builds a memory dataset with the given field names, each holding two blanks.
  auto make = [](std::initializer_list<const char*> names) {
    auto memory = std::make_shared<TMemDataSet>("T");
    for (const char* name : names) EXPECT_TRUE(memory->Field(name, Value::Text("  ")));
    return memory;
  };
  auto first = make({"CLAVE", "DESCRIP"});
  EXPECT_TRUE(SAMEDATASETS(first.get(), make({"CLAVE", "DESCRIP"}).get()));
  EXPECT_FALSE(SAMEDATASETS(first.get(), make({"DESCRIP", "CLAVE"}).get()));
  EXPECT_FALSE(SAMEDATASETS(first.get(), make({"CLAVE"}).get()));
  EXPECT_FALSE(SAMEDATASETS(first.get(), nullptr));
  // After registration, the same comparison runs by name. A text second argument compares as not
  // the same dataset.
  RegisterColumnFunctions();
  std::vector<Value> args{Value::FromObject(first), Value::FromObject(make({"CLAVE", "DESCRIP"}))};
  EXPECT_TRUE(xbase::CallFunction("SAMEDATASETS", args).logical());
  args[1] = Value::Text("CLAVE");
  EXPECT_FALSE(xbase::CallFunction("SAMEDATASETS", args).logical());
}

TEST_F(XDBBrowseTest, AMemoryDataSetBrowsesSortsFiltersAndSeeks) {
  auto memory = std::make_shared<TMemDataSet>("CONCEPTOS");
  ASSERT_TRUE(memory->Field("CLAVE", Value::Text("    ")));
  ASSERT_TRUE(memory->Field("DESCRIP", Value::Text(std::string(12, ' '))));
  ASSERT_TRUE(memory->Field("IMPORTE", Value::Number(0, 2), 'N', 8, 2));
  const char* rows[][2] = {{"C3", "PAPELERIA"}, {"C1", "TAXIS"}, {"C2", "COMIDAS"}, {"C4", "O'HARA"}};
  // amount += 5 runs before use, so the rows get 15, 20, 25 and 30.
  double amount = 10;
  for (auto& row : rows) {
    ASSERT_TRUE(memory->engine().FastAddNew());
    memory->engine().FieldPut("CLAVE", Value::Text(row[0]));
    memory->engine().FieldPut("DESCRIP", Value::Text(row[1]));
    memory->engine().FieldPut("IMPORTE", Value::Number(amount += 5, 2));
    ASSERT_TRUE(memory->engine().FastUpdate());
  }
  memory->engine().GoTop();
  auto grid = MakeGrid(memory);
  QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(grid->nLen, 4u);
  (void)grid->SetAutoOrder(true);
  grid->HeaderClicked(2);
  // Sorted ascending by DESCRIP, COMIDAS comes first and TAXIS last. A second click reverses the
  // order.
  EXPECT_EQ(Shown(*grid, 0, 2), "COMIDAS");
  EXPECT_EQ(Shown(*grid, 3, 2), "TAXIS");
  grid->HeaderClicked(2);
  EXPECT_EQ(Shown(*grid, 0, 2), "TAXIS");
  grid->SetFilterBar(true);
  QLineEdit* cell = grid->header()->FilterCell(2);
  // Typed "'h" matches only O'HARA, whose CLAVE C4 shows in column 1.
  cell->setText(QStringLiteral("'h"));
  emit cell->editingFinished();
  EXPECT_EQ(grid->nLen, 1u);
  EXPECT_EQ(Shown(*grid, 0, 1), "C4");
  cell->setText(QString());
  emit cell->editingFinished();
  (void)grid->SetAutoSeek(true);
  // The seek runs on the DESCRIP column and reaches PAPELERIA, whose CLAVE is padded to four
  // characters.
  QTest::keyClicks(grid->view(), QStringLiteral("pap"));
  EXPECT_EQ(memory->engine().FieldGet("CLAVE").text(), "C3  ");
}

// What the table holds for record `record`, read again from the file.
std::string Stored(const std::string& folder, uint32_t record, const char* field) {
  // A separate data source reads the folder, so the value comes from the file and not from the
  // grid's dataset. If the open fails, the "<no abre>" text makes the comparison fail visibly.
  auto source = std::make_shared<TCdxDataSource>(folder);
  TDBFDataSet again(source, "Movs");
  if (!again.Open().ok()) return "<no abre>";
  again.engine().GoTo(record);
  const Value value = again.Get(field);
  // Non-text values are compared in their TextForm, for example an amount with its two decimals.
  // Blanks are trimmed from both ends.
  std::string text = value.is_text() ? value.text() : xbase::TextForm(value);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  return text;
}

TEST_F(XDBBrowseTest, EditsInPlaceSaveEachRowAndTheOwnerMayVetoOrAbandon) {
  auto grid = MakeGrid(dataset_);
  // Every column is made editable, and Enter with nColSel 2 targets NOMBRE. Without lAllowEdit, no
  // editor opens.
  grid->nMarqueeStyle = 4;
  for (const auto& column : grid->aCols()) column->lEditable = true;
  grid->nColSel = 2;
  // Without leave, Enter opens nothing.
  Press(*grid, Qt::Key_Return);
  EXPECT_EQ(grid->editor(), nullptr);
  grid->lAllowEdit = true;
  bool refuse_edit = false, abandon = false;
  std::vector<int> post_keys;
  grid->SetEvent("OnEdit", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([&](auto) {
                   return refuse_edit ? Value::Logical(false) : Value();
                 }))));
  // A reference block lets the handler write args[1], which the grid reads back as lAbort. args[2]
  // is recorded as a number for each call.
  grid->SetEvent("OnPostEdit", kit::Handler::Block(Value::FromBlock(kit::MakeRefBlock([&](std::span<Value> args) {
                   post_keys.push_back(int(args[2].number()));
                   if (abandon) args[1] = Value::Logical(true);  // lAbort, by reference
                   return Value();
                 }))));
  struct Case {
    const char* name;
    uint32_t record;
    int column;
    const char* typed;
    bool refuse, abandon;
    const char* field;
    std::string stored;
  };
  // The 17-character text is cut to the 10-character field and stored as ") .OR. .T.". "123.5" is
  // stored with the field's two decimals. Refused and abandoned edits leave the generated name in
  // place.
  const Case cases[] = {
      {"a name, saved", 3, 2, "PEREZ", false, false, "NOMBRE", "PEREZ"},
      {"text that looks like code stays a value", 4, 2, ") .OR. .T. .OR. (", false, false, "NOMBRE", ") .OR. .T."},
      {"an amount through the picture", 6, 3, "123.5", false, false, "IMPORTE", "123.50"},
      {"OnEdit answers .F.", 7, 2, "NADA", true, false, "NOMBRE", NameOf(7).c_str()},
      {"OnPostEdit sets lAbort", 8, 2, "NADA", false, true, "NOMBRE", NameOf(8).c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    refuse_edit = c.refuse;
    abandon = c.abandon;
    // The grid follows GoTo, so Enter opens the editor on that record's row. nEditMode 1 marks an
    // edit of an existing record.
    dataset_->engine().GoTo(c.record);
    grid->nColSel = c.column;
    Press(*grid, Qt::Key_Return);
    if (c.refuse) {
      EXPECT_EQ(grid->editor(), nullptr);
      EXPECT_EQ(grid->nEditMode, 0);
    } else {
      ASSERT_NE(grid->editor(), nullptr);
      EXPECT_EQ(grid->nEditMode, 1);
      grid->editor()->setText(QString::fromUtf8(c.typed));
      QTest::keyClick(grid->editor(), Qt::Key_Return);
      EXPECT_EQ(grid->nEditMode, 0);
      // Enter saves the row and ends the engine's edit, so each row is written on its own.
      EXPECT_FALSE(dataset_->engine().editing());
    }
    EXPECT_EQ(Stored(folder_.path().string(), c.record, c.field), c.stored);
    EXPECT_EQ(grid->nKeyNo, uint64_t(c.record));
  }
  // OnPostEdit ran once for each of the four cases where an editor opened. It did not run for the
  // case refused by OnEdit.
  EXPECT_EQ(post_keys.size(), 4u);

  // A value the field refuses keeps the editor open with the reason; Esc abandons.
  dataset_->engine().GoTo(10);
  grid->nColSel = 3;
  Press(*grid, Qt::Key_Return);
  ASSERT_NE(grid->editor(), nullptr);
  // "doce" is not a number. The editor stays open and its tooltip gives the reason.
  grid->editor()->setText(QStringLiteral("doce"));
  QTest::keyClick(grid->editor(), Qt::Key_Return);
  ASSERT_NE(grid->editor(), nullptr);
  EXPECT_FALSE(grid->editor()->toolTip().isEmpty());
  EXPECT_EQ(grid->nEditMode, 1);
  QTest::keyClick(grid->editor(), Qt::Key_Escape);
  EXPECT_EQ(grid->nEditMode, 0);
  // After Esc, the file still holds the original amount, formatted with two decimals.
  EXPECT_EQ(Stored(folder_.path().string(), 10, "IMPORTE"), xbase::TextForm(Value::Number(AmountOf(10), 2)));

  // Down past the last row from the keyboard appends a row (no OnPastEof handler); it counts
  // once saved, and the table has it. Abandoned, nothing was added.
  abandon = false;
  // From the last record, Down opens an editor in append mode 2. Esc drops it, and both nLen and
  // RecCount stay at kRecords.
  grid->lAllowAppend = true;
  Press(*grid, Qt::Key_End);
  grid->nColSel = 2;
  Press(*grid, Qt::Key_Down);
  ASSERT_NE(grid->editor(), nullptr);
  EXPECT_EQ(grid->nEditMode, 2);
  QTest::keyClick(grid->editor(), Qt::Key_Escape);
  EXPECT_EQ(grid->nEditMode, 0);
  EXPECT_EQ(grid->nLen, uint64_t(kRecords));
  EXPECT_EQ(dataset_->engine().RecCount(), uint32_t(kRecords));
  Press(*grid, Qt::Key_Down);
  ASSERT_NE(grid->editor(), nullptr);
  EXPECT_EQ(grid->nEditMode, 2);
  EXPECT_EQ(grid->nLen, uint64_t(kRecords));
  // While the new row is being edited, the model shows it as an extra row, but nLen counts it only
  // after it is saved.
  EXPECT_EQ(grid->model()->rowCount(), kRecords + 1);
  grid->editor()->setText(QStringLiteral("NUEVO"));
  QTest::keyClick(grid->editor(), Qt::Key_Return);
  EXPECT_EQ(grid->nEditMode, 0);
  EXPECT_EQ(grid->nLen, uint64_t(kRecords + 1));
  EXPECT_EQ(grid->nKeyNo, uint64_t(kRecords + 1));
  EXPECT_EQ(Stored(folder_.path().string(), kRecords + 1, "NOMBRE"), "NUEVO");
}

TEST_F(XDBBrowseTest, GotoRaisesTheDataSetsChangeEventsAndMovesKeepTheScreenRow) {
  auto grid = MakeGrid(dataset_);
  std::vector<std::string> heard;
  // Each handler records its own name and the text forms of its arguments after the first.
  auto listen = [&](std::string name) {
    return kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([&heard, name](auto args) {
      std::string line = name;
      for (size_t i = 1; i < args.size(); ++i) line += " " + xbase::TextForm(args[i]);
      heard.push_back(line);
      return Value();
    })));
  };
  dataset_->SetEvent("OnPreChange", listen("pre"));
  dataset_->SetEvent("OnPostChange", listen("post"));
  grid->SetEvent("OnChange", listen("change"));
  Press(*grid, Qt::Key_Down);
  Press(*grid, Qt::Key_Down);
  ASSERT_EQ(grid->nRowSel, 3);
  heard.clear();
  // Goto(25) raises the dataset's pre and post change events around the grid's OnChange. The
  // screen row stays 3.
  grid->Goto(25);
  EXPECT_EQ(heard, (std::vector<std::string>{"pre 2 25", "change .T.", "post 2 25"}));
  EXPECT_EQ(grid->nKeyNo, 25u);
  EXPECT_EQ(grid->nRowSel, 3);
  EXPECT_EQ(dataset_->engine().KeyNo(), 25u);
  heard.clear();
  // With false, Goto moves silently. Only one record lies above record 2, so it takes row 2.
  grid->Goto(2, false);
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(grid->nRowSel, 2);  // only one record above it
  EXPECT_EQ(dataset_->engine().RecNo(), 2u);

  // The dataset goes to a record by itself (code 2): the row stays, rows below the last stay
  // empty, and the screen shows the record on that row.
  Press(*grid, Qt::Key_Home);
  // A GoTo made by the dataset keeps row 1, so the screen starts at model row 57 (record 58). Rows
  // below record 60 stay empty.
  dataset_->engine().GoTo(kRecords - 2);
  EXPECT_EQ(grid->nKeyNo, uint64_t(kRecords - 2));
  EXPECT_EQ(grid->nRowSel, 1);
  (void)grid->view()->grab();
  // The row under half a row's height is the top visible model row.
  EXPECT_EQ(grid->view()->rowAt(grid->row_height() / 2), kRecords - 3);
  EXPECT_EQ(Shown(*grid, uint64_t(kRecords - 3), 2), NameOf(kRecords - 2));
  // Down moves the selection to row 2 without scrolling, because the last record is already on
  // screen.
  Press(*grid, Qt::Key_Down);
  EXPECT_EQ(grid->nRowSel, 2);
  EXPECT_EQ(grid->view()->rowAt(grid->row_height() / 2), kRecords - 3);
}

// Row and column dividers each follow their own style: none, a black line, a light-grey line.
TEST_F(XDBBrowseTest, RowAndColumnDividersFollowTheirStyles) {
  auto grid = MakeGrid(dataset_);
  grid->Refresh(false);
  const QRect cell = grid->view()->visualRect(grid->model()->index(3, 1));
  struct Case {
    int rows, columns;
    QColor under, beside;  // the pixel on the cell's bottom edge and on its right edge
  };
  // Away from the text: the top right corner inside the cell.
  const QColor background = grid->view()->viewport()->grab().toImage().pixelColor(cell.right() - 2, cell.top() + 1);
  const Case cases[] = {
      {0, 0, background, background},
      {4, 0, QColor(211, 211, 211), background},
      {0, 1, background, QColor(Qt::black)},
      {1, 4, QColor(Qt::black), QColor(211, 211, 211)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << "/" << c.columns);
    grid->SetDividers(c.rows, c.columns);
    const QImage shot = grid->view()->viewport()->grab().toImage();
    // The bottom-edge pixel is sampled three pixels inside the right edge, so a column line cannot
    // colour it.
    EXPECT_EQ(shot.pixelColor(cell.right() - 3, cell.bottom()), c.under);
    EXPECT_EQ(shot.pixelColor(cell.right(), cell.center().y()), c.beside);
  }
}

TEST_F(XDBBrowseTest, CellsPaintTheirColoursImagesFooterAndEditorsOfListAndButton) {
  auto grid = MakeGrid(dataset_);
  auto images = std::make_shared<kit::XImageList>();
  images->Add(QStringLiteral("bCheck_Ok"), kit::PictureIcon(QStringLiteral("bCheck_Ok")));
  images->Add(QStringLiteral("bCheckX"), kit::PictureIcon(QStringLiteral("bCheckX")));
  grid->oImageList = images;
  // An image column: image 1 for box 0001, else 2; amounts above 50 in red on yellow.
  auto status = std::make_shared<TDBBrwColumn>();
  status->cHeader = QStringLiteral("St");
  status->lImageValue = true;
  status->nAlignment = kit::XBrwColumn::kCenter;
  status->SetEvent("OnGetData", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([this](auto) {
                     return Value::Integer(Current("CAJA") == "0001" ? 1 : 2);
                   }))));
  // Inserting at 1 makes the image column model column 0 and shifts the amount to aCols()[3].
  grid->InsCol(1, status);
  auto& amount = *grid->aCols()[3];
  // An answer of two colours gives the cell a foreground and a background. A NIL answer leaves
  // both roles unset, which the test reads as an invalid QColor.
  amount.SetEvent("OnDrawCell", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([this](auto) {
                    if (dataset_->Get("IMPORTE").number() <= 50) return Value();
                    auto colours = Value::NewArray();
                    colours.array().push_back(Value::Integer(0xFF0000));
                    colours.array().push_back(Value::Integer(0xFFFF00));
                    return colours;
                  }))));
  grid->nMarqueeStyle = 4;
  grid->Refresh(false);
  QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  auto* model = grid->model();
  for (int record = 2; record <= 6; ++record) {
    SCOPED_TRACE(record);
    // In natural order from the top, record r is model row r - 1.
    const QModelIndex shown_status = model->index(record - 1, 0);
    const QModelIndex shown_amount = model->index(record - 1, 3);
    EXPECT_TRUE(model->data(shown_status, Qt::DisplayRole).toString().isEmpty());
    const QIcon icon = model->data(shown_status, Qt::DecorationRole).value<QIcon>();
    // Boxes 0001 fall on records 3 and 6 (record % 3 + 1 == 1). They get image 1; the others get
    // image 2.
    const QIcon expected = images->image(record % 3 + 1 == 1 ? 1 : 2);
    EXPECT_EQ(icon.pixmap(16).toImage(), expected.pixmap(16).toImage());
    const bool red = AmountOf(record) > 50;
    EXPECT_EQ(model->data(shown_amount, Qt::ForegroundRole).value<QColor>(), red ? QColor(Qt::red) : QColor());
    EXPECT_EQ(model->data(shown_amount, Qt::BackgroundRole).value<QColor>(), red ? QColor(Qt::yellow) : QColor());
  }

  // The footer takes the bottom of the data area and shows the columns' footers.
  const int rows_without = grid->RowCount();
  amount.cFooter = QStringLiteral("Total");
  grid->SetFooter(true);
  // The footer takes rows from the data area, and turning it off gives them back.
  EXPECT_LT(grid->RowCount(), rows_without);
  const QImage with_footer = grid->view()->grab().toImage();
  grid->SetFooter(false);
  EXPECT_EQ(grid->RowCount(), rows_without);
  EXPECT_NE(with_footer, grid->view()->grab().toImage());

  // A pick list: Up and Down step through it, nothing else is typed; Enter saves the entry.
  grid->lAllowEdit = true;
  // After the insert, element 1 is the CAJA column.
  auto* box = dynamic_cast<TDBBrwColumn*>(grid->aCols()[1].get());
  box->lEditable = true;
  box->nEditType = kit::XBrwColumn::kEditList;
  box->aEditList = {QStringLiteral("0001"), QStringLiteral("0002"), QStringLiteral("0003")};
  // From 0003, the typed X changes nothing. Three Ups stop at 0001 and one Down reaches 0002,
  // which Enter saves.
  dataset_->engine().GoTo(2);  // box 0003
  grid->nColSel = 2;
  Press(*grid, Qt::Key_Return);
  ASSERT_NE(grid->editor(), nullptr);
  QTest::keyClick(grid->editor(), Qt::Key_X);
  QTest::keyClick(grid->editor(), Qt::Key_Up);
  QTest::keyClick(grid->editor(), Qt::Key_Up);
  QTest::keyClick(grid->editor(), Qt::Key_Up);
  EXPECT_EQ(grid->editor()->text(), QStringLiteral("0001"));
  QTest::keyClick(grid->editor(), Qt::Key_Down);
  QTest::keyClick(grid->editor(), Qt::Key_Return);
  EXPECT_EQ(Stored(folder_.path().string(), 2, "CAJA"), "0002");
  // A button: F2 raises OnEditButton, whose answer goes into the editor.
  auto* name = dynamic_cast<TDBBrwColumn*>(grid->aCols()[2].get());
  name->lEditable = true;
  name->nEditType = kit::XBrwColumn::kEditButton;
  std::vector<std::string> asked;
  name->SetEvent("OnEditButton", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([&](auto args) {
                   asked.push_back(args[1].text());
                   return Value::Text("ELEGIDO");
                 }))));
  grid->nColSel = 3;
  Press(*grid, Qt::Key_Return);
  ASSERT_NE(grid->editor(), nullptr);
  QTest::keyClick(grid->editor(), Qt::Key_F2);
  // The handler receives the record's current name, "OX102" for record 2.
  EXPECT_EQ(asked, std::vector<std::string>{NameOf(2)});
  EXPECT_EQ(grid->editor()->text(), QStringLiteral("ELEGIDO"));
  QTest::keyClick(grid->editor(), Qt::Key_Return);
  EXPECT_EQ(Stored(folder_.path().string(), 2, "NOMBRE"), "ELEGIDO");

  // The context menu asked for over the rows.
  std::vector<std::string> menus;
  grid->SetEvent("OnContextMenu", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([&](auto args) {
                   menus.push_back(xbase::TextForm(args[1]) + "," + xbase::TextForm(args[2]));
                   return Value();
                 }))));
  // A keyboard menu event at viewport point (30, 12) must reach OnContextMenu with those
  // coordinates as its arguments.
  QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(30, 12), grid->view()->viewport()->mapToGlobal(QPoint(30, 12)));
  QApplication::sendEvent(grid->view()->viewport(), &menu);
  EXPECT_EQ(menus, std::vector<std::string>{"30,12"});
}

TEST_F(XDBBrowseTest, Screenshot) {
  auto grid = MakeGrid(dataset_, 12);
  grid->SetFilterBar(true);
  (void)grid->SetAutoOrder(true);
  // The view combines an ascending sort on NOMBRE, a selection spread across a filter change, a
  // footer and an open editor.
  grid->HeaderClicked(2);
  grid->nMarqueeStyle = 6;
  Press(*grid, Qt::Key_Down);
  Press(*grid, Qt::Key_Down, Qt::ShiftModifier);
  Press(*grid, Qt::Key_Down, Qt::ShiftModifier);
  // The IMPORTE filter is set while the selection is being extended with Shift+Down.
  grid->header()->FilterCell(3)->setText(QStringLiteral(">10"));
  emit grid->header()->FilterCell(3)->editingFinished();
  Press(*grid, Qt::Key_Down, Qt::ShiftModifier);
  Press(*grid, Qt::Key_Down, Qt::ShiftModifier);
  grid->aCols()[2]->cFooter = QStringLiteral("1,234.50");
  grid->SetFooter(true);
  // An editor open over an amount.
  grid->lAllowEdit = true;
  grid->aCols()[2]->lEditable = true;
  ASSERT_TRUE(grid->Edit(true));
  grid->editor()->setText(QStringLiteral("75.25"));
  const QImage shot = form_->widget()->grab().toImage();
  EXPECT_FALSE(shot.isNull());
  // What the user reads: the editor over the amount, the filter typed, the total, the marks.
  EXPECT_TRUE(grid->editor()->isVisible());
  EXPECT_EQ(grid->editor()->text(), QStringLiteral("75.25"));
  EXPECT_EQ(grid->header()->FilterCell(3)->text(), QStringLiteral(">10"));
  EXPECT_EQ(grid->aCols()[2]->cFooter, QStringLiteral("1,234.50"));
  EXPECT_FALSE(grid->aSelected.empty());
  // The image is saved to the system's temporary folder so it can be looked at.
  const std::string path = (std::filesystem::temp_directory_path() / "xdbbrowse.png").string();
  EXPECT_TRUE(shot.save(QString::fromStdString(path)));
}

}  // namespace
