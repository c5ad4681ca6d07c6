// The column report's layout on a surface that measures every character as a 50 x 100 box: the
// separator is 50, the line 120; 10 tenths of a millimetre are 24 pixels, 100 are 236.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report_test_rows.h"
#include "support/qt_application.h"

namespace {

using testing_support::FakePaper;
using testing_support::SurfaceLog;

struct LayoutCase {
  const char* name;
  std::vector<int> chars;            // column widths in characters
  bool auto_land = false;
  int left_margin = 0;               // nLeftMargin
  int top_margin = 100;              // nTopMargin
  FakePaper paper = {};
  std::vector<int> x;                // expected nCol of every column
  std::vector<int> widths;           // expected nWidth
  std::vector<std::pair<int, int>> blocks;
  bool landscape = false;
  int top_row = 0;                   // of the last block
  int bottom_row = 0;
};

// 236 top margin + 100 header + 100 title + 120 line.
constexpr int kTopRow = 556;
// Everything is laid out in the printable area (4800 x 6300, or 6300 x 4800 in landscape):
// its height - 236 bottom margin - 100 footer.
constexpr int kPortraitBottom = 6300 - 236 - 100;
constexpr int kLandscapeBottom = 4800 - 236 - 100;

const LayoutCase kCases[] = {
    {"FitsPortraitCentred", {10, 20, 10}, false, 0, 100, {},
     // width 2100 centred in the printable 4800: (4800 - 2100) / 2, which the sheet's quarter-inch
     // edge puts in the middle of the sheet
     {1350, 1900, 2950}, {500, 1000, 500}, {{1, 3}}, false, kTopRow, kPortraitBottom},
    {"AutoLandWhenWiderThanPortrait", std::vector<int>(10, 10), true, 0, 100, {},
     // width 5450 > 4800 turns the sheet: (6300 - 5450) / 2 = 425
     {425, 975, 1525, 2075, 2625, 3175, 3725, 4275, 4825, 5375}, std::vector<int>(10, 500), {{1, 10}}, true, kTopRow,
     kLandscapeBottom},
    {"ThreeBlocks", std::vector<int>(6, 40), false, 0, 100, {},
     // each block takes what fits in 4800 and is centred on its own width (4050)
     {375, 2425, 375, 2425, 375, 2425}, std::vector<int>(6, 2000), {{1, 2}, {3, 4}, {5, 6}}, false, kTopRow,
     kPortraitBottom},
    {"OverWideColumnAloneAndCut", {10, 200, 10}, false, 0, 100, {},
     // the one-column blocks are as wide as the date line (1000); the wide column starts at the
     // 10-tenth margin (24) and is cut to end at the printable edge
     {1900, 24, 1900}, {500, 4776, 500}, {{1, 1}, {2, 2}, {3, 3}}, false, kTopRow, kPortraitBottom},
    {"MarginsBelowTenAreTen", {96}, false, 0, 0, {4800, 6300},
     // left 10 tenths (24) beats the centring (12); the top margin 0 is 10 tenths as well
     {24}, {4776}, {{1, 1}}, false, 24 + 100 + 100 + 120, kPortraitBottom},
    {"LeftMarginBeatsCentring", {10, 20, 10}, false, 1000, 100, {},
     // 1000 tenths are 2362 pixels, more than the centring's 1350
     {2362, 2912, 3962}, {500, 1000, 500}, {{1, 3}}, false, kTopRow, kPortraitBottom},
};

class TReportLayoutTest : public ::testing::TestWithParam<LayoutCase> {
 protected:
  testing_support::QtApplication application_;
};

TEST_P(TReportLayoutTest, ColumnsBlocksAndRows) {
  const LayoutCase& test = GetParam();
  auto log = std::make_shared<SurfaceLog>();
  auto rows = std::make_shared<testing_support::ReportRows>();
  auto report = testing_support::FakeReport(log, rows, test.paper);
  std::vector<std::shared_ptr<TRptColumn>> columns;
  for (size_t index = 0; index < test.chars.size(); ++index) {
    columns.push_back(testing_support::AddFieldColumn(*report, rows, "C" + std::to_string(index + 1), 0, test.chars[index]));
  }
  report->lAutoLand = test.auto_land;
  report->nLeftMargin = test.left_margin;
  report->nTopMargin = test.top_margin;
  std::vector<bool> landscape_pages;
  ASSERT_TRUE(report->Run());

  for (size_t index = 0; index < columns.size(); ++index) {
    EXPECT_EQ(columns[index]->nCol, test.x[index]) << "column " << index + 1;
    EXPECT_EQ(columns[index]->nWidth, test.widths[index]) << "column " << index + 1;
  }
  std::vector<std::pair<int, int>> blocks;
  for (const xbase::Value& block : report->aPages.array()) {
    blocks.emplace_back(int(block.array()[0].number()), int(block.array()[1].number()));
  }
  EXPECT_EQ(blocks, test.blocks);
  // One page per block (no rows), each in the orientation decided before the document began.
  ASSERT_EQ(log->pages.size(), test.blocks.size());
  for (const SurfaceLog::Page& page : log->pages) EXPECT_EQ(page.landscape, test.landscape);
  EXPECT_FALSE(log->landscape) << "the orientation comes back after the run";
  EXPECT_EQ(report->top_row_, test.top_row);
  EXPECT_EQ(report->bottom_row_, test.bottom_row);
  // The date line and the header stand at nLeftMargin itself, at the top margin.
  const SurfaceLog::Text* header = log->Find(1, QStringLiteral("EMPRESA"));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->box.left(), test.left_margin);
  EXPECT_EQ(header->box.top(), test.top_margin < 10 ? 24 : 236);
}

INSTANTIATE_TEST_SUITE_P(Cases, TReportLayoutTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

}  // namespace
