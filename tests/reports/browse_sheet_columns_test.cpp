// The column definitions of the grid export, built without a window from real grids: one per
// visible column that has something to read, typed by the first row or the field.

#include "reports/browse_sheet_columns.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kit/forms/x_form.h"
#include "screen/data/tmemdataset.h"
#include "screen/grids/tarraybrowse.h"
#include "screen/grids/tbrwcolumn.h"
#include "screen/grids/tdbbrowse.h"
#include "support/qt_application.h"

namespace {

using xbase::Value;

// Each test gets a Qt application and a freshly created form to hold the grids, and the form is
// closed with true afterwards.
class BrowseSheetColumnsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_shared<kit::XForm>();
    form_->New();
  }
  void TearDown() override { form_->Close(true); }

  testing_support::QtApplication application_;
  std::shared_ptr<kit::XForm> form_;
};

// Six array columns with the fifth hidden give five definitions, numbered 1 to 5 in order.
TEST_F(BrowseSheetColumnsTest, ArrayColumnsAreTypedByTheirFirstRow) {
  auto grid = kit::CreateControl<TArrayBrowse>(*form_);
  XArrayBrowse::Rows rows;
  rows.push_back({Value::Text("007"), Value::Number(1234.5, 2), Value::Logical(true), Value::FromDate(xbase::Date{2461056}),
                  Value::Text("=1+1"), Value()});
  rows.push_back({Value::Text("008"), Value::Number(2, 2), Value::Logical(false), Value::FromDate(xbase::Date{2461057}),
                  Value::Text("x"), Value::Integer(3)});
  grid->SetArray(std::move(rows));
  grid->aCols()[4]->lVisible = false;
  // The readers read whatever row this shared counter points at, so the caller steps rows by
  // changing it, as from 1 to 2 below.
  auto row = std::make_shared<uint64_t>(1);
  std::vector<BrowseSheetColumn> columns = BrowseSheetColumns({grid, nullptr, ""}, row);
  ASSERT_EQ(columns.size(), 5u);
  struct Expected {
    int column;
    int align;
    const char* format;
    char type;
  };
  // Text is left-aligned with format "@". A number is right-aligned with a grouped two-decimal
  // format. Logicals and dates are centred with no format. A first row of nil gives type 'U' and
  // left alignment. Every column has size 10 and no multi-line.
  const Expected expected[] = {{1, kSheetAlignLeft, "@", 'C'},           {2, kSheetAlignRight, "#,##0.00", 'N'},
                               {3, kSheetAlignCenter, "", 'L'},          {4, kSheetAlignCenter, "", 'D'},
                               {5, kSheetAlignLeft, "", 'U'}};
  for (size_t index = 0; index < columns.size(); ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(columns[index].nColumn, expected[index].column);
    EXPECT_EQ(columns[index].nAlign, expected[index].align);
    EXPECT_EQ(columns[index].cFormat, expected[index].format);
    EXPECT_EQ(columns[index].type, expected[index].type);
    EXPECT_EQ(columns[index].nSize, 10);
    EXPECT_EQ(columns[index].nMultiLine, 0);
  }
  // The readers follow the row the caller steps; the unknown column writes its own text.
  EXPECT_EQ(columns[0].aData().text(), "007");
  *row = 2;
  EXPECT_EQ(columns[0].aData().text(), "008");
  // The 'U' column turns row 2's integer 3 into the text "3", while the number column keeps a
  // number.
  EXPECT_EQ(SheetCellValue(columns[4], columns[4].aData()).text(), "3");
  EXPECT_TRUE(SheetCellValue(columns[1], columns[1].aData()).is_number());
}

// A column added without a field, such as "Calc", yields no definition, leaving two of the three.
TEST_F(BrowseSheetColumnsTest, DataSetColumnsWithoutAFieldAreLeftOut) {
  auto notes = std::make_shared<TMemDataSet>("NOTAS");
  ASSERT_TRUE(notes->Field("CLAVE", Value::Text(""), 'C', 4));
  ASSERT_TRUE(notes->Field("IMPORTE", Value::Number(0, 2), 'N', 10, 2));
  ASSERT_TRUE(notes->engine().FastAddNew());
  notes->engine().FieldPut("CLAVE", Value::Text("A1"));
  ASSERT_TRUE(notes->engine().FastUpdate());
  auto grid = kit::CreateControl<TDBBrowse>(*form_);
  grid->SetDataSet(notes);
  auto calculated = std::make_shared<TDBBrwColumn>();
  calculated->cHeader = QStringLiteral("Calc");
  grid->AddCol(calculated, false);
  notes->data_set()->GoTop();
  // Dataset columns read the current record of the dataset, so no row counter is passed.
  std::vector<BrowseSheetColumn> columns = BrowseSheetColumns({grid, notes, ""}, nullptr);
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_EQ(columns[0].type, 'C');
  EXPECT_EQ(columns[1].type, 'N');
  EXPECT_EQ(columns[1].nColumn, 2);
  // The text keeps the padding of its 4-wide field.
  EXPECT_EQ(columns[0].aData().text(), "A1  ");
  // A multi-line value loses its carriage returns.
  BrowseSheetColumn general;
  // Type 'G' is where the carriage returns are stripped.
  general.type = 'G';
  EXPECT_EQ(SheetCellValue(general, Value::Text("uno\r\ndos")).text(), "uno\ndos");
}

}  // namespace
