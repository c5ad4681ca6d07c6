// Editing in place through the grids as a user does it: the keys on the grid and in its editor.

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/dbf/field_codec.h"
#include "platform/dbf/indexed_table.h"
#include "platform/dbf/table.h"
#include "platform/kit/app/event_binding.h"
#include "platform/kit/forms/x_form.h"
#include "platform/kit/grid/x_gridedit.h"
#include "platform/xbase/convert.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "screen/grids/tarraybrowse.h"
#include "screen/grids/tgridedit.h"
#include "screen/grids/xdbbrowse.h"
#include "support/modal_boxes.h"
#include "support/movement_tables.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace {

using xbase::Value;

// Six records, SOCIO1 to SOCIO6, with IMPORTE of record i equal to i*10. An append therefore
// becomes record 7.
constexpr int kGeRecords = 6;

// NOMBRE C 10, ACTIVO L (.F. on every record), IMPORTE N 10 2.
class GridEditTest : public ::testing::Test {
 protected:
  // The records are written through the dbf layer before any dataset exists, so every test starts
  // on the same six records on disk.
  void SetUp() override {
    const std::vector<dbf::FieldSpec> fields = {{"NOMBRE", dbf::FieldType::kCharacter, 10, 0},
                                                {"ACTIVO", dbf::FieldType::kLogical, 1, 0},
                                                {"IMPORTE", dbf::FieldType::kNumeric, 10, 2}};
    std::unique_ptr<dbf::IndexedTable> table;
    ASSERT_NO_FATAL_FAILURE(testing_support::CreateIndexedTable(folder_.File("socios.dbf"), fields, table));
    dbf::Table& dbf = table->table();
    for (int i = 1; i <= kGeRecords; ++i) {
      std::string record = dbf::BlankRecord(dbf.header());
      dbf::PutFieldBytes(dbf.fields()[0], record, "SOCIO" + std::to_string(i));
      dbf::PutFieldBytes(dbf.fields()[1], record, "F");
      ASSERT_TRUE(dbf::WriteNumber(dbf.fields()[2], record, i * 10.0).ok());
      uint32_t number = 0;
      ASSERT_TRUE(dbf.AppendRecord(record, number).ok());
    }
    // Closes the writer's table before the dataset opens the same file.
    table.reset();
    source_ = std::make_shared<TCdxDataSource>(folder_.path().string());
    dataset_ = std::make_shared<TDBFDataSet>(source_, "Socios");
    ASSERT_TRUE(dataset_->Open().ok());
    // Each test starts with this order focused and the dataset at the top.
    dataset_->OrdSetFocus(Value::Integer(0), {}, false);
    dataset_->engine().GoTop();
  }
  void TearDown() override {
    if (form_) form_->Close(true);
  }

  // Each call replaces form_, and TearDown closes only the last form made.
  std::shared_ptr<XDBBrowse> MakeGrid() {
    form_ = std::make_shared<kit::XForm>();
    form_->New();
    form_->SetClientSize(420, 220);
    auto grid = kit::CreateControl<XDBBrowse>(*form_);
    grid->SetBounds(0, 0, 420, 220);
    grid->SetDataSet(dataset_);
    grid->nMarqueeStyle = 4;
    // Editing needs both the grid's switch and each column's own, so a key press can open the
    // editor on any column.
    grid->lAllowEdit = true;
    for (const auto& column : grid->aCols()) column->lEditable = true;
    form_->Show();
    QApplication::processEvents();
    grid->Refresh(false);
    (void)grid->view()->grab();
    // Focus on the view makes QTest's key clicks arrive where a user's would.
    grid->view()->setFocus();
    return grid;
  }
  // The field as a second station reads it from the disk.
  std::string OnDisk(uint32_t record, const char* field) {
    // A fresh data source and dataset read the record from disk rather than from the grid's
    // buffers.
    auto source = std::make_shared<TCdxDataSource>(folder_.path().string());
    TDBFDataSet again(source, "Socios");
    // This text matches no expected value, so a file that cannot be opened fails the check.
    if (!again.Open().ok()) return "<no abre>";
    again.engine().GoTo(record);
    const Value value = again.Get(field);
    // A character field comes back padded to its width, so "SOCIO2" reads as "SOCIO2" plus four
    // spaces until trimmed below. Other types go through TextForm.
    std::string text = value.is_text() ? value.text() : xbase::TextForm(value);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  uint32_t RecordsOnDisk() {
    auto source = std::make_shared<TCdxDataSource>(folder_.path().string());
    TDBFDataSet again(source, "Socios");
    // Zero when the table cannot be opened.
    return again.Open().ok() ? again.engine().RecCount() : 0;
  }

  testing_support::QtApplication app_;
  testing_support::TempFolder folder_;
  std::shared_ptr<TCdxDataSource> source_;
  std::shared_ptr<TDBFDataSet> dataset_;
  std::shared_ptr<kit::XForm> form_;
};

TEST_F(GridEditTest, ALogicalCellKeepsWhatTheUserMeant) {
  auto grid = MakeGrid();
  struct Case {
    const char* typed;  // null: the editor's own text (".F."), as Enter twice leaves it
    const char* stored;
  };
  // Each case runs on its own record, so each starts from .F.. "S" and "t" store .T.; ".F.", "N"
  // and the empty text store .F..
  const Case cases[] = {{nullptr, ".F."}, {"S", ".T."}, {".F.", ".F."}, {"N", ".F."}, {"t", ".T."}, {"", ".F."}};
  uint32_t record = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed != nullptr ? c.typed : "(Enter twice)");
    ++record;
    dataset_->engine().GoTo(record);
    // Column 2 is ACTIVO; column 1, used in the later tests, is NOMBRE.
    grid->nColSel = 2;
    QTest::keyClick(grid->view(), Qt::Key_Return);
    ASSERT_NE(grid->editor(), nullptr);
    EXPECT_EQ(grid->editor()->text(), QStringLiteral(".F."));
    if (c.typed != nullptr) grid->editor()->setText(QString::fromUtf8(c.typed));
    QTest::keyClick(grid->editor(), Qt::Key_Return);
    // Edit mode 0 shows the edit has ended.
    EXPECT_EQ(grid->nEditMode, 0);
    EXPECT_EQ(OnDisk(record, "ACTIVO"), c.stored);
  }
}

TEST_F(GridEditTest, AMoveDuringAnEditSavesTheTypedValueFirst) {
  auto grid = MakeGrid();
  dataset_->engine().GoTo(2);
  grid->nColSel = 1;
  QTest::keyClick(grid->view(), Qt::Key_Return);
  ASSERT_NE(grid->editor(), nullptr);
  grid->editor()->setText(QStringLiteral("PEREZ"));
  // Other code of the window moves the dataset while the editor is open.
  dataset_->engine().GoTo(5);
  // Moving the dataset ended the edit: the editor is gone, the grid follows to key 5, and the
  // dataset is no longer editing.
  EXPECT_EQ(grid->nEditMode, 0);
  EXPECT_EQ(grid->editor(), nullptr);
  EXPECT_EQ(grid->nKeyNo, 5u);
  EXPECT_FALSE(dataset_->engine().editing());
  // The typed value went to record 2, where the edit began, and record 5 is untouched.
  EXPECT_EQ(OnDisk(2, "NOMBRE"), "PEREZ");
  EXPECT_EQ(OnDisk(5, "NOMBRE"), "SOCIO5");
}

TEST_F(GridEditTest, ASaveTheDataSetRefusesKeepsTheTypedValueToTryAgain) {
  auto grid = MakeGrid();
  // Needed for Down past the last row to open an append row.
  grid->lAllowAppend = true;
  bool refuse = true;
  // Returning false from OnBeforePost refuses the save; the flag lets the same test accept it
  // later.
  dataset_->engine().OnBeforePost = [&](kit::XDataSet&) { return !refuse; };
  std::vector<QString> said;
  // Each box is recorded and closed, so a refusal does not block the test.
  testing_support::BoxDriver boxes([&](QWidget* box) {
    said.push_back(testing_support::BoxText(box));
    box->close();
  });
  struct Case {
    const char* name;
    bool append;
    uint32_t record;
  };
  // The edit works on record 3. The append lands on record kGeRecords + 1, which is 7.
  for (const Case& c : {Case{"an edit", false, 3}, Case{"an append", true, kGeRecords + 1}}) {
    SCOPED_TRACE(c.name);
    refuse = true;
    said.clear();
    grid->nColSel = 1;
    if (c.append) {
      // End reaches the last row, and Down from there opens a new row for appending.
      QTest::keyClick(grid->view(), Qt::Key_End);
      QTest::keyClick(grid->view(), Qt::Key_Down);
    } else {
      dataset_->engine().GoTo(c.record);
      QTest::keyClick(grid->view(), Qt::Key_Return);
    }
    ASSERT_NE(grid->editor(), nullptr);
    grid->editor()->setText(QStringLiteral("GOMEZ"));
    QTest::keyClick(grid->editor(), Qt::Key_Return);
    // Refused: the row stays in edit with what was typed, and the user was told.
    ASSERT_NE(grid->editor(), nullptr);
    EXPECT_EQ(grid->editor()->text(), QStringLiteral("GOMEZ"));
    // The tooltip is expected to carry the refusal to the user in the editor.
    EXPECT_FALSE(grid->editor()->toolTip().isEmpty());
    // Mode 1 for an edit, 2 for an append.
    EXPECT_EQ(grid->nEditMode, c.append ? 2 : 1);
    EXPECT_TRUE(dataset_->engine().editing());
    EXPECT_EQ(said.size(), 1u);
    // Once the dataset takes it, Enter saves it.
    refuse = false;
    QTest::keyClick(grid->editor(), Qt::Key_Return);
    EXPECT_EQ(grid->nEditMode, 0);
    EXPECT_EQ(OnDisk(c.record, "NOMBRE"), "GOMEZ");
  }
  // Exactly one record was added, so the refused append left no extra row on disk.
  EXPECT_EQ(RecordsOnDisk(), uint32_t(kGeRecords + 1));
}

// --- The array grid ---

XArrayBrowse::Rows GeArrayRows() {
  // Rows 2 and 3 each carry one .T. logical, in the second and fourth columns. The row-edit test
  // checks that editing the name never changes these.
  return {{Value::Text("Pan"), Value::Logical(false), Value::Integer(30), Value::Logical(false)},
          {Value::Text("Leche"), Value::Logical(true), Value::Integer(10), Value::Logical(false)},
          {Value::Text("Arroz"), Value::Logical(false), Value::Integer(20), Value::Logical(true)},
          {Value::Text("Sal"), Value::Logical(false), Value::Integer(10), Value::Logical(false)},
          {Value::Text("Miel"), Value::Logical(false), Value::Integer(50), Value::Logical(false)}};
}

class ArrayGridEditTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (form_) form_->Close(true);
  }
  std::shared_ptr<TArrayBrowse> MakeGrid() {
    form_ = std::make_shared<kit::XForm>();
    form_->New();
    form_->SetClientSize(420, 220);
    auto grid = kit::CreateControl<TArrayBrowse>(*form_);
    grid->SetBounds(0, 0, 420, 220);
    grid->nMarqueeStyle = 4;
    grid->lAllowEdit = true;
    grid->SetArray(GeArrayRows(), {QStringLiteral("Nombre"), QStringLiteral("Activo"), QStringLiteral("Total"),
                                   QStringLiteral("Fijo")});
    for (const auto& column : grid->aCols()) column->lEditable = true;
    form_->Show();
    QApplication::processEvents();
    grid->Refresh(false);
    (void)grid->view()->grab();
    grid->view()->setFocus();
    return grid;
  }
  // Null when the focused widget is not a grid editor, which the tests treat as the editor not
  // having opened.
  static TGridEdit* FocusedEditor() { return dynamic_cast<TGridEdit*>(QApplication::focusWidget()); }

  testing_support::QtApplication app_;
  std::shared_ptr<kit::XForm> form_;
};

TEST_F(ArrayGridEditTest, ARowEditKeepsEveryLogicalAndOnPostEditDecidesByLAbort) {
  auto grid = MakeGrid();
  bool abandon = false;
  int posted = 0;
  // A ref block is used so the handler can write to args[1] and the grid sees the change.
  grid->SetEvent("OnPostEdit", kit::Handler::Block(Value::FromBlock(kit::MakeRefBlock([&](std::span<Value> args) {
                   ++posted;
                   if (abandon) args[1] = Value::Logical(true);  // lAbort, by reference
                   return Value::Logical(true);                  // an answer is not an abort
                 }))));
  struct Case {
    const char* name;
    uint64_t row;
    bool abandon;
    const char* name_after;
  };
  // Each case edits a different row. Only the case that sets lAbort keeps the old name, "Sal".
  const Case cases[] = {{"saved", 1, false, "Trigo"}, {"the handler answers .T.", 3, false, "Trigo"},
                        {"lAbort set", 4, true, "Sal"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    abandon = c.abandon;
    // A copy, taken before editing, to compare the untouched columns against.
    const std::vector<Value> before = grid->aArrayData[c.row - 1];
    (void)grid->KeyNo(c.row);
    grid->nColSel = 1;
    QTest::keyClick(grid->view(), Qt::Key_Return);
    ASSERT_TRUE(grid->lMultiEdit);
    TGridEdit* editor = FocusedEditor();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Trigo"));
    // Ends the row edit as Enter would.
    grid->CancelEdit(false, kit::VK_RETURN);
    EXPECT_EQ(grid->nEditMode, 0);
    const std::vector<Value>& row = grid->aArrayData[c.row - 1];
    EXPECT_EQ(row[0].text(), c.name_after);
    // The other columns keep their values, including the .T. in row 3's fourth column.
    EXPECT_EQ(row[1].logical(), before[1].logical());
    EXPECT_EQ(row[3].logical(), before[3].logical());
    EXPECT_EQ(row[2].number(), before[2].number());
  }
  // The handler ran for each of the three cases, including the one that aborted.
  EXPECT_EQ(posted, 3);
}

TEST_F(ArrayGridEditTest, InsertThenEscLeavesNoRowBehind) {
  auto grid = MakeGrid();
  grid->lAllowAppend = true;
  (void)grid->KeyNo(2);
  // Insert on row 2 adds a new row at that position, making six.
  QTest::keyClick(grid->view(), Qt::Key_Insert);
  ASSERT_TRUE(grid->lMultiEdit);
  EXPECT_EQ(grid->aArrayData.size(), 6u);
  TGridEdit* editor = FocusedEditor();
  ASSERT_NE(editor, nullptr);
  // Esc on the new row removes it, and row 2 is "Leche" again.
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_EQ(grid->nEditMode, 0);
  ASSERT_EQ(grid->aArrayData.size(), 5u);
  EXPECT_EQ(grid->aArrayData[1][0].text(), "Leche");
  // Kept when saved.
  QTest::keyClick(grid->view(), Qt::Key_Insert);
  editor = FocusedEditor();
  ASSERT_NE(editor, nullptr);
  editor->setText(QStringLiteral("Avena"));
  // Ended as with Enter, the inserted row stays at position 2.
  grid->CancelEdit(false, kit::VK_RETURN);
  ASSERT_EQ(grid->aArrayData.size(), 6u);
  EXPECT_EQ(grid->aArrayData[1][0].text(), "Avena");
}

TEST_F(ArrayGridEditTest, SelectingARangeTakesEveryRowBetweenAndTheGridTellsItsSize) {
  auto grid = MakeGrid();
  grid->nMarqueeStyle = 6;
  (void)grid->KeyNo(4);
  // Starts the selection with row 4 as its first end.
  grid->Select(1);
  // Shift and a click on the second row.
  const QRect second = grid->view()->visualRect(grid->view()->model()->index(1, 0));
  // Row index 1 is the second row. The range runs from the anchor, row 4, down to row 2, in that
  // order.
  QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, Qt::ShiftModifier, second.center());
  EXPECT_EQ(grid->nArrayAt, 2u);
  EXPECT_EQ(grid->aSelected, (std::vector<uint32_t>{4, 3, 2}));
  // Equal ends change nothing.
  grid->Select(3);
  EXPECT_EQ(grid->aSelected.size(), 3u);
  // Downwards from the last one selected.
  grid->Select(0);
  grid->Select(1);
  (void)grid->KeyNo(5);
  grid->Select(3);
  // After the calls above, the range starts at row 2 and runs up to row 5 in ascending order.
  EXPECT_EQ(grid->aSelected, (std::vector<uint32_t>{2, 3, 4, 5}));

  std::vector<int64_t> sizes;
  // Records arguments 1 to 3 of each OnSize call.
  grid->SetEvent("OnSize", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([&](std::span<const Value> a) {
                   sizes = {int64_t(a[1].number()), int64_t(a[2].number()), int64_t(a[3].number())};
                   return Value();
                 }))));
  grid->SetBounds(0, 0, 300, 150);
  // Delivers the resize, so OnSize has run before the check.
  QApplication::processEvents();
  EXPECT_EQ(sizes, (std::vector<int64_t>{0, 300, 150}));
}

}  // namespace
