// The column report's run on a fake surface: groups and totals, page totals, banding, blocks,
// cancel, and the loops that must end.

#include <memory>
#include <string>
#include <vector>

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/kit/print/x_font.h"
#include "platform/xbase/expression.h"
#include "report_test_rows.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"

namespace {

using testing_support::Block;
using testing_support::ReportRows;
using testing_support::SurfaceLog;
using xbase::Value;

// `count` rows: {month, concept, amount}, months "ENE" then "FEB" by halves, concepts by fives.
std::shared_ptr<ReportRows> Movements(int count, double amount = 1.25) {
  // Rows are {month, concept, amount}. index < count / 2 gives "ENE", so Movements(200) has 100 of
  // each month. The concept is "C" + index / 5, so rows 25 to 29 are "C5".
  auto rows = std::make_shared<ReportRows>();
  for (int index = 0; index < count; ++index) {
    rows->rows.push_back({Value::Text(index < count / 2 ? "ENE" : "FEB"), Value::Text("C" + std::to_string(index / 5)),
                          Value::Number(amount, 2)});
  }
  return rows;
}

// Each test records drawing on a fake surface in log_, whose pages TextsOf numbers from 1.
class TReportRunTest : public ::testing::Test {
 protected:
  testing_support::QtApplication application_;
  std::shared_ptr<SurfaceLog> log_ = std::make_shared<SurfaceLog>();
};

// 200 rows of 1.25: each month sums 125.00 and the grand total is 250.00.
TEST_F(TReportRunTest, GroupsPageTotalsAndGrandTotalAddUp) {
  auto rows = Movements(200);
  auto report = testing_support::FakeReport(log_, rows);
  testing_support::AddFieldColumn(*report, rows, "Mes", 0, 5);
  testing_support::AddFieldColumn(*report, rows, "Concepto", 1, 10);
  testing_support::AddFieldColumn(*report, rows, "Importe", 2, 12, "999,999.99", true);
  testing_support::AddFieldGroup(*report, rows, 0, "Mes");
  report->cPageTotal = "Total de P\xE1gina";
  report->cGrandTotal = "Gran Total";
  report->nClrLined = 0xEEEEEE;
  report->nGridStyle = 3;
  ASSERT_TRUE(report->Run());

  ASSERT_GE(log_->pages.size(), 2u);
  EXPECT_EQ(log_->documents, 1);
  // Every page but the last closes with the page total, the last with the grand total: 250.00.
  for (size_t page = 1; page < log_->pages.size(); ++page) {
    // Pages 1 to size - 1 are every page but the last.
    EXPECT_TRUE(log_->TextsOf(page).contains(QString::fromUtf8("Total de Página"))) << page;
    EXPECT_FALSE(log_->TextsOf(page).contains(QStringLiteral("Gran Total"))) << page;
  }
  const QStringList last = log_->TextsOf(log_->pages.size());
  EXPECT_TRUE(last.contains(QStringLiteral("Gran Total")));
  // The page number is the last text drawn on the last page.
  EXPECT_EQ(last.back(), QString::fromUtf8("Pág.: ") + QString::number(log_->pages.size()));
  EXPECT_TRUE(last.contains(QStringLiteral("250.00")));
  // Each month's footer carries the month's total (100 rows of 1.25).
  int footers = 0;
  // A month footer is a text starting "Total Mes", with its amount as the next text drawn.
  for (size_t page = 1; page <= log_->pages.size(); ++page) {
    const QStringList texts = log_->TextsOf(page);
    for (qsizetype index = 0; index < texts.size(); ++index) {
      if (!texts[index].startsWith(QStringLiteral("Total Mes"))) continue;
      ++footers;
      ASSERT_LT(index + 1, texts.size());
      EXPECT_EQ(texts[index + 1], QStringLiteral("125.00")) << texts[index].toStdString();
    }
  }
  // Exactly two footers, ENE and FEB, across all pages.
  EXPECT_EQ(footers, 2);
  // Banding: odd lines of a page are filled; the grid draws vertical rules.
  EXPECT_FALSE(log_->pages.front().bands.empty());
  // nClrLined and nGridStyle leave bands and rules on page 1.
  EXPECT_FALSE(log_->pages.front().rules.empty());
}

// Keys that join to the same text still part: ("A", "BC") then ("AB", "C") close both groups,
// and every footer carries the sum of its own rows only.
TEST_F(TReportRunTest, GroupKeysAreComparedOneByOneSoEachSubtotalIsItsRows) {
  auto rows = std::make_shared<ReportRows>();
  struct Row {
    const char *outer, *inner;
    double amount;
  };
  // "A"+"BC", "AB"+"C" and "ABC"+"" all join to "ABC", yet each change of either key closes a
  // group. The last row repeats ("A", "BC") after other rows and forms a group of its own, 400.00,
  // instead of joining rows 1 and 2.
  const Row data[] = {{"A", "BC", 1}, {"A", "BC", 2}, {"AB", "C", 10}, {"AB", "C", 20}, {"AB", "C", 40},
                      {"ABC", "", 100}, {"A", "BC", 400}};
  for (const Row& row : data) rows->rows.push_back({Value::Text(row.outer), Value::Text(row.inner), Value::Number(row.amount, 2)});
  auto report = testing_support::FakeReport(log_, rows);
  testing_support::AddFieldColumn(*report, rows, "Uno", 0, 5);
  testing_support::AddFieldColumn(*report, rows, "Dos", 1, 5);
  testing_support::AddFieldColumn(*report, rows, "Importe", 2, 12, "999,999.99", true);
  testing_support::AddFieldGroup(*report, rows, 0, "Uno");
  testing_support::AddFieldGroup(*report, rows, 1, "Dos");
  ASSERT_TRUE(report->Run());

  // Each footer with the total printed after it, in print order.
  std::vector<std::pair<std::string, std::string>> footers;
  for (size_t page = 1; page <= log_->pages.size(); ++page) {
    const QStringList texts = log_->TextsOf(page);
    // Every text starting "Total " is paired with the text drawn after it; index + 1 < size keeps
    // the pair inside the page.
    for (qsizetype index = 0; index + 1 < texts.size(); ++index) {
      if (texts[index].startsWith(QStringLiteral("Total "))) footers.emplace_back(texts[index].toStdString(), texts[index + 1].toStdString());
    }
  }
  // Inner footers print before outer ones, and the empty inner key gives the bare "Total Dos".
  // Sums: 1 + 2 = 3 and 10 + 20 + 40 = 70.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Total Dos BC", "3.00"},   {"Total Uno A", "3.00"},     {"Total Dos C", "70.00"}, {"Total Uno AB", "70.00"},
      {"Total Dos", "100.00"},    {"Total Uno ABC", "100.00"}, {"Total Dos BC", "400.00"}, {"Total Uno A", "400.00"}};
  EXPECT_EQ(footers, expected);
}

// 10 rows of 3.00. The handler's answer is the amount added, and answering zero for one row leaves
// that row printed but out of the total.
TEST_F(TReportRunTest, AddToTotalAnswerIsWhatIsAddedAndZeroKeepsARowOut) {
  auto rows = Movements(10, 3);
  auto report = testing_support::FakeReport(log_, rows);
  auto amount = testing_support::AddFieldColumn(*report, rows, "Importe", 2, 12, "99,999.99", true);
  // The third row stays out of the totals but still prints.
  amount->SetEvent("OnAddToTotal", kit::Handler::Block(Block([rows](std::span<const Value> args) {
                     // Every other row passes args[2] back as it is; rows->current counts from
                     // zero, so 2 is the third row.
                     return rows->current == 2 ? Value::Integer(0) : args[2];
                   })));
  report->cGrandTotal = "Gran Total";
  ASSERT_TRUE(report->Run());
  const QStringList texts = log_->TextsOf(1);
  EXPECT_EQ(texts.count(QStringLiteral("3.00")), 10);
  // Nine rows are counted, 9 × 3.00 = 27.00, while all ten lines still print 3.00.
  EXPECT_TRUE(texts.contains(QStringLiteral("27.00")));
}

// Four 40-wide columns split into two blocks, and the block change rewinds the rows so the second
// block prints them again.
TEST_F(TReportRunTest, BlocksPrintOneAfterTheOtherWithTheirOwnTitles) {
  auto rows = Movements(30);
  auto report = testing_support::FakeReport(log_, rows);
  for (int index = 1; index <= 4; ++index) {
    testing_support::AddFieldColumn(*report, rows, "Col" + std::to_string(index), 1, 40);
  }
  int changes = 0;
  report->SetEvent("OnChangeBlock", kit::Handler::Block(Block([rows, &changes](std::span<const Value>) {
                     rows->current = 0;
                     ++changes;
                     return Value();
                   })));
  ASSERT_TRUE(report->Run());
  // One block change for two blocks.
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(log_->pages.size(), 2u);
  EXPECT_TRUE(log_->TextsOf(1).contains(QStringLiteral("Col1")));
  EXPECT_FALSE(log_->TextsOf(1).contains(QStringLiteral("Col3")));
  // Columns 3 and 4 appear only on page 2, with their own titles.
  EXPECT_TRUE(log_->TextsOf(2).contains(QStringLiteral("Col3")));
  EXPECT_EQ(log_->TextsOf(2).count(QStringLiteral("C5")), 10);  // two columns of five rows
}

// After the cancel, the open month group is closed with its footer and the grand total. Each block
// still to come gets a single page with its headings.
TEST_F(TReportRunTest, CancelEndsTheGroupsPrintsTotalsAndOneHeadingPagePerBlockLeft) {
  auto rows = Movements(400);
  auto report = testing_support::FakeReport(log_, rows, {}, 2);
  testing_support::AddFieldColumn(*report, rows, "Mes", 0, 40);
  testing_support::AddFieldColumn(*report, rows, "Importe", 2, 40, "999,999.99", true);
  testing_support::AddFieldColumn(*report, rows, "Concepto", 1, 40);
  testing_support::AddFieldGroup(*report, rows, 0, "Mes");
  report->cGrandTotal = "Gran Total";
  report->SetEvent("OnChangeBlock", kit::Handler::Block(Block([rows](std::span<const Value>) {
                     rows->current = 0;
                     return Value();
                   })));
  ASSERT_TRUE(report->Run());
  // Pages 1 and 2 of the first block, the third ends it after the cancel, one for the second.
  ASSERT_EQ(log_->pages.size(), 4u);
  const QStringList third = log_->TextsOf(3);
  // The cancel falls in ENE, and that month's footer and the grand total close the first block on
  // page 3.
  EXPECT_TRUE(third.contains(QStringLiteral("Total Mes ENE")));
  EXPECT_TRUE(third.contains(QStringLiteral("Gran Total")));
  // Page 4 is the second block: its title "Concepto", no "Mes" title from the first block and no
  // data.
  const QStringList fourth = log_->TextsOf(4);
  EXPECT_TRUE(fourth.contains(QStringLiteral("Concepto")));
  EXPECT_FALSE(fourth.contains(QStringLiteral("Mes")));
  EXPECT_FALSE(fourth.contains(QStringLiteral("C0")));
  // The document is closed at the end despite the cancel.
  EXPECT_FALSE(log_->document_open);
}

// Eighty header lines leave no room for a line, so the run shows one box and starts no document.
TEST_F(TReportRunTest, HeaderThatLeavesNoRoomRefusesAndPrintsNothing) {
  auto rows = Movements(5);
  auto report = testing_support::FakeReport(log_, rows);
  report->aHeader = Value::NewArray();
  for (int line = 0; line < 80; ++line) report->aHeader.array().push_back(Value::Text("Encabezado"));
  // Create() is called again after the header changes.
  report->Create();
  testing_support::AddFieldColumn(*report, rows, "Mes", 0, 5);
  QString message;
  // Collects the texts of every label in each box, then closes it.
  testing_support::BoxDriver driver([&](QWidget* box) {
    for (QLabel* label : box->findChildren<QLabel*>()) message += label->text();
    box->close();
  });
  EXPECT_FALSE(report->Run());
  EXPECT_EQ(driver.shown(), 1);
  EXPECT_TRUE(message.contains(QStringLiteral("El reporte no cabe en la hoja")));
  // The run refuses before any document starts.
  EXPECT_EQ(log_->documents, 0);
  EXPECT_TRUE(log_->pages.empty());
}

// Movements(6) gives C0 for rows 0 to 4 and C1 for row 5, so there are two group headers, each
// taller than a page.
TEST_F(TReportRunTest, LineTallerThanThePagePrintsClippedAndTheRunEnds) {
  auto rows = Movements(6);
  auto report = testing_support::FakeReport(log_, rows);
  testing_support::AddFieldColumn(*report, rows, "Concepto", 1, 10);
  auto group = testing_support::AddFieldGroup(*report, rows, 1, "Concepto");
  group->nHeaderHeightLine = 100;  // 10,000 pixels: more than a sheet
  ASSERT_TRUE(report->Run());
  // Two groups (C0, C1): each header on a page of its own, never an empty page.
  ASSERT_LE(log_->pages.size(), 6u);
  // Every page shows "Concepto" in some form, which rules out an empty page.
  for (size_t page = 1; page <= log_->pages.size(); ++page) {
    EXPECT_TRUE(log_->TextsOf(page).contains(QStringLiteral("Concepto"))) << page;
  }
  EXPECT_TRUE(log_->TextsOf(1).contains(QStringLiteral("Concepto C0")));
}

// A report without columns answers false. A Run started from inside the same report's OnPreInit
// also answers false, while the outer run succeeds.
TEST_F(TReportRunTest, WithoutColumnsOrWhileRunningTheAnswerIsFalse) {
  auto rows = Movements(3);
  auto report = testing_support::FakeReport(log_, rows);
  EXPECT_FALSE(report->Run());
  EXPECT_EQ(log_->documents, 0);

  auto second = testing_support::FakeReport(log_, rows);
  testing_support::AddFieldColumn(*second, rows, "Mes", 0, 5);
  // Starts true so the check below also fails if OnPreInit never fired.
  bool nested = true;
  second->SetEvent("OnPreInit", kit::Handler::Block(Block([&](std::span<const Value>) {
                     nested = second->Run();
                     return Value();
                   })));
  EXPECT_TRUE(second->Run());
  EXPECT_FALSE(nested);
}

TEST_F(TReportRunTest, FontBeyondTheListOrMeasuringNothingIsFontOne) {
  auto rows = Movements(2);
  // Font 2 measures nothing.
  auto report = testing_support::FakeReport(log_, rows, {}, 0, {QSize(50, 100), QSize(0, 0)});
  // Two fonts in the list. Font 2 measures 0 × 0 and font 7 is not in the list, so both data and
  // title texts fall back to font 1.
  auto fonts = Value::NewArray();
  fonts.array().push_back(Value::FromObject(std::make_shared<kit::XFont>()));
  fonts.array().push_back(Value::FromObject(std::make_shared<kit::XFont>()));
  report->aFonts = fonts;
  auto column = testing_support::AddFieldColumn(*report, rows, "Mes", 0, 5);
  column->nDataFont = 2;
  column->nTitleFont = 7;
  ASSERT_TRUE(report->Run());
  for (const SurfaceLog::Text& text : log_->pages.front().texts) EXPECT_EQ(text.font, 1) << text.text.toStdString();
  // The data height is font 1's, the 100 of QSize(50, 100).
  EXPECT_EQ(column->nDataHeight, 100);
}

}  // namespace

namespace {

// What scripts and later reports see: the classes by name, their members, blocks as columns.
TEST_F(TReportRunTest, ClassesAreReachableByNameFromExpressions) {
  // Registers the report classes so TReport() and AddColumn() resolve by name in the full
  // registry.
  RegisterColumnReport();
  xbase::CompileOptions full;
  full.registry = &xbase::FullRegistry();
  const Value report = xbase::EvaluateText("TReport():New()", full);
  ASSERT_TRUE(report.is_object());
  // Class names come back upper case.
  EXPECT_EQ(report.object().class_name(), "TREPORT");
  // typed points into the object held by `report`, which stays alive through the test.
  auto* typed = dynamic_cast<TReport*>(&report.object());
  ASSERT_NE(typed, nullptr);
  auto variables = std::make_shared<xbase::Variables>();
  variables->Set("oRpt", report);
  xbase::EvalContext context;
  context.variables = variables;
  // Members with the defaults the report starts from.
  for (const char* text : {"oRpt:nTitleUpLine == 3", "oRpt:nGroupLine == 1", "oRpt:nTopMargin == 100",
                           "oRpt:lPageTotal", "oRpt:nClrLined == 16777215", "oRpt:nCurrBlock == 1",
                           "!oRpt:lAutoLand", "oRpt:lXlsNumeric", "oRpt:nPageLine == 1"}) {
    EXPECT_TRUE(xbase::EvaluateText(text, full, context).logical()) << text;
  }
  // Header and title are assigned before Create(), as MakeReport does in C++.
  xbase::EvaluateText("oRpt:aHeader := {'Fondo'}", full, context);
  xbase::EvaluateText("oRpt:aTitle := {'Lista'}", full, context);
  xbase::EvaluateText("oRpt:Create()", full, context);
  const Value column = xbase::EvaluateText("oRpt:AddColumn()", full, context);
  ASSERT_TRUE(column.is_object());
  EXPECT_EQ(column.object().class_name(), "TRPTCOLUMN");
  variables->Set("oCol", column);
  xbase::EvaluateText("oCol:aTitle := {'Importe'}", full, context);
  // Each line's value is 0.10, so 30 lines × 0.10 = 3.00, the total checked below.
  xbase::EvaluateText("oCol:aData := {{|o| 0.10}}", full, context);
  xbase::EvaluateText("oCol:lTotal := .T.", full, context);
  xbase::EvaluateText("oCol:cTotalPict := '9,999.99'", full, context);
  xbase::EvaluateText("oCol:Create()", full, context);
  // The fake surface and progress are set before Run, so drawing goes to log_.
  typed->SetSurface(std::make_unique<testing_support::FakeSurface>(log_));
  typed->SetProgress(std::make_unique<testing_support::FakeProgress>(std::static_pointer_cast<kit::XReport>(report.object_ref()), 0));
  // nRow is put into the variables before the blocks that read and assign it are compiled.
  variables->Set("nRow", Value::Integer(0));
  xbase::EvaluateText("oRpt:bWhile := {|| nRow < 30}", full, context);
  xbase::EvaluateText("oRpt:bSkip := {|| nRow := nRow + 1}", full, context);
  xbase::EvaluateText("oRpt:cGrandTotal := 'Gran Total'", full, context);
  EXPECT_TRUE(xbase::EvaluateText("oRpt:Run()", full, context).logical());
  EXPECT_TRUE(log_->TextsOf(1).contains(QStringLiteral("3.00")));
  EXPECT_TRUE(log_->TextsOf(1).contains(QStringLiteral("Lista")));
}

}  // namespace

namespace {

// 20 rows of 2.00 in four concepts of five rows, so each group's total is 10.00.
TEST_F(TReportRunTest, SummaryPageListsEveryGroupWithItsTotals) {
  auto rows = Movements(20, 2);
  auto report = testing_support::FakeReport(log_, rows);
  testing_support::AddFieldColumn(*report, rows, "Concepto", 1, 10);
  testing_support::AddFieldColumn(*report, rows, "Importe", 2, 12, "9,999.99", true);
  testing_support::AddFieldGroup(*report, rows, 1, "Concepto");
  report->lPrintSummaryGroup = true;
  report->lSummary = true;
  ASSERT_TRUE(report->Run());
  ASSERT_EQ(log_->pages.size(), 2u);
  // Only headers and footers on the report's page, no data lines.
  const QStringList first = log_->TextsOf(1);
  EXPECT_TRUE(first.contains(QStringLiteral("Concepto C0")));
  EXPECT_FALSE(first.contains(QStringLiteral("C0")));
  // The summary page: one entry per group (four of five rows of 2.00) after the headings.
  const QStringList summary = log_->TextsOf(2);
  EXPECT_TRUE(summary.contains(QStringLiteral("Importe")));
  for (const char* entry : {"Concepto C0", "Concepto C1", "Concepto C2", "Concepto C3"}) {
    EXPECT_TRUE(summary.contains(QString::fromLatin1(entry))) << entry;
  }
  // One 10.00 per group on the summary page.
  EXPECT_EQ(summary.count(QStringLiteral("10.00")), 4);
  EXPECT_EQ(report->nGenPage, 1);
}

}  // namespace
