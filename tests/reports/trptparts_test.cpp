// Report lines and columns on a fake surface: the "||" split, rows of a line block, pictures by
// data line, alignments.

#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "report_test_rows.h"
#include "platform/xbase/error.h"
#include "reports/trptcolumn.h"
#include "reports/trptline.h"
#include "support/qt_application.h"

namespace {

using testing_support::SurfaceLog;
using xbase::Value;

// Builds an xbase array holding one text item per argument, in order, the shape TRptLine::Create
// takes as its lines and TRptColumn takes as pictures or titles.
Value Texts(std::initializer_list<const char*> texts) {
  Value array = Value::NewArray();
  for (const char* text : texts) array.array().push_back(Value::Text(text));
  return array;
}

class TRptPartsTest : public ::testing::Test {
 protected:
  // The fake surface records every drawn text into log_. A page is pushed and marked open first so
  // that Print has a page to draw on. The report width of 3000 is the width a header block spreads
  // across.
  void SetUp() override {
    report_ = std::make_shared<TReport>();
    report_->SetSurface(std::make_unique<testing_support::FakeSurface>(log_));
    report_->nWidth = 3000;
    log_->pages.emplace_back();
    log_->page_open = true;
  }
  // The line is created over report_ with the given lines and kind; the third argument is passed
  // as a nil Value.
  std::shared_ptr<TRptLine> MakeLine(const Value& lines, const std::string& kind) {
    auto line = std::make_shared<TRptLine>();
    line->Create(report_, lines, Value(), kind);
    return line;
  }

  // Members are built in declaration order, so the Qt application exists before the log and the
  // report and outlives them.
  testing_support::QtApplication application_;
  std::shared_ptr<SurfaceLog> log_ = std::make_shared<SurfaceLog>();
  std::shared_ptr<TReport> report_;
};

TEST_F(TRptPartsTest, LineBlocksKeepTheirRowsAndSplitAtTwoBars) {
  auto header = MakeLine(Texts({"Fondo Fijo||Hoja 1", "Movimientos"}), "h");
  // Rows start at the y given (200), each next one a row height lower: 200, then 300. That gives
  // two rows of 100 and a block height of 200.
  header->Adjust(100, 200);
  EXPECT_EQ(header->aRow, (std::vector<int>{200, 300}));
  EXPECT_EQ(header->nHeight, 200);
  header->Print(0);
  const auto& texts = log_->pages.back().texts;
  // The "||" split gives two texts for the first line, and "Movimientos" adds a third.
  ASSERT_EQ(texts.size(), 3u);
  // Both parts in the report's width from the block's x: the first at the left, the second at the right.
  EXPECT_EQ(texts[0].text, QStringLiteral("Fondo Fijo"));
  EXPECT_EQ(texts[0].alignment, 0);
  EXPECT_EQ(texts[1].text, QStringLiteral("Hoja 1"));
  EXPECT_EQ(texts[1].alignment, 2);
  EXPECT_EQ(texts[0].box, texts[1].box);
  // The box is x 100 from Adjust, y 200 from the first row, the report's width of 3000, and one
  // row high.
  EXPECT_EQ(texts[0].box, QRect(100, 200, 3000, 100));
  EXPECT_EQ(texts[2].alignment, 6);

  // Without lSkipLine both lines share the first row; a title keeps its own width.
  auto title = MakeLine(Texts({"Uno", "Dos"}), "t");
  title->lSkipLine = false;
  // With lSkipLine off, the rows stay at 50, yet the height still counts both lines, 100.
  title->Adjust(0, 50);
  EXPECT_EQ(title->aRow, (std::vector<int>{50, 50}));
  EXPECT_EQ(title->nHeight, 100);
  EXPECT_FALSE(title->lMaxWidth);
  EXPECT_EQ(title->nWidth, 150);
}

TEST_F(TRptPartsTest, EmptyFirstLineTakesNoHeight) {
  auto line = MakeLine(Texts({"", "Segunda"}), "h");
  // The empty first line adds nothing to the height, and "Segunda" moves up into the first row at
  // y 400.
  line->Adjust(0, 400);
  EXPECT_EQ(line->nHeight, 0);
  line->Print(0);
  ASSERT_EQ(log_->pages.back().texts.size(), 1u);
  EXPECT_EQ(log_->pages.back().texts[0].box.top(), 400);

  // A nil line list adjusts and prints nothing, so the page keeps its single text.
  auto empty = MakeLine(Value(), "f");
  empty->Adjust(0, 0);
  empty->Print(0);
  EXPECT_EQ(log_->pages.back().texts.size(), 1u);
}

TEST_F(TRptPartsTest, LaterDataLinesUseTheTotalPictureAndAlignmentsSplit) {
  auto column = std::make_shared<TRptColumn>();
  column->aData = Value::NewArray();
  for (double amount : {1234.5, 2.0, 3.25}) column->aData.array().push_back(Value::Number(amount, 2));
  column->aPicture = Texts({"@E 9,999.99"});
  column->cTotalPict = "99999.9";
  column->nAlignment = 2 + 64;
  // Create pads aPicture to one picture per data line: three, from the single one given.
  column->Create(report_);
  ASSERT_EQ(column->aPicture.array().size(), 3u);
  column->Adjust(1);
  EXPECT_EQ(column->nWidth, column->nCharSize * 50);
  for (int line = 1; line <= 3; ++line) column->PrintData(0, line);
  column->PrintTitle(0, 1);
  const auto& texts = log_->pages.back().texts;
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].text, QStringLiteral("1.234,50"));
  EXPECT_EQ(texts[1].text, QStringLiteral("2.0"));
  EXPECT_EQ(texts[2].text, QStringLiteral("3.3"));
  // The data text keeps 2; the added 64 is not passed on to data lines.
  EXPECT_EQ(texts[0].alignment, 2);

  auto titled = std::make_shared<TRptColumn>();
  titled->aTitle = Texts({"Importe"});
  titled->nAlignment = 2 + 64;
  titled->Create(report_);
  // The same nAlignment gives the title 6 while 64 is part of it, and 2 once 64 is gone.
  titled->Adjust(2);
  titled->PrintTitle(0, 1);
  EXPECT_EQ(log_->pages.back().texts.back().alignment, 6);
  titled->nAlignment = 2;
  titled->PrintTitle(0, 1);
  EXPECT_EQ(log_->pages.back().texts.back().alignment, 2);
}

TEST_F(TRptPartsTest, TextsTakeTheShapeTheirPictureGives) {
  // Pictures of functions that touch numbers alone give a text back as it is; the others shape
  // it as a picture does anywhere else.
  const char* pictures[] = {"", "@", "@X", "@xE", "@Z(", "@BRC", "@!", "@z", "@s3", "@S3", "@X !!!",
                            "@R XX-XX", "XX.X", "@F", "@Xz"};
  auto column = std::make_shared<TRptColumn>();
  column->aPicture = Value::NewArray();
  for (const char* picture : pictures) column->aPicture.array().push_back(Value::Text(picture));
  const Value text = Value::Text(" ab c1.50  ");
  for (size_t index = 0; index < std::size(pictures); ++index) {
    // Format takes the line number 1-based: line n uses aPicture[n-1], so the expected text comes
    // from pictures[index].
    EXPECT_EQ(column->Format(text, int(index) + 1), ReportPictureText(text, pictures[index])) << pictures[index];
  }
  EXPECT_EQ(column->Format(text, 3), " ab c1.50  ");
  EXPECT_EQ(column->Format(text, 7), " AB C1.50  ");
  EXPECT_EQ(column->Format(Value::Number(-5, 0), 3), ReportPictureText(Value::Number(-5, 0), "@X"));
}

TEST_F(TRptPartsTest, GroupChecksCompareEveryKeyUpToTheirOwnAndAFailingKeyIsEmpty) {
  // The keys the two groups' blocks answer; a nil inner key makes its block fail.
  auto outer_key = std::make_shared<Value>(Value::Integer(1));
  auto inner_key = std::make_shared<Value>(Value::Text("X"));
  auto block = [](std::function<Value()> body) {
    return Value::FromBlock(xbase::MakeNativeBlock([body](std::span<const Value>) { return body(); }));
  };
  auto outer = report_->AddGroup();
  outer->bGroup = block([outer_key] { return *outer_key; });
  auto inner = report_->AddGroup();
  inner->bGroup = block([inner_key]() -> Value {
    if (inner_key->is_nil()) throw xbase::Error(xbase::NewError(xbase::ErrorCode::kArgument, "falla", ""));
    return *inner_key;
  });
  // Reset stores the current keys, so Check straight after it reports no change.
  outer->Reset();
  inner->Reset();
  EXPECT_FALSE(outer->Check());
  EXPECT_FALSE(inner->Check());
  inner->cValue = "otro";  // what a script writes there is not what the check compares
  EXPECT_FALSE(inner->Check());

  struct Case {
    Value outer, inner;
    bool outer_ends, inner_ends;
  };
  // Each Check compares against the keys stored at Reset, not the previous case. That is why case
  // 2 (outer back to 1) does not end the outer group, even though case 1 had set it to 2. An outer
  // change also ends the inner group, and a failing inner key differs from the stored "X".
  const Case cases[] = {{Value::Integer(2), Value::Text("X"), true, true},
                        {Value::Integer(1), Value::Text("Y"), false, true},
                        {Value::Integer(1), Value(), false, true},
                        {Value::Integer(1), Value::Text("X"), false, false}};
  for (const Case& change : cases) {
    *outer_key = change.outer;
    *inner_key = change.inner;
    EXPECT_EQ(outer->Check(), change.outer_ends);
    EXPECT_EQ(inner->Check(), change.inner_ends);
  }

  // Kept while failing, the key is empty: an empty text or nil does not end the group.
  *inner_key = Value();
  // Reset with the inner key failing leaves the inner cValue equal to the outer one.
  inner->Reset();
  EXPECT_EQ(inner->cValue, outer->cValue);
  EXPECT_FALSE(inner->Check());
  *inner_key = Value::Text("");
  EXPECT_FALSE(inner->Check());
  *inner_key = Value::Text("Z");
  EXPECT_TRUE(inner->Check());
  // After ClearKeys, empty texts on both levels still count as no change.
  inner->ClearKeys();
  *outer_key = Value::Text("");
  *inner_key = Value::Text("");
  EXPECT_FALSE(inner->Check());
}

}  // namespace
