/*
 * Covers TBrwColumn and the editor, header and chooser it brings to a grid. It checks how an
 * alignment value splits into data and title parts, the column chooser, widths after hiding,
 * trimmed display text, title right clicks, GetPos and TGridEdit keys. The fixture switches the
 * default locale to Spanish (Mexico) for each test and restores the earlier one in its destructor.
 * MakeGrid fills a TArrayBrowse with three rows whose cell at 0-based row r and column c holds
 * r*10+c, under headers C1, C2 and so on. BoxDriver answers each modal box a call opens and counts
 * them.
 */
#include "screen/grids/tbrwcolumn.h"

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include "platform/kit/app/captions.h"
#include "platform/kit/app/x_app_data.h"
#include "platform/kit/controls/check_tree_model.h"
#include "platform/kit/forms/x_form.h"
#include "platform/kit/grid/browse_model.h"
#include "platform/kit/grid/x_header.h"
#include "platform/xbase/error.h"
#include "platform/xbase/registry.h"
#include "screen/grids/tarraybrowse.h"
#include "screen/grids/tgridedit.h"
#include "screen/grids/theader.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"

namespace {

using testing_support::BoxDriver;
using testing_support::Click;
using xbase::Value;

class TBrwColumnTest : public ::testing::Test {
 protected:
  // saved_locale_ is built before this body runs, so it holds the default in force before the
  // switch.
  TBrwColumnTest() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico)); }
  ~TBrwColumnTest() override {
    if (form_) form_->Close(true);
    QLocale::setDefault(saved_locale_);
  }

  std::shared_ptr<TArrayBrowse> MakeGrid(int columns = 4) {
    form_ = std::make_shared<kit::XForm>();
    form_->New();
    form_->SetClientSize(420, 200);
    auto grid = kit::CreateControl<TArrayBrowse>(*form_);
    grid->SetBounds(0, 0, 420, 200);
    grid->nMarqueeStyle = 4;
    XArrayBrowse::Rows rows;
    for (int row = 0; row < 3; ++row) {
      std::vector<Value> cells;
      // Row 2, column 3 holds 23; row 0, column 0 holds 0, the value F3 is asked about later.
      for (int column = 0; column < columns; ++column) cells.push_back(Value::Integer(row * 10 + column));
      rows.push_back(cells);
    }
    std::vector<QString> heads;
    for (int column = 0; column < columns; ++column) heads.push_back(QStringLiteral("C%1").arg(column + 1));
    grid->SetArray(std::move(rows), heads);
    for (const auto& column : grid->aCols()) column->lEditable = true;
    form_->Show();
    QApplication::processEvents();
    return grid;
  }
  // Opens the editor of display column `column` alone.
  TGridEdit* OpenEditor(TArrayBrowse& grid, int column) {
    // The column is looked up among the displayed ones, 1-based, and nColSel points at it before
    // Edit.
    grid.nColSel = column;
    auto& array_column = dynamic_cast<TArrayBrwColumn&>(*grid.aDisplay()[size_t(column) - 1]);
    EXPECT_TRUE(array_column.Edit());
    return grid.EditorOf(&array_column);
  }
  static std::vector<bool> Visible(TArrayBrowse& grid) {
    // Reads lVisible of every column in aCols order, hidden ones included.
    std::vector<bool> visible;
    for (const auto& column : grid.aCols()) visible.push_back(column->lVisible);
    return visible;
  }

  QLocale saved_locale_;
  testing_support::QtApplication app_;
  std::shared_ptr<kit::XForm> form_;
};

TEST_F(TBrwColumnTest, AlignmentValuesSplitIntoDataAndTitle) {
  struct Case {
    int value;
    int data;
    int title;
    Qt::Alignment data_alignment;
    Qt::Alignment title_alignment;
  };
  // Each value splits into a data part and a title part. 66 gives data 2, drawn right, and title
  // 6, centred. 18 gives data 2 and title 0, drawn left. 48 keeps 48 as its title, also drawn
  // left.
  const Case cases[] = {
      {34, 2, 2, Qt::AlignRight, Qt::AlignRight},
      {66, 2, 6, Qt::AlignRight, Qt::AlignHCenter},
      {48, 0, 48, Qt::AlignLeft, Qt::AlignLeft},
      {6, 6, 6, Qt::AlignHCenter, Qt::AlignHCenter},
      {18, 2, 0, Qt::AlignRight, Qt::AlignLeft},
  };
  auto grid = MakeGrid();
  auto& column = dynamic_cast<TBrwColumn&>(*grid->aCols()[0]);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(VALIGNMENT(c.value), c.data);
    EXPECT_EQ(VHEADALIGNMENT(c.value), c.title);
    // SetAlignment answers the value it was given. The model then reports the alignment through
    // TextAlignmentRole for the cell and the title.
    EXPECT_EQ(column.SetAlignment(c.value), c.value);
    const auto data = grid->model()->index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
    const auto title = grid->model()->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
    // Only the horizontal bits are compared, so any vertical alignment the model adds does not
    // matter.
    EXPECT_EQ(data & Qt::AlignHorizontal_Mask, c.data_alignment);
    EXPECT_EQ(title & Qt::AlignHorizontal_Mask, c.title_alignment);
  }
  // Expressions reach both through the safe registry.
  RegisterColumnFunctions();
  EXPECT_TRUE(xbase::SafeRegistry().Has("VALIGNMENT"));
  EXPECT_TRUE(xbase::SafeRegistry().Has("VHEADALIGNMENT"));
}

TEST_F(TBrwColumnTest, EveryGridGetsTheSystemsColumnsEditorAndHeader) {
  auto grid = MakeGrid();
  EXPECT_NE(dynamic_cast<TArrayBrwColumn*>(grid->aCols()[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<THeader*>(grid->header()), nullptr);
  // A plain TBrowse made on the same form also gets TBrwColumn columns and a THeader.
  auto plain = kit::CreateControl<TBrowse>(*form_);
  EXPECT_NE(dynamic_cast<TBrwColumn*>(plain->AddCol().get()), nullptr);
  EXPECT_NE(dynamic_cast<THeader*>(plain->header()), nullptr);
  EXPECT_NE(dynamic_cast<TGridEdit*>(OpenEditor(*grid, 1)), nullptr);
}

TEST_F(TBrwColumnTest, TheColumnChooserShowsWhatIsCheckedAndKeepsThreeColumns) {
  struct Case {
    const char* name;
    int columns;
    std::vector<int> uncheck;  // item rows under "Todos"
    bool ok;
    std::vector<bool> visible;
  };
  const Case cases[] = {
      {"one left: the first three show", 5, {0, 1, 3, 4}, true, {true, true, true, false, false}},
      {"cancel changes nothing", 5, {0, 1, 2, 3}, false, {true, true, true, true, true}},
      {"two columns: both show", 2, {0}, true, {true, true}},
      {"one hidden", 4, {2}, true, {true, true, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto grid = MakeGrid(c.columns);
    QSize size;
    bool first_bold = false;
    BoxDriver driver([&](QWidget* box) {
      size = box->size();
      auto* tree = box->findChild<QTreeView*>();
      QAbstractItemModel* model = tree->model();
      const QModelIndex all = model->index(0, 0);
      EXPECT_EQ(all.data().toString(), QStringLiteral("Todos"));
      // Records whether the first column's item is drawn bold.
      first_bold = model->index(0, 0, all).data(Qt::FontRole).value<QFont>().bold();
      for (int row : c.uncheck) model->setData(model->index(row, 0, all), Qt::Unchecked, Qt::CheckStateRole);
      // Closes the box by pressing the button with the standard OK or Cancel caption.
      Click(box, kit::StandardCaption(c.ok ? kit::Caption::kOk : kit::Caption::kCancel));
    });
    // SetColumns answers 1 after OK and after Cancel alike.
    EXPECT_EQ(dynamic_cast<TBrwColumn&>(*grid->aCols()[0]).SetColumns(), 1);
    EXPECT_EQ(driver.shown(), 1);
    EXPECT_EQ(Visible(*grid), c.visible);
    EXPECT_EQ(size.width(), 201);
    EXPECT_EQ(size.height(), int(std::lround((c.columns + 1) * 16.8)) + 23);
    EXPECT_TRUE(first_bold);
  }
  // "Todos" unchecks every column; a grid that may not hide columns opens nothing.
  auto grid = MakeGrid(3);
  BoxDriver all([&](QWidget* box) {
    QAbstractItemModel* model = box->findChild<QTreeView*>()->model();
    // Unchecking the root unchecks every column.
    model->setData(model->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
    Click(box, kit::StandardCaption(kit::Caption::kOk));
  });
  dynamic_cast<TBrwColumn&>(*grid->aCols()[0]).SetColumns();
  EXPECT_EQ(Visible(*grid), (std::vector<bool>{true, true, true}));  // none left: the first three
  grid->aCols()[2]->lVisible = false;
  // With lAllowColHiding off, SetColumns opens no box, so all.shown() stays at the one earlier
  // box.
  grid->lAllowColHiding = false;
  dynamic_cast<TBrwColumn&>(*grid->aCols()[0]).SetColumns();
  EXPECT_EQ(all.shown(), 1);
}

TEST_F(TBrwColumnTest, AColumnHiddenOrShownBeforeARefreshLeavesEveryColumnItsOwnWidth) {
  auto grid = MakeGrid(4);
  const int widths[] = {30, 50, 90, 70};
  for (int i = 0; i < 4; ++i) grid->aCols()[size_t(i)]->nWidth = widths[i];
  grid->UpdateColumns();
  auto shown = [&] {
    std::vector<int> shown;
    // Counts the view model's columns, so a hidden column is absent rather than a zero-width
    // section.
    for (int i = 0; i < grid->view()->model()->columnCount(); ++i) shown.push_back(grid->view()->columnWidth(i));
    return shown;
  };
  grid->aCols()[1]->lVisible = false;
  grid->Refresh();
  // With column 2 hidden, the others keep 30, 90 and 70 instead of taking over the widths of the
  // columns before them.
  EXPECT_EQ(shown(), (std::vector<int>{30, 90, 70}));
  grid->aCols()[1]->lVisible = true;
  grid->Refresh();
  EXPECT_EQ(shown(), (std::vector<int>{30, 50, 90, 70}));
}

TEST_F(TBrwColumnTest, TrailingBlanksOfALeftAlignedTextAreNotShown) {
  auto grid = MakeGrid(2);
  // The first text is FACTURA padded with 43 blanks to 50 characters.
  XArrayBrowse::Rows rows = {{Value::Text("FACTURA" + std::string(43, ' ')), Value::Text("12  ")}};
  grid->SetArray(std::move(rows), {QStringLiteral("Comprobante"), QStringLiteral("Importe")});
  grid->aCols()[0]->nAlignment = kit::XBrwColumn::kLeft;
  grid->aCols()[1]->nAlignment = kit::XBrwColumn::kRight;
  QAbstractItemModel* model = grid->view()->model();
  // The left-aligned text loses its trailing blanks, while the right-aligned "12  " is shown as
  // stored.
  EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("FACTURA"));
  EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("12  "));
}

TEST_F(TBrwColumnTest, ARightClickOnATitleOpensTheChooserUnlessTheColumnHasAHandler) {
  auto grid = MakeGrid(3);
  BoxDriver driver([](QWidget* box) { Click(box, kit::StandardCaption(kit::Caption::kCancel)); });
  QHeaderView* header = grid->view()->horizontalHeader();
  // The point is five pixels inside the second title, from its left edge.
  const QPoint second(header->sectionViewportPosition(1) + 5, 5);
  // Without a handler, a right click opens the chooser, which the driver cancels.
  QTest::mouseClick(header->viewport(), Qt::RightButton, {}, second);
  EXPECT_EQ(driver.shown(), 1);
  int handled = 0;
  grid->aCols()[1]->SetEvent("OnHeaderRClick", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([&](auto) {
                               ++handled;
                               return Value();
                             }))));
  // With OnHeaderRClick set on that column, the handler runs and no second box opens.
  QTest::mouseClick(header->viewport(), Qt::RightButton, {}, second);
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(driver.shown(), 1);
}

TEST_F(TBrwColumnTest, GetPosIsTheRightEdgeAtTheTopOfTheSelectedRow) {
  auto grid = MakeGrid();
  // Down makes row 1 (0-based) the selected row.
  QTest::keyClick(grid->view(), Qt::Key_Down);
  QTableView* table = grid->view();
  // The title's divider on the right of the second column, one row height below the titles.
  QHeaderView* titles = table->horizontalHeader();
  const int divider = titles->mapTo(table, QPoint(titles->sectionViewportPosition(1) + titles->sectionSize(1), 0)).x();
  // Takes the right edge of the second title in table coordinates and one row height below the
  // titles' bottom, the top of row 1, then maps the point to screen coordinates.
  const QPoint expected = table->mapToGlobal(QPoint(divider, titles->geometry().bottom() + 1 + grid->row_height()));
  EXPECT_EQ(dynamic_cast<TBrwColumn&>(*grid->aCols()[1]).GetPos(), expected);
}

TEST_F(TBrwColumnTest, GridEditKeys) {
  auto grid = MakeGrid();
  // Wraps a callback as an event handler. The callback gets the handler's second argument, or nil
  // when fewer than two are passed.
  auto handler = [](std::function<Value(const Value&)> answer) {
    return kit::Handler::Block(Value::FromBlock(
        xbase::MakeNativeBlock([answer](std::span<const Value> args) { return answer(args.size() > 1 ? args[1] : Value()); })));
  };
  // F3's answer becomes the cell.
  TGridEdit* editor = OpenEditor(*grid, 1);
  Value asked;
  // F3 raises OnBtnClicF3 with the cell's value, 0 for C1 in row 0, and the answer X becomes the
  // editor's text.
  editor->events.Assign("OnBtnClicF3", handler([&](const Value& value) {
                          asked = value;
                          return Value::Text("X");
                        }));
  QTest::keyClick(editor, Qt::Key_F3);
  EXPECT_EQ(editor->text(), QStringLiteral("X"));
  EXPECT_EQ(asked.text(), "0");

  // Ctrl+Plus and Ctrl+Minus in a numeric cell; a failing handler changes nothing.
  editor->Cargo = Value::Text("%");
  editor->setText(QStringLiteral("10"));
  editor->events.Assign("OnCtrlPlus", handler([](const Value& value) { return Value::Number(value.number() + 1); }));
  editor->events.Assign("OnCtrlMinus", handler([](const Value&) -> Value {
                          throw xbase::Error(xbase::NewError(xbase::ErrorCode::kArgument, "falla", ""));
                        }));
  // OnCtrlPlus gets 10 and answers 11. The throwing OnCtrlMinus does not escape the key press and
  // leaves 11 in place.
  QTest::keyClick(editor, Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_EQ(editor->text(), QStringLiteral("11"));
  QTest::keyClick(editor, Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_EQ(editor->text(), QStringLiteral("11"));
  // Not numeric: the kit's editor has the key.
  editor->Cargo = Value::Text("C");
  QTest::keyClick(editor, Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_EQ(editor->text(), QStringLiteral("11"));
  // F9 without "C" in the Cargo is the kit editor's too (no calculator opens).
  editor->Cargo = Value::Text("%");
  // The driver closes any box that opens, and none should.
  BoxDriver no_box([](QWidget* box) { box->close(); });
  QTest::keyClick(editor, Qt::Key_F9);
  EXPECT_EQ(no_box.shown(), 0);

  // "&" is a character; Tab outside a row edit raises OnExit and keeps the text.
  editor->setText(QString());
  QTest::keyClicks(editor, QStringLiteral("7&"));
  EXPECT_EQ(editor->text(), QStringLiteral("7&"));
  editor->setText(QStringLiteral("5"));
  int exits = 0;
  editor->events.Assign("OnExit", handler([&](const Value&) {
                          ++exits;
                          return Value();
                        }));
  // Tab with only this editor open raises OnExit once, closes the editor and writes 5 into row 0's
  // first cell.
  QTest::keyClick(editor, Qt::Key_Tab);
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(grid->EditorOf(grid->aCols()[0].get()), nullptr);
  EXPECT_EQ(grid->aArrayData[0][0].number(), 5);
}

TEST_F(TBrwColumnTest, DownInAFilterCellReturnsToTheGrid) {
  auto grid = MakeGrid();
  grid->SetFilterBar(true);
  // FilterCell(1) is the first column's cell in the filter bar that SetFilterBar(true) shows.
  QLineEdit* cell = grid->header()->FilterCell(1);
  ASSERT_NE(cell, nullptr);
  cell->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), cell);
  // Down leaves the filter cell and gives focus back to the table view.
  QTest::keyClick(cell, Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), grid->view());
}

}  // namespace
