#include <filesystem>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "barcode_readers.h"
#include "helpers/vappdata.h"
#include "print_docs_support.h"
#include "printing/vcompiler.h"
#include "printing/vprintdocs.h"
#include "printing_test_support.h"

namespace {

using kit::XRecordedPage;
using xbase::Value;

// A previewed document with its first page open: what the output operations record on it.
class VPrintDocsOutputTest : public printing_test::DocumentTest {
 protected:
  void SetUp() override {
    AppData().AddData("DIR_Imagenes", Value::Text(folder_.path().string() + "/"));
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(QString::fromStdString(folder_.File("logo.png"))));
    document_->Set("lPreView", Value::Logical(true));
    ASSERT_TRUE(document_->Begin());
    document_->StartPage();
    Eval("oSelf:SetFont(\"Comprimido\")");
  }

  const std::vector<XRecordedPage::Item>& Items() const { return document_->canvas().page()->items(); }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& item : Items()) {
      if (const auto* text = std::get_if<XRecordedPage::Text>(&item)) texts.push_back(text->text.toStdString());
    }
    return texts;
  }
  template <class T>
  int Count() const {
    int count = 0;
    for (const auto& item : Items()) count += std::holds_alternative<T>(item) ? 1 : 0;
    return count;
  }
  double Units(double pixels) const { return pixels * 254.0 / kit::kLayoutDpi; }
  double B() const { return WidthOfB(FontMember("oFontBody")); }
};

TEST_F(VPrintDocsOutputTest, DevOutCases) {
  Eval("oSelf:SetRow(300)");
  const double row = Eval("oSelf:nHeightRow").number();
  // lWhen .F.: nothing drawn, nothing moves.
  Eval("oSelf:DevOut(100, \"Hola\", , .F., , .T.)");
  EXPECT_TRUE(Items().empty());
  EXPECT_EQ(Eval("oSelf:nYPos").number(), 300);
  EXPECT_TRUE(Eval("oSelf:nCurrCol").is_number());
  const double column_before = Eval("oSelf:nCurrCol").number();
  EXPECT_EQ(column_before, document_->Number("nXOffSet"));

  // A number is right-aligned at its x; the next column is 0.9 "B" per letter further.
  Eval("oSelf:DevOut(500, 1234.5, \"9,999.99\")");
  ASSERT_EQ(Texts(), std::vector<std::string>{"1,234.50"});
  const auto& number = std::get<XRecordedPage::Text>(Items().back());
  const double right = Units(number.baseline.x() + QFontMetricsF(number.font, &kit::LayoutDevice()).horizontalAdvance(number.text));
  EXPECT_NEAR(right, 500, 1.5);
  EXPECT_DOUBLE_EQ(Eval("oSelf:nCurrCol").number(), 500 + 0.9 * B() * 8);
  EXPECT_EQ(Eval("oSelf:nYPos").number(), 300);

  // Boxed with skip: a rounded box a row + 4 high, the text 2 units in, the row 5 units more.
  Eval("oSelf:DevOut(100, \"Caja\", , , , .T., 300, .T.)");
  ASSERT_EQ(Count<XRecordedPage::Box>(), 1);
  const auto& box = std::get<XRecordedPage::Box>(Items()[1]);
  EXPECT_NEAR(Units(box.rect.height()), row + 4, 0.5);
  EXPECT_NEAR(Units(box.rect.width()), 300, 0.5);
  EXPECT_GT(box.x_radius, 0);
  EXPECT_DOUBLE_EQ(Eval("oSelf:nYPos").number(), 300 + 5 + row);

  // "@s" prints a memo of that many letters a line and skips its rows.
  Eval("oSelf:SetRow(1000), oSelf:DevOut(100, \"uno dos tres cuatro cinco\", \"@s10\", , , .T.)");
  const std::vector<std::string> texts = Texts();
  EXPECT_EQ(std::vector<std::string>(texts.end() - 4, texts.end()),
            (std::vector<std::string>{"uno dos", "tres", "cuatro", "cinco"}));
  EXPECT_GE(Eval("oSelf:nYPos").number(), 1000 + 3 * row);
}

TEST_F(VPrintDocsOutputTest, MemoOutCases) {
  EXPECT_EQ(Eval("oSelf:MemoOut(10, \"\")").number(), 0);
  EXPECT_EQ(Eval("oSelf:MemoOut(10, \"texto\", , , 8, , .F.)").number(), 1);
  EXPECT_TRUE(Items().empty());
  // A word longer than a line is cut at the count.
  Eval("oSelf:SetRow(400)");
  const double rows = Eval("oSelf:MemoOut(10, \"ABCDEFGHIJKLMNOPQRST\", , , 8, , , .F.)").number();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"ABCDEFGH", "IJKLMNOP", "QRST"}));
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(Eval("oSelf:nYPos").number(), 400);
  // Without characters per line nor width it cannot lay out: the statement fails.
  EXPECT_FALSE(Run("oSelf:MemoOut(10, \"sin ancho\")"));
  // A width gives the letters per line; the block starts at x + nXOffSet and the next column
  // is its right edge.
  Eval("oSelf:MemoOut(10, \"uno dos\", 20 * oSelf:nWidthCol, , , , , .F.)");
  EXPECT_DOUBLE_EQ(Eval("oSelf:nCurrCol").number(), 10 + document_->Number("nXOffSet") + 20 * B());
  // With the jump the printer skips the rows used and the next output starts at the left edge.
  Eval("oSelf:MemoOut(10, \"uno dos\", 20 * oSelf:nWidthCol)");
  EXPECT_GT(Eval("oSelf:nYPos").number(), 400);
  EXPECT_EQ(Eval("oSelf:nCurrCol").number(), document_->Number("nXOffSet"));
}

// A text cut one letter a row runs far past any page (a ticket's longest included): the rows
// below are counted, and skipped, but not laid out and drawn.
TEST_F(VPrintDocsOutputTest, MemoOutDrawsOnlyTheRowsAPageCanHold) {
  Eval("oSelf:SetRow(400)");
  const double rows = Eval("oSelf:MemoOut(10, Replicate(\"ab \", 10000), oSelf:nWidthCol, , , , , .F.)").number();
  EXPECT_NEAR(rows, 20000, 20);  // rows as the drawn height counts them
  const std::vector<std::string> texts = Texts();
  ASSERT_GT(texts.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 3), (std::vector<std::string>{"a", "b", "a"}));
  EXPECT_LT(texts.size(), 2000u);  // 5 metres hold about 1,250 rows of this letter
}

TEST_F(VPrintDocsOutputTest, DocOutBreaksAtTheWidthUnlessABlankLiesInTheLastQuarter) {
  const QFontMetricsF metrics = FontMember("oFontBody").LayoutMetrics();
  const double width = std::lround(Units(metrics.horizontalAdvance(QString(30, QLatin1Char('X')))));
  variables_->Set("nAncho", Value::Number(width));
  // The only blank is at position 5: before the three-quarter mark, so the word is broken.
  Eval("oSelf:DocOut(, \"ABCD EFGHIJKLMNOPQRSTUVWXYZ0123456789abcdef\", nAncho)");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"ABCD EFGHIJKLMNOPQRSTUVWXYZ012", "3456789abcdef"}));
  // A blank in the last quarter ends the line before it; the rest starts with it.
  Eval("oSelf:DocOut(, \"abcdefghijklmnopqrstuvw xyzABCDEFGHIJ\", nAncho)");
  const std::vector<std::string> texts = Texts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[2], "abcdefghijklmnopqrstuvw");
  EXPECT_EQ(texts[3], " xyzABCDEFGHIJ");
}

TEST_F(VPrintDocsOutputTest, LinesRectanglesAndPictures) {
  Eval("oSelf:SetRow(200), oSelf:PrintLine()");
  EXPECT_EQ(Texts(), std::vector<std::string>{std::string(80, '-')});
  EXPECT_GT(Eval("oSelf:nYPos").number(), 200);
  Eval("oSelf:Line(100, 300, 900, , 3)");
  const auto& line = std::get<XRecordedPage::Line>(Items().back());
  EXPECT_NEAR(Units(line.line.x2()), 900, 0.5);
  EXPECT_EQ(line.line.y1(), line.line.y2());
  EXPECT_EQ(document_->canvas().pen_object()->Get("nWidth").number(), 1);
  Eval("oSelf:Rectangle(100, 400, 500, 200), oSelf:Rectangle(100, 700, 500, 200, 2, \"ROJO\")");
  const auto& outlined = std::get<XRecordedPage::Box>(Items()[Items().size() - 2]);
  const auto& filled = std::get<XRecordedPage::Box>(Items().back());
  EXPECT_EQ(outlined.brush.style(), Qt::NoBrush);
  EXPECT_NE(filled.brush.style(), Qt::NoBrush);
  EXPECT_NEAR(outlined.x_radius * 2, 5 * kit::kLayoutDpi / 254.0, 1);

  // Pictures come only from the images folder, as plain names or paths inside it.
  const size_t before = Items().size();
  const int pages = document_->pages();
  for (const std::string& refused : {std::string("no-existe.png"), std::string("../logo.png"),
                                     folder_.File("../logo.png"), std::string("/etc/passwd"), std::string("C:logo.png")}) {
    variables_->Set("cFile", Value::Text(refused));
    Eval("oSelf:ImgPaint(cFile, 100, 2500, 500, 500)");
  }
  EXPECT_EQ(Items().size(), before);
  EXPECT_EQ(document_->pages(), pages);
  Eval("oSelf:ImgPaint(\"logo.png\", 100, 900, 80, 120)");
  EXPECT_EQ(Count<XRecordedPage::Picture>(), 1);
  variables_->Set("cFile", Value::Text(folder_.File("logo.png")));
  Eval("oSelf:SheetStamp(cFile)");
  EXPECT_EQ(Count<XRecordedPage::Picture>(), 2);
}

TEST_F(VPrintDocsOutputTest, PrintBarCodeDrawsAnEanThirteenThatReadsBack) {
  Eval("oSelf:PrintBarCode(\"  400638133393 \", 100, 100, 600, 250)");
  const XRecordedPage& page = *document_->canvas().page();
  QImage image((page.sheet() * 300.0 / kit::kLayoutDpi).toSize(), QImage::Format_Grayscale8);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    page.Paint(painter, QRectF(image.rect()));
  }
  EXPECT_EQ(printing_testing::ReadWithZxing(image, ZXing::BarcodeFormat::EAN13), "4006381333931");
  // Without the barcode object nothing is drawn.
  const size_t items = Items().size();
  document_->Set("oCodeBar", Value());
  Eval("oSelf:PrintBarCode(\"400638133393\", 100, 500, 600, 250)");
  EXPECT_EQ(Items().size(), items);
  EXPECT_TRUE(DebugHas("PrintBarCode: no hay c\xF3" "digo de barras"));
}

TEST_F(VPrintDocsOutputTest, ScriptBlocksRunUnlessCompiling) {
  printing_test::ScriptFolders folders;
  folders.WriteFormat("bloques.v",
                      "Si (nCopies == 1)\r\n  SetRow(777)\r\nFinSi\r\n"
                      "Mientras (nCopies < 4)\r\n  SetCopies(nCopies + 1)\r\nFinMientras\r\n");
  printing_test::RecordingUi ui;
  auto compiler = std::make_shared<vCompiler>(&ui);
  compiler->New(folders.Formats() + "/bloques.v");
  compiler->Load();
  ASSERT_EQ(compiler->nError(), 0);
  ASSERT_EQ(compiler->script().ifs.size(), 1u) << (ui.shown.empty() ? "" : ui.shown[0]);
  document_->set_program(compiler);
  Eval("oSelf:lCompile := .T., oSelf:RunIf(1), oSelf:RunWhile(1)");
  EXPECT_EQ(Eval("oSelf:nCopies").number(), 1);
  Eval("oSelf:lCompile := .F., oSelf:RunIf(1), oSelf:RunWhile(1)");
  EXPECT_EQ(Eval("oSelf:nYPos").number(), 777);
  EXPECT_EQ(Eval("oSelf:nCopies").number(), 4);
}

}  // namespace
