// The report from a grid or an array on a fake surface: columns taken from the grid (hidden
// ones skipped, totals by the grid's own column numbers), blocks of a fixed width, the plain
// array form, values that do not suit their picture, and GETPICTURE.

#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/kit/forms/x_form.h"
#include "platform/xbase/dates.h"
#include "report_test_surface.h"
#include "reports/tarrayreport.h"
#include "reports/trptcolumn.h"
#include "screen/grids/tarraybrowse.h"
#include "support/fake_opener.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"
#include "support/workbook_probe.h"

namespace {

using testing_support::SurfaceLog;
using xbase::Value;

// Builds an array Value from the items in order; used for totals, titles and rows alike.
Value Numbers(std::initializer_list<Value> items) {
  Value list = Value::NewArray();
  for (const Value& item : items) list.array().push_back(item);
  return list;
}

// log_ is shared with every FakeSurface the fixture hands out, so texts drawn during Run can be
// read afterwards. TearDown closes the form only when Grid made one.
class TArrayReportTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (form_) form_->Close(true);
  }
  // A grid of `columns` columns "C1".."Cn" over `rows` rows: element j of row i is "Ri-j", the
  // fourth element an amount i + 0.25.
  std::shared_ptr<TArrayBrowse> Grid(int columns, int rows) {
    form_ = std::make_shared<kit::XForm>();
    form_->New();
    auto grid = kit::CreateControl<TArrayBrowse>(*form_);
    grid->SetBounds(0, 0, 400, 200);
    XArrayBrowse::Rows data;
    std::vector<QString> heads;
    for (int column = 1; column <= columns; ++column) heads.push_back(QStringLiteral("C%1").arg(column));
    for (int row = 1; row <= rows; ++row) {
      std::vector<Value> line;
      for (int column = 1; column <= columns; ++column) {
        // The fourth column holds row + 0.25 as a two-decimal number, e.g. 3.25 for row 3; every
        // other cell is text such as "R3-2".
        line.push_back(column == 4 ? Value::Number(row + 0.25, 2)
                                   : Value::Text("R" + std::to_string(row) + "-" + std::to_string(column)));
      }
      data.push_back(std::move(line));
    }
    grid->SetArray(std::move(data), heads);
    for (const auto& column : grid->aCols()) column->nWidth = 60;
    // Only the amount column gets a picture, and only when the grid has at least four columns.
    if (columns >= 4) grid->aCols()[3]->cPicture = QStringLiteral("999.99");
    return grid;
  }
  // The title, totals, nColsxPage and cGrandTotal are set before Create; the fake surface and
  // progress are set afterwards, both tied to log_.
  std::shared_ptr<TArrayReport> Report(const Value& grid, const Value& totals = Numbers({}), int cols_per_page = 0) {
    auto report = std::make_shared<TArrayReport>();
    report->New();
    report->aTitle = Numbers({Value::Text("Consulta")});
    report->oDBBrowse = grid;
    report->aArrayTotals = totals;
    report->nColsxPage = cols_per_page;
    report->cGrandTotal = "Gran Total";
    report->Create();
    report->SetSurface(std::make_unique<testing_support::FakeSurface>(log_));
    report->SetProgress(std::make_unique<testing_support::FakeProgress>(report, 0));
    return report;
  }
  static std::vector<TRptColumn*> Columns(TArrayReport& report) {
    std::vector<TRptColumn*> list;
    // static_cast assumes every report column is a TRptColumn.
    for (kit::XRptColumn* column : report.columns()) list.push_back(static_cast<TRptColumn*>(column));
    return list;
  }

  testing_support::QtApplication application_;
  std::shared_ptr<kit::XForm> form_;
  std::shared_ptr<SurfaceLog> log_ = std::make_shared<SurfaceLog>();
};

TEST_F(TArrayReportTest, ColumnsFollowTheVisibleGridColumnsAndTotalsCountHiddenOnes) {
  struct Case {
    const char* name;
    Value totals;
    bool totals_after_create;
    std::vector<bool> totalled;
  };
  // The third case shows that 9 (past the five columns), 0 and the text "4" total nothing.
  const Case cases[] = {
      {"fourth grid column", Numbers({Value::Integer(4)}), false, {false, false, true, false}},
      {"set after Create", Numbers({Value::Integer(4)}), true, {false, false, false, false}},
      {"out of range or not numbers", Numbers({Value::Integer(9), Value::Integer(0), Value::Text("4")}), false,
       {false, false, false, false}},
  };
  // Each case gets a new log and a new grid with grid column 2 hidden, leaving four report
  // columns. Totals name grid columns, so 4 lands on the third report column.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_ = std::make_shared<SurfaceLog>();
    auto grid = Grid(5, 6);
    grid->aCols()[1]->lVisible = false;
    // In the second case aArrayTotals is empty at Create and only filled afterwards, which leaves
    // every column untotalled.
    auto report = Report(Value::FromObject(grid), c.totals_after_create ? Numbers({}) : c.totals);
    if (c.totals_after_create) report->aArrayTotals = c.totals;
    const auto columns = Columns(*report);
    ASSERT_EQ(columns.size(), 4u);
    std::vector<bool> totalled;
    for (TRptColumn* column : columns) totalled.push_back(column->lTotal);
    EXPECT_EQ(totalled, c.totalled);
    EXPECT_EQ(columns[2]->nWidth, 360);
    EXPECT_EQ(columns[2]->nDataFont, 2);
    EXPECT_EQ(columns[2]->nCharSize, 6);  // "999.99" and "R6-4"-sized values: the picture is longest
    EXPECT_EQ(columns[0]->nCharSize, 4);  // "R6-1"
    ASSERT_TRUE(report->Run());
    const QStringList texts = log_->TextsOf(1);
    EXPECT_TRUE(texts.contains(QStringLiteral("C3")));
    EXPECT_FALSE(texts.contains(QStringLiteral("C2")));
    // The fifth grid column still prints, with R1-5 once on page 1.
    EXPECT_EQ(texts.count(QStringLiteral("R1-5")), 1);
    // 1.25 + ... + 6.25
    EXPECT_EQ(texts.contains(QStringLiteral("22.50")), c.totalled[2]);
  }
}

TEST_F(TArrayReportTest, FixedBlocksEachPrintEveryRow) {
  auto grid = Grid(7, 5);
  auto report = Report(Value::FromObject(grid), Numbers({}), 3);
  std::vector<std::pair<double, double>> blocks;
  // Each aPages entry is a {first, last} pair of report columns: seven columns in blocks of three
  // give 1–3, 4–6 and 7–7.
  for (const Value& block : report->aPages.array()) blocks.emplace_back(block.array()[0].number(), block.array()[1].number());
  EXPECT_EQ(blocks, (std::vector<std::pair<double, double>>{{1, 3}, {4, 6}, {7, 7}}));
  ASSERT_TRUE(report->Run());
  ASSERT_EQ(log_->pages.size(), 3u);
  for (size_t page = 1; page <= 3; ++page) {
    // Each page starts at column 1, 4 or 7 and must print each of the five rows of that column
    // once; column 4's amounts print as "1.25" to "5.25".
    const int first = int(page - 1) * 3 + 1;
    const QStringList texts = log_->TextsOf(page);
    for (int row = 1; row <= 5; ++row) {
      const QString cell = first == 4 ? QStringLiteral("%1.25").arg(row) : QStringLiteral("R%1-%2").arg(row).arg(first);
      EXPECT_EQ(texts.count(cell), 1) << page << " " << cell.toStdString();
    }
    if (page < 3) {
      // Pages 1 and 2 stop before the next block's first heading, C4 and C7.
      EXPECT_FALSE(texts.contains(QStringLiteral("C%1").arg(first + 3)));
    }
  }
  // No blocks of its own for a width of 0 or less.
  for (int width : {0, -2}) {
    auto other = Report(Value::FromObject(grid), Numbers({}), width);
    EXPECT_TRUE(other->aPages.is_nil() || other->aPages.array().empty()) << width;
  }
}

TEST_F(TArrayReportTest, PlainArrayDefinesColumnsInItsFirstRowAndUnsuitedValuesPrintAsThemselves) {
  auto report = std::make_shared<TArrayReport>();
  report->New();
  Value data = Value::NewArray();
  // The first row defines the columns as {title, picture, alignment}: "Concepto" with no picture,
  // and "Ingreso $" with picture "999,999.99" and alignment 2.
  data.array().push_back(Numbers({Numbers({Value::Text("Concepto"), Value::Text(""), Value::Integer(0)}),
                                  Numbers({Value::Text("Ingreso $"), Value::Text("999,999.99"), Value::Integer(2)})}));
  data.array().push_back(Numbers({Value::Text("Papeler\xED" "a"), Value::Number(1234.5, 2)}));
  data.array().push_back(Numbers({Value::Text("Sin importe"), Value::Text("")}));
  data.array().push_back(Numbers({Value::Text("Texto"), Value::Text("N/D")}));
  data.array().push_back(Numbers({Value::Text("Caf\xE9"), Value::Number(10, 2)}));
  report->aArrayData = data;
  report->aArrayTotals = Numbers({Value::Integer(2)});
  report->cGrandTotal = "Gran Total";
  report->Send("Create", {});  // by name, as scripts do: the columns are built too
  report->SetSurface(std::make_unique<testing_support::FakeSurface>(log_));
  report->SetProgress(std::make_unique<testing_support::FakeProgress>(report, 0));
  const auto columns = Columns(*report);
  ASSERT_EQ(columns.size(), 2u);
  // An empty picture gives nCharSize 0; the amount column takes the picture's ten characters.
  EXPECT_EQ(columns[0]->nCharSize, 0);
  EXPECT_EQ(columns[1]->nAlignment, 2);
  // aArrayTotals {2} totals the second column, whose nAlignment of 2 comes from its definition.
  EXPECT_TRUE(columns[1]->lTotal);
  EXPECT_EQ(columns[1]->nCharSize, 10);  // "999,999.99"
  ASSERT_TRUE(report->Run());
  const QStringList texts = log_->TextsOf(1);
  EXPECT_TRUE(texts.contains(QStringLiteral("Ingreso $")));
  EXPECT_EQ(texts.count(QStringLiteral("Concepto")), 1);  // the definitions are not a row
  EXPECT_TRUE(texts.contains(QStringLiteral("1,234.50")));
  EXPECT_TRUE(texts.contains(QStringLiteral("N/D")));
  // The empty text is not printed as zero.
  EXPECT_FALSE(texts.contains(QStringLiteral("0.00")));
  EXPECT_TRUE(texts.contains(QStringLiteral("1,244.50")));  // the texts stay out of the total
  const auto* blank = log_->Find(1, QStringLiteral("Sin importe"));
  ASSERT_NE(blank, nullptr);
  for (const SurfaceLog::Text& text : log_->pages[0].texts) {
    // Every text drawn level with "Sin importe" must be that label, so its blank amount prints
    // nothing.
    if (text.box.top() == blank->box.top()) {
      EXPECT_EQ(text.text, QStringLiteral("Sin importe"));
    }
  }
}

TEST_F(TArrayReportTest, SpreadsheetExportWritesTheGridToAShownWorkbook) {
  testing_support::TempFolder folder;
  testing_support::FakeOpener opener;
  struct Settings {
    // Resets application data on scope exit, even when an ASSERT returns early.
    ~Settings() { ResetAppData(); }
  } settings;
  // DIR_Temp ends with a slash and points at the temporary folder; the opened workbook's path must
  // lie inside it.
  AppData().AddData("DIR_Temp", Value::Text(folder.path().string() + "/"));
  auto grid = Grid(4, 3);
  auto report = Report(Value::FromObject(grid), Numbers({Value::Integer(4)}));
  report->lToExcel = true;
  // With lToExcel set, Run draws no page and releases the columns; the opener records the single
  // workbook it was asked to show.
  ASSERT_TRUE(report->Run());
  EXPECT_TRUE(log_->pages.empty());  // nothing printed
  EXPECT_TRUE(report->columns().empty());  // released
  ASSERT_EQ(opener.opened().size(), 1);
  EXPECT_TRUE(opener.opened().front().startsWith(QString::fromStdString(folder.path().string())));
  const QJsonObject cells = testing_support::ProbeWorkbook(opener.opened().front())["cells"].toObject();
  // Row 1 the header (the company name, empty here), then the title, a free row, the band.
  EXPECT_EQ(cells["B2"].toObject()["v"].toString(), "Consulta");
  EXPECT_EQ(cells["B4"].toObject()["v"].toString(), "C1");
  // Data starts on row 6, so row 3's amount 3.25 lands in E8. Column A is left for the caption,
  // and B holds C1.
  EXPECT_EQ(cells["B6"].toObject()["v"].toString(), "R1-1");
  EXPECT_DOUBLE_EQ(cells["E8"].toObject()["v"].toDouble(), 3.25);
  // The total of the amounts after an empty row and the caption.
  EXPECT_EQ(cells["A10"].toObject()["v"].toString(), "Gran Total");
  // 1.25 + 2.25 + 3.25 = 6.75.
  EXPECT_DOUBLE_EQ(cells["E11"].toObject()["v"].toDouble(), 6.75);
  for (auto cell = cells.begin(); cell != cells.end(); ++cell) {
    // No cell carries a page label starting "Pág".
    EXPECT_FALSE(cell.value().toObject()["v"].toString().contains(QStringLiteral("P\u00e1g"))) << cell.key().toStdString();
  }
}

TEST(GetPicture, AnswersAPictureShapedLikeTheValue) {
  const std::pair<Value, std::string> cases[] = {
      {Value::Text("abc"), "@X"},
      {Value::Number(123.45, 2), "999.99"},
      {Value::Integer(-5), "9"},
      {Value::FromDate(xbase::MakeDate(2026, 3, 9)), "99-99-9999"},
      {Value::Logical(true), "!"},
      {Value(), "@X"},
  };
  // The picture follows the value's shape. 123.45 has three integer digits and two decimals,
  // giving "999.99". -5 gives a single "9" with no place for the sign, and nil answers "@X" like
  // text.
  for (const auto& [value, picture] : cases) EXPECT_EQ(GETPICTURE(value), picture) << picture;
}

}  // namespace
