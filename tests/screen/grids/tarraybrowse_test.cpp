/*
 * Exercises TArrayBrowse, the grid that shows and edits rows held in aArrayData. Each test builds
 * its grid with MakeGrid, which loads four sample rows under four headers, makes every column
 * editable, shows the form and paints once, so the view has rows and geometry before keys arrive.
 * Tests then drive the grid by key clicks, header clicks or direct calls, and read back
 * aArrayData, the trimmed CellText and which editor holds focus. Rows passed to CellText are
 * 0-based; column numbers, GetValue rows and nArrayAt are 1-based.
 */
#include "screen/grids/tarraybrowse.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/kit/forms/x_form.h"
#include "platform/kit/grid/browse_model.h"
#include "platform/kit/grid/x_header.h"
#include "screen/grids/tgridedit.h"
#include "support/qt_application.h"

namespace {

using xbase::Value;

// Leche and Sal share the total 10, and Pan and Arroz share the place caja, so a stable sort and a
// filter each meet two tied rows. The last column's distinct letters tell lookups by column number
// apart.
XArrayBrowse::Rows SampleRows() {
  return {{Value::Text("Pan"), Value::Integer(30), Value::Text("caja"), Value::Text("a")},
          {Value::Text("Leche"), Value::Integer(10), Value::Text("nevera"), Value::Text("b")},
          {Value::Text("Arroz"), Value::Integer(20), Value::Text("caja"), Value::Text("c")},
          {Value::Text("Sal"), Value::Integer(10), Value::Text("armario"), Value::Text("d")}};
}

class TArrayBrowseTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (form_) form_->Close(true);
  }

  // The form is kept in form_ so TearDown can close it. processEvents, Refresh(false) and grab run
  // a layout and a paint before the test starts. nMarqueeStyle 4 is set here, and some tests
  // override it.
  std::shared_ptr<TArrayBrowse> MakeGrid(XArrayBrowse::Rows rows = SampleRows(), int width = 420) {
    form_ = std::make_shared<kit::XForm>();
    form_->New();
    form_->SetClientSize(width, 220);
    auto grid = kit::CreateControl<TArrayBrowse>(*form_);
    grid->SetBounds(0, 0, width, 220);
    grid->nMarqueeStyle = 4;
    grid->SetArray(std::move(rows), {QStringLiteral("Nombre"), QStringLiteral("Total"), QStringLiteral("Lugar"),
                                     QStringLiteral("Nota")});
    // Every column is made editable, so a row edit opens one editor per column, which EditorOf
    // checks later.
    for (const auto& column : grid->aCols()) column->lEditable = true;
    form_->Show();
    QApplication::processEvents();
    grid->Refresh(false);
    (void)grid->view()->grab();
    return grid;
  }
  // The index is 1-based: Column(grid, 2) is aCols()[1], the Total column.
  TArrayBrwColumn& Column(TArrayBrowse& grid, int index) {
    return dynamic_cast<TArrayBrwColumn&>(*grid.aCols()[size_t(index) - 1]);
  }
  // Answers the cHeader of the column whose TGridEdit has focus. Any other focused widget, or an
  // editor with no column, reads as "(grid)".
  static QString Focused() {
    auto* edit = dynamic_cast<TGridEdit*>(QApplication::focusWidget());
    return edit != nullptr && edit->column() != nullptr ? edit->column()->cHeader : QStringLiteral("(grid)");
  }
  // The text is trimmed so padded cell text compares with plain names. Row is 0-based and column
  // 1-based, so Cell(grid, 1, 1) is Leche's name.
  static std::string Cell(TArrayBrowse& grid, uint64_t row, int column) {
    return grid.CellText(row, column).trimmed().toStdString();
  }

  testing_support::QtApplication app_;
  std::shared_ptr<kit::XForm> form_;
};

TEST_F(TArrayBrowseTest, ModelPassesTheTesterAndHeaderClicksSortStablyBothWays) {
  auto grid = MakeGrid();
  // With Fatal reporting, the tester stops the test at the first broken model rule, here and after
  // each later change while it lives.
  QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_EQ(grid->model()->rowCount(), 4);
  EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Total"));
  EXPECT_EQ(Cell(*grid, 1, 1), "Leche");
  grid->lAutoOrder = true;
  QTest::keyClick(grid->view(), Qt::Key_Down);  // on Leche
  // With lAutoOrder on, a click on column 2 sorts ascending by Total: the totals 30, 10, 20, 10
  // become 10, 10, 20, 30.
  grid->HeaderClicked(2);
  // Equal totals keep their order: Leche before Sal.
  const char* ascending[] = {"Leche", "Sal", "Arroz", "Pan"};
  for (int row = 0; row < 4; ++row) EXPECT_EQ(Cell(*grid, uint64_t(row), 1), ascending[row]);
  EXPECT_EQ(grid->aCols()[1]->nSort, 1);
  // Down left the cursor on Leche at row 1. After the sort Leche is row 0, and GetValue with no
  // row still reads Leche; the header is matched in any case.
  EXPECT_EQ(grid->GetValue(Value::Text("NOMBRE")).text(), "Leche");  // the current row moved with its row
  // A second click on the same column reverses the order and sets nSort to -1. The tied 10s still
  // keep Leche before Sal.
  grid->HeaderClicked(2);
  const char* descending[] = {"Pan", "Arroz", "Leche", "Sal"};
  for (int row = 0; row < 4; ++row) EXPECT_EQ(Cell(*grid, uint64_t(row), 1), descending[row]);
  EXPECT_EQ(grid->aCols()[1]->nSort, -1);
}

TEST_F(TArrayBrowseTest, FilterBarKeepsRowsHoldingEveryTypedTextInAnyCase) {
  auto grid = MakeGrid();
  grid->SetFilterBar(true);
  struct Case {
    const char* place;
    const char* total;
    std::vector<std::string> names;
  };
  // Each case sets the Lugar and Total filter cells together, and a row must contain every
  // non-empty text, case ignored. So "caja" plus "3" keeps only Pan (30), not Arroz (20).
  const Case cases[] = {
      {"CAJ", "", {"Pan", "Arroz"}},
      {"caja", "3", {"Pan"}},
      {"') .or. .t. .or. ('", "", {}},  // a value, never an expression
      {"", "1", {"Leche", "Sal"}},
      {"", "", {"Pan", "Leche", "Arroz", "Sal"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    grid->aCols()[2]->cFilter = QString::fromUtf8(c.place);
    grid->aCols()[1]->cFilter = QString::fromUtf8(c.total);
    grid->SetFilter(3);
    std::vector<std::string> shown;
    // After SetFilter, nLen counts the rows left, and CellText walks only those.
    for (uint64_t row = 0; row < grid->nLen; ++row) shown.push_back(Cell(*grid, row, 1));
    EXPECT_EQ(shown, c.names);
  }
}

TEST_F(TArrayBrowseTest, KeysStartRowEditsAsTheKeyMapSays) {
  struct Case {
    const char* name;
    int marquee;
    bool allow_edit;
    int column;  // selected before the key
    Qt::Key key;
    QString typed;
    bool edits;      // a row edit runs after the key
    QString focus;   // header of the focused editor
    QString holds;   // that editor's text
  };
  // In the letter cases, the key's own character starts the editor's text. On column 3 the editor
  // starts with "x" and the test types "y" to reach "xy". Marquee 5 starts at Nombre whatever
  // column is selected, and plus, minus and F12 start nothing.
  const Case cases[] = {
      {"Enter", 4, true, 1, Qt::Key_Return, {}, true, "Nombre", "Pan"},
      {"letter on a later column", 4, true, 3, Qt::Key_X, "x", true, "Lugar", "xy"},
      {"letter on the first column", 4, true, 1, Qt::Key_X, "x", true, "Nombre", "x"},
      {"row marquee", 5, true, 3, Qt::Key_X, "x", true, "Nombre", "x"},
      {"editing not allowed", 4, false, 1, Qt::Key_Return, {}, false, "(grid)", {}},
      {"plus is passed on", 4, true, 1, Qt::Key_Plus, "+", false, "(grid)", {}},
      {"minus is passed on", 4, true, 1, Qt::Key_Minus, "-", false, "(grid)", {}},
      {"F12 is passed on", 4, true, 1, Qt::Key_F12, {}, false, "(grid)", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh grid per case keeps one case's row edit from reaching the next.
    auto grid = MakeGrid();
    grid->nMarqueeStyle = c.marquee;
    grid->lAllowEdit = c.allow_edit;
    grid->nColSel = c.column;
    grid->view()->setFocus();
    QTest::keyClick(grid->view(), c.key, Qt::NoModifier);
    // lMultiEdit reports whether a row edit is running after the key.
    EXPECT_EQ(grid->lMultiEdit, c.edits);
    EXPECT_EQ(Focused(), c.focus);
    if (c.edits) {
      auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
      ASSERT_NE(edit, nullptr);
      // The key already put the first character of holds into the editor, so only the rest,
      // mid(1), is typed.
      if (!c.typed.isEmpty()) QTest::keyClicks(edit, c.holds.mid(1));  // typing goes on after the key
      EXPECT_EQ(edit->text(), c.holds);
      // aRowOriginal holds one entry per column of the edited row, four here.
      EXPECT_EQ(grid->aRowOriginal.size(), 4u);
      EXPECT_NE(grid->EditorOf(grid->aCols()[1].get()), nullptr);  // every column's editor is open
    }
  }
}

TEST_F(TArrayBrowseTest, EmptyGridRaisesOnPastEofBeforeEditing) {
  auto grid = MakeGrid();
  grid->SetArray({});  // the columns stay
  int past_eof = 0;
  // The native block counts each OnPastEof raised.
  grid->SetEvent("OnPastEof", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([&](auto) {
                   ++past_eof;
                   return Value();
                 }))));
  grid->lAllowEdit = true;
  // With no rows, a letter key raises OnPastEof once instead of opening editors.
  QTest::keyClick(grid->view(), Qt::Key_A);
  EXPECT_EQ(past_eof, 1);
  EXPECT_FALSE(grid->lMultiEdit);
}

TEST_F(TArrayBrowseTest, TabSkipsColumnsThatAreNotTabStopsAndShiftTabDoesNot) {
  auto grid = MakeGrid();
  grid->lAllowEdit = true;
  // Total is taken out of the tab order.
  Column(*grid, 2).lTabStop = false;
  // Edit(true) opens a row edit on the current row, Pan, with focus on Nombre.
  ASSERT_TRUE(grid->Edit(true));
  ASSERT_EQ(Focused(), QStringLiteral("Nombre"));
  auto* first = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  first->setText(QStringLiteral("Pan integral"));
  // Tab from Nombre skips Total and lands on Lugar.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(Focused(), QStringLiteral("Lugar"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(Focused(), QStringLiteral("Nota"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // no wrap
  EXPECT_EQ(Focused(), QStringLiteral("Nota"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(Focused(), QStringLiteral("Lugar"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);  // back ignores tab stops
  EXPECT_EQ(Focused(), QStringLiteral("Total"));
  EXPECT_TRUE(grid->lMultiEdit);
  // Enter writes every editor into the row.
  qobject_cast<QLineEdit*>(QApplication::focusWidget())->setText(QStringLiteral("45"));
  // Enter stores "45" from the Total editor as the number 45, and the edited Nombre text as well,
  // then ends the row edit.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(grid->lMultiEdit);
  EXPECT_EQ(grid->aArrayData[0][0].text(), "Pan integral");
  EXPECT_EQ(grid->aArrayData[0][1].number(), 45);
  EXPECT_EQ(Cell(*grid, 0, 1), "Pan integral");

  // Esc puts the row back as it was.
  ASSERT_TRUE(grid->Edit(true));
  qobject_cast<QLineEdit*>(QApplication::focusWidget())->setText(QStringLiteral("Otro"));
  // Esc goes to the Total editor while Nombre holds "Otro", and the whole row still reverts.
  QTest::keyClick(grid->EditorOf(grid->aCols()[1].get()), Qt::Key_Escape);
  EXPECT_EQ(grid->aArrayData[0][0].text(), "Pan integral");
  EXPECT_FALSE(grid->lMultiEdit);
}

TEST_F(TArrayBrowseTest, ValuesByHeaderObjectOrNumber) {
  auto grid = MakeGrid();
  // SelfValue gives the column itself as a value, used by the "object" case below.
  const Value total_column = grid->aCols()[1]->SelfValue();
  struct Case {
    const char* name;
    Value column;
    std::optional<uint64_t> at;
    Value expected;
  };
  // The optional row is 1-based and defaults to the current row. TOTAL alone reads Pan's 30, lugar
  // at 2 reads Leche's nevera, and column 4 at 3 reads Arroz's c. A row past the end, an unknown
  // header or column 0 gives nil.
  const Case cases[] = {
      {"header in any case", Value::Text("TOTAL"), {}, Value::Integer(30)},
      {"header of another row", Value::Text("lugar"), 2, Value::Text("nevera")},
      {"object", total_column, 4, Value::Integer(10)},
      {"number", Value::Integer(4), 3, Value::Text("c")},
      {"row outside", Value::Text("Total"), 9, Value()},
      {"no such header", Value::Text("Precio"), {}, Value()},
      {"column zero", Value::Integer(0), {}, Value()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Value got = grid->GetValue(c.column, c.at);
    // TypeLetter compares kinds first, so a nil result cannot pass for a number or a text.
    EXPECT_EQ(got.TypeLetter(), c.expected.TypeLetter());
    if (c.expected.is_number()) {
      EXPECT_EQ(got.number(), c.expected.number());
    }
    if (c.expected.is_text()) {
      EXPECT_EQ(got.text(), c.expected.text());
    }
  }
  // SetValue answers the value replaced and ignores what names no column or row.
  EXPECT_EQ(grid->SetValue(Value::Text("total"), Value::Integer(99), 2).number(), 10);
  EXPECT_EQ(grid->aArrayData[1][1].number(), 99);
  EXPECT_TRUE(grid->SetValue(Value::Text("Precio"), Value::Integer(1)).is_nil());
  EXPECT_TRUE(grid->SetValue(Value::Text("Total"), Value::Integer(1), 9).is_nil());
  // None of the ignored calls added a row.
  EXPECT_EQ(grid->aArrayData.size(), 4u);
  // Without a repaint the cell still shows the old text.
  EXPECT_EQ(Cell(*grid, 1, 2), "10");
  // While a row edit runs, the current row's value is its editor's.
  grid->lAllowEdit = true;
  ASSERT_TRUE(grid->Edit(true));
  grid->EditorOf(grid->aCols()[1].get())->setText(QStringLiteral("77"));
  // The editor's text "77" is read back as the number 77.
  EXPECT_EQ(grid->GetValue(Value::Text("Total")).number(), 77);
  // The answer is 30, Pan's stored total, not the 77 in the editor; the editor then shows 5.
  EXPECT_EQ(grid->SetValue(Value::Text("Total"), Value::Integer(5)).number(), 30);
  EXPECT_EQ(grid->EditorOf(grid->aCols()[1].get())->text(), QStringLiteral("5"));
  EXPECT_FALSE(grid->RowEmpty());
}

TEST_F(TArrayBrowseTest, RowKeysChangeNothingUntilSwappingIsOn) {
  auto grid = MakeGrid();
  grid->nMarqueeStyle = 6;
  // Reads aArrayData directly, so it gives the stored order rather than the view's.
  auto names = [&] {
    std::vector<std::string> shown;
    for (const auto& row : grid->aArrayData) shown.push_back(row[0].text());
    return shown;
  };
  const std::vector<std::string> original = {"Pan", "Leche", "Arroz", "Sal"};
  // Two Downs put the cursor on row 3, Arroz. Ctrl+X and Ctrl+V change nothing yet, and Ctrl+Up
  // only moves to row 2.
  QTest::keyClick(grid->view(), Qt::Key_Down);
  QTest::keyClick(grid->view(), Qt::Key_Down);
  QTest::keyClick(grid->view(), Qt::Key_X, Qt::ControlModifier);
  QTest::keyClick(grid->view(), Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(grid->view(), Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(names(), original);
  EXPECT_EQ(grid->nArrayAt, 2u);  // Ctrl+Up still moves up

  grid->lSwapRows = true;
  QTest::keyClick(grid->view(), Qt::Key_Up, Qt::ControlModifier);  // Leche goes first, the cursor with it
  EXPECT_EQ(names(), (std::vector<std::string>{"Leche", "Pan", "Arroz", "Sal"}));
  EXPECT_EQ(grid->nArrayAt, 1u);
  QTest::keyClick(grid->view(), Qt::Key_End);
  QTest::keyClick(grid->view(), Qt::Key_Down, Qt::ControlModifier);  // last row: nothing to swap
  EXPECT_EQ(names(), (std::vector<std::string>{"Leche", "Pan", "Arroz", "Sal"}));

  // Cut exactly the selected rows (Leche and Arroz), paste them above Sal in their order.
  grid->aSelected = {3, 1};
  grid->CutRow();
  EXPECT_EQ(names(), (std::vector<std::string>{"Pan", "Sal"}));
  ASSERT_EQ(grid->aCutRows.size(), 2u);
  // BookMark(2) makes Sal, now row 2, the current row, and PasteRow inserts the cut rows above it.
  grid->BookMark(2);
  grid->Refresh(false);
  grid->PasteRow();
  EXPECT_EQ(names(), (std::vector<std::string>{"Pan", "Leche", "Arroz", "Sal"}));
  // The paste empties aCutRows.
  EXPECT_TRUE(grid->aCutRows.empty());
}

TEST_F(TArrayBrowseTest, ScreenshotOfARowEdit) {
  auto grid = MakeGrid();
  grid->lAllowEdit = true;
  Column(*grid, 2).lTabStop = false;
  QTest::keyClick(grid->view(), Qt::Key_Down);
  grid->nColSel = 3;
  // With the cursor on Leche and column 3 selected, N opens the row edit of Leche's row with focus
  // on Lugar.
  QTest::keyClick(grid->view(), Qt::Key_N);
  ASSERT_TRUE(grid->lMultiEdit);
  const QImage shot = form_->widget()->grab().toImage();
  EXPECT_FALSE(shot.isNull());
  // What the user reads: the row's editors hold its values, the typed key in the focused one.
  EXPECT_EQ(Focused(), QStringLiteral("Lugar"));
  ASSERT_NE(grid->EditorOf(grid->aCols()[0].get()), nullptr);
  EXPECT_EQ(grid->EditorOf(grid->aCols()[0].get())->text(), QStringLiteral("Leche"));
  // startsWith checks only the key's n, whatever else the editor holds.
  EXPECT_TRUE(grid->EditorOf(grid->aCols()[2].get())->text().startsWith(QLatin1Char('n')));
  // Row 0, Pan, is untouched by the edit of row 1.
  EXPECT_EQ(Cell(*grid, 0, 1), "Pan");
  // The image is saved in the system temp folder as tarraybrowse.png.
  EXPECT_TRUE(shot.save(QString::fromStdString((std::filesystem::temp_directory_path() / "tarraybrowse.png").string())));
}

}  // namespace
