/*
 * Tests of TCanvas, the canvas of a page that a previewing printer records. They check how text is
 * measured, where TextOut, TextRect and DrawRichEdit place the text runs they record, which
 * colours and clip rectangles those runs carry, how map modes convert units, and where ink falls
 * once a recorded page is painted. SetUp starts a preview document and a page, and it sets map
 * mode 1 and a 12-point monospaced font. Each test then draws through Send and reads back the
 * page's Text items through Runs. Tests that check layout in pixels switch to map mode 0 first.
 */
#include "reports/tcanvas.h"

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "platform/kit/app/qt_text.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/print/x_font.h"
#include "print_test_support.h"
#include "reports/tprinter.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace {

using xbase::Value;

// Liberation Mono stands for Courier New: every letter advances 0.6 em, so at 12 points (100
// pixels on the 600 dpi layout) a letter is 60 pixels wide, whatever the words.
constexpr double kLetter = 60.0;

// Members are built in declaration order: the Qt application, the temporary folder, then the file
// printers installed over that folder. They are destroyed in reverse order, so canvas_ and
// printer_ go before the printers and the folder they depend on.
class TCanvasTest : public ::testing::Test {
 protected:
  // The order matters here. The print classes are installed before MakePrinter, preview is
  // switched on before StartDoc so that pages are recorded, and the canvas is fetched only after
  // StartPage.
  void SetUp() override {
    InstallPrintClasses();
    printer_ = std::static_pointer_cast<TPrinter>(kit::MakePrinter());
    printer_->Set("lPreview", Value::Logical(true));
    ASSERT_TRUE(printer_->StartDoc());
    ASSERT_TRUE(printer_->StartPage());
    canvas_ = std::dynamic_pointer_cast<TCanvas>(printer_->canvas());
    ASSERT_NE(canvas_, nullptr);
    // Map mode 1 counts in tenths of a millimetre, which every case in
    // TextOutPlacesTheTextByAnchorOrBox converts with 600 / 254.
    canvas_->Set("nMapMode", Value::Integer(1));
    auto font = std::make_shared<kit::XFont>();
    font->Set("cFaceName", Value::Text("Courier New"));
    font->Set("nSize", Value::Integer(12));
    canvas_->Set("oFont", Value::FromObject(font));
  }

  // Passes the method name and the argument list to the canvas's own dispatch and returns whatever
  // it answers, a logical or a number.
  Value Send(std::string_view method, std::vector<Value> args) { return canvas_->Send(method, args); }
  // The four numbers go in the order left, top, right, bottom, which is the array form that
  // TextRect, DrawRichEdit, FillRect and RectToPixels take.
  static Value Rect(double left, double top, double right, double bottom) {
    Value rect = Value::NewArray();
    for (double coordinate : {left, top, right, bottom}) rect.array().push_back(Value::Number(coordinate));
    return rect;
  }
  // Keeps only the Text items of the current page, in the order they were recorded, and skips the
  // Line separators. Each call builds a fresh copy, so a later call also sees runs added since.
  std::vector<kit::XRecordedPage::Text> Runs() const {
    std::vector<kit::XRecordedPage::Text> runs;
    for (const auto& item : canvas_->page()->items()) {
      if (const auto* text = std::get_if<kit::XRecordedPage::Text>(&item)) runs.push_back(*text);
    }
    return runs;
  }
  // A run's baseline y minus this ascent gives the top of its text cell.
  double Ascent() const { return canvas_->metrics().ascent(); }
  // Ascent plus descent, rounded up to whole layout pixels; the tests expect TextRect to step from
  // one line to the next by this height.
  int LineHeight() const { return int(std::ceil(canvas_->metrics().ascent() + canvas_->metrics().descent())); }

  testing_support::QtApplication application_;
  testing_support::TempFolder folder_;
  testing_support::FilePrintersInPlace printers_{
      std::make_unique<testing_support::FilePrinters>(folder_.path(), QStringList{QStringLiteral("Archivo")})};
  std::shared_ptr<TPrinter> printer_;
  std::shared_ptr<TCanvas> canvas_;
};

TEST_F(TCanvasTest, LetterOfTheMonospacedFontIsSixtyLayoutPixels) {
  // Four letters at 60 pixels each give 240.
  EXPECT_EQ(Send("TextWidth", {Value::Text("ABCD")}).number(), 4 * kLetter);
}

// The first TextOut records a run at 12 points. Enlarging the shared font object afterwards must
// change both measuring and the next run, while the run recorded earlier keeps its own 12-point,
// non-bold font.
TEST_F(TCanvasTest, AFontChangedAfterUseMeasuresAndRecordsAnew) {
  Send("TextOut", {Value::Integer(0), Value::Integer(0), Value::Text("A")});
  auto font = canvas_->font_object();
  font->Set("nSize", Value::Integer(24));
  // At 24 points each letter doubles to 120 pixels, so "ABCD" measures 480, the same as 8 × 60.
  EXPECT_EQ(Send("TextWidth", {Value::Text("ABCD")}).number(), 8 * kLetter);
  font->Send("_lBold", std::vector<Value>{Value::Logical(true)});
  Send("TextOut", {Value::Integer(0), Value::Integer(0), Value::Text("A")});
  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].font.pointSizeF(), 12);
  EXPECT_FALSE(runs[0].font.bold());
  EXPECT_EQ(runs[1].font.pointSizeF(), 24);
  EXPECT_TRUE(runs[1].font.bold());
}

// An empty width places the text around the anchor x; a width gives a box from x that is width
// wide, and the text is aligned inside it. For example, centre alignment 6 with x 200 and width
// 254 gives a box from 472 to 1072 pixels, so "ABCD" starts at 472 + (600 − 240) / 2 = 652.
TEST_F(TCanvasTest, TextOutPlacesTheTextByAnchorOrBox) {
  // Map mode 1: x in tenths of a millimetre, x 600 / 254 rounded: 200 -> 472, 100 -> 236,
  // 50 -> 118, 30 -> 71, 254 -> 600, 1 -> 2. "ABCD" is 240 pixels wide.
  struct Case {
    int alignment;
    double x;
    Value width;
    double left;  // where the run starts, in layout pixels
  } cases[] = {
      {0, 200, Value(), 472},                        // anchor: left edge
      {6, 200, Value(), 472 - 120},                  // anchor: centre
      {2, 200, Value(), 472 - 240},                  // anchor: right edge
      {2, 50, Value(), 0},                           // never left of 0
      {6, 30, Value::Integer(0), 0},                 // a width of 0 is no width
      {0, 200, Value::Integer(254), 472},            // box: left in it
      {6, 200, Value::Integer(254), 472 + 300 - 120},
      {2, 200, Value::Integer(254), 472 + 600 - 240},
      {2, 0, Value::Integer(1), 2 - 240},            // box mode does not clamp
  };
  // A single canvas is reused across the cases, so each case sets its alignment and counts the
  // runs that were already there before it draws.
  for (const Case& c : cases) {
    canvas_->page()->Add(kit::XRecordedPage::Line{});  // keeps the runs of earlier cases apart
    canvas_->Set("nTextAlignment", Value::Integer(c.alignment));
    const size_t before = Runs().size();
    EXPECT_TRUE(Send("TextOut", {Value::Number(c.x), Value::Integer(100), Value::Text("ABCD"), c.width}).logical());
    ASSERT_EQ(Runs().size(), before + 1);
    const auto run = Runs().back();
    EXPECT_NEAR(run.baseline.x(), c.left, 0.1) << "alignment " << c.alignment << " x " << c.x;
    // A y of 100 tenths of a millimetre is 236 pixels, and it names the top of the cell, not the
    // baseline.
    EXPECT_NEAR(run.baseline.y() - Ascent(), 236, 0.01) << "the cell's top is y";
  }
}

// A colour number holds red in its low byte and blue in its third byte, as the expectations show:
// 255 is red, and 65536 × 255 is blue.
TEST_F(TCanvasTest, TextOutColoursAndBackground) {
  canvas_->Set("nClrText", Value::Integer(255));  // red
  Send("TextOut", {Value::Integer(0), Value::Integer(0), Value::Text("A")});
  // The fifth argument overrides nClrText for this one call only.
  Send("TextOut", {Value::Integer(0), Value::Integer(0), Value::Text("A"), Value(), Value::Integer(65536 * 255)});
  // Turning transparency off makes later runs carry a fill rectangle painted with nClrPane.
  canvas_->Set("lTransparent", Value::Logical(false));
  canvas_->Set("nClrPane", Value::Integer(0xFFFF));  // yellow
  Send("TextOut", {Value::Integer(100), Value::Integer(100), Value::Text("AB")});
  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].color, QColor(255, 0, 0));
  EXPECT_EQ(runs[1].color, QColor(0, 0, 255));
  // The first run was recorded while the canvas was still transparent, so it has no fill.
  EXPECT_TRUE(runs[0].fill.isEmpty());
  EXPECT_EQ(runs[2].fill_color, QColor(255, 255, 0));
  // The fill starts at the run's x of 100, which is 236 pixels, and covers both letters: 2 × 60 =
  // 120.
  EXPECT_NEAR(runs[2].fill.left(), 236, 0.01);
  EXPECT_NEAR(runs[2].fill.width(), 2 * kLetter, 0.1);
}

// TextRect with no colour argument takes the device colour set by SetTextColor, never nClrText.
TEST_F(TCanvasTest, TextRectWithoutAColourKeepsTheDevicesTextColour) {
  canvas_->Set("nClrText", Value::Integer(255));                      // TextOut's, not TextRect's
  // SetTextColor answers the colour that was in force before it, here 0.
  EXPECT_EQ(Send("SetTextColor", {Value::Integer(0x008000)}).number(), 0);  // was black
  Send("TextRect", {Rect(0, 0, 500, 100), Value::Text("A")});
  Send("TextOut", {Value::Integer(0), Value::Integer(0), Value::Text("A"), Value(), Value::Integer(65536 * 255)});
  Send("TextRect", {Rect(0, 0, 500, 100), Value::Text("A")});          // the blue was put back
  Send("TextRect", {Rect(0, 0, 500, 100), Value::Text("A"), Value::Integer(255)});
  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].color, QColor(0, 128, 0));
  EXPECT_EQ(runs[1].color, QColor(0, 0, 255));
  // The blue passed to the TextOut before this run did not stay on the device: the third run is
  // green again.
  EXPECT_EQ(runs[2].color, QColor(0, 128, 0));
  EXPECT_EQ(runs[3].color, QColor(255, 0, 0));
}

// Between EndPage and the next StartPage there is no page, so both calls answer false.
TEST_F(TCanvasTest, TextOutAndTextRectAnswerFalseBetweenPages) {
  ASSERT_TRUE(printer_->EndPage());
  EXPECT_FALSE(Send("TextOut", {Value::Integer(0), Value::Integer(0), Value::Text("A")}).logical());
  const Value answer = Send("TextRect", {Rect(0, 0, 100, 100), Value::Text("A")});
  // Checking is_logical matters because a TextRect that draws answers a height number, not a
  // logical.
  EXPECT_TRUE(answer.is_logical());
  EXPECT_FALSE(answer.logical());
}

// In pixels, a 730-pixel box holds 12 letters (720 pixels) but not 13 (780). Centring the
// 720-pixel line leaves 10 spare pixels, hence 1005. The 180-pixel "uno" leaves 550, so it starts
// at 1275 when centred and at 1550 when right-aligned.
TEST_F(TCanvasTest, TextRectBreaksLinesAlignsThemAndAnswersTheirHeight) {
  canvas_->Set("nMapMode", Value::Integer(0));  // pixels, to read the layout directly
  const int line = LineHeight();
  struct Case {
    const char* text;
    int alignment;
    std::vector<std::string> lines;
    std::vector<double> lefts;
  } cases[] = {
      // 730 pixels hold 12 letters: a break falls at the blank before the word that passes.
      {"uno dos tres cuatro cinco", 0, {"uno dos tres", "cuatro cinco"}, {1000, 1000}},
      {"uno dos tres cuatro cinco", 6, {"uno dos tres", "cuatro cinco"}, {1005, 1005}},
      {"uno\r\ndos", 6, {"uno", "dos"}, {1000 + 275, 1000 + 275}},
      {"uno\r\ndos", 2, {"uno", "dos"}, {1000 + 550, 1000 + 550}},
      {"abcdefghijklmnopq xy", 0, {"abcdefghijklmnopq", "xy"}, {1000, 1000}},  // a long word overflows
      {"Núñez paga", 0, {"Núñez paga"}, {1000}},
  };
  for (const Case& c : cases) {
    canvas_->page()->Add(kit::XRecordedPage::Line{});
    canvas_->Set("nTextAlignment", Value::Integer(c.alignment));
    // Top alignment, so the first cell starts at the rectangle's top and the baseline of each
    // following line is one LineHeight lower.
    canvas_->Set("nTextVAlignment", Value::Integer(0));
    const size_t before = Runs().size();
    // The text goes in as single-byte CP1252, and the runs come back as Unicode, which the
    // comparison with the UTF-8 decoded lines checks for "Núñez".
    const Value height = Send("TextRect", {Rect(1000, 2000, 1730, 2000 + 10 * line), Value::Text(kit::ToCp1252(QString::fromUtf8(c.text)))});
    ASSERT_EQ(Runs().size(), before + c.lines.size()) << c.text;
    // The answer is the number of lines drawn times LineHeight.
    EXPECT_EQ(height.number(), double(line * int(c.lines.size()))) << c.text;
    const auto runs = Runs();
    for (size_t index = 0; index < c.lines.size(); ++index) {
      const auto& run = runs[before + index];
      EXPECT_EQ(run.text, QString::fromUtf8(c.lines[index].c_str())) << c.text;
      EXPECT_NEAR(run.baseline.x(), c.lefts[index], 0.1) << c.text;
      EXPECT_NEAR(run.baseline.y(), 2000 + index * line + Ascent(), 0.01) << c.text;
    }
    // After drawing, the pen stands at the box's right edge and at its top plus the answered
    // height.
    EXPECT_EQ(canvas_->pen_position(), QPointF(1730, 2000 + height.number())) << c.text;
  }
}

// Each case draws "uno" in a rectangle 600 pixels high starting at 1000. With an assumed line of
// 100 pixels, centring without word break puts the cell at 1000 + 250 = 1250 and answers 350,
// bottom alignment puts it at 1500 and answers 600, and centring with word break draws at 1000 but
// moves the clip bottom to 1600 + 500 = 2100.
TEST_F(TCanvasTest, TextRectVerticalRules) {
  canvas_->Set("nMapMode", Value::Integer(0));
  const int line = LineHeight();
  const int top = 1000;
  const int height = 600;
  struct Case {
    int valignment;
    bool word_break;
    int first_top;      // where the first line's cell starts
    int answered;       // the height DrawText answers
    int clip_bottom;    // the rectangle's bottom after the rule
  } cases[] = {
      {1, false, top + (height - line) / 2, (height - line) / 2 + line, top + height},   // DT_VCENTER
      {2, false, top + height - line, height, top + height},                             // DT_BOTTOM
      {0, false, top, line, top + height},
      // With word break centre draws from the top and lengthens the rectangle by the difference,
      // top by half of it.
      {1, true, top, line, top + height + (height - line)},
      {0, true, top, line, top + height + (height - line) / 2},
      {2, true, top, line, top + height},  // DT_BOTTOM acts on single lines only
  };
  for (const Case& c : cases) {
    canvas_->page()->Add(kit::XRecordedPage::Line{});
    canvas_->Set("nTextVAlignment", Value::Integer(c.valignment));
    const size_t before = Runs().size();
    const Value answered =
        Send("TextRect", {Rect(0, top, 2000, top + height), Value::Text("uno"), Value(), Value::Logical(c.word_break)});
    ASSERT_EQ(Runs().size(), before + 1);
    const auto run = Runs().back();
    EXPECT_NEAR(run.baseline.y() - Ascent(), c.first_top, 0.01) << c.valignment << " " << c.word_break;
    EXPECT_EQ(answered.number(), double(c.answered)) << c.valignment << " " << c.word_break;
    EXPECT_EQ(run.clip.bottom(), double(c.clip_bottom)) << c.valignment << " " << c.word_break;
  }
}

TEST_F(TCanvasTest, TextRectMeasuresOnlyWithCalcRect) {
  canvas_->Set("nMapMode", Value::Integer(0));
  // The fifth argument 0x400 only measures: the 25-letter text breaks into two lines in 730
  // pixels, so it answers 2 × LineHeight and records nothing.
  const Value height = Send("TextRect", {Rect(0, 0, 730, 100), Value::Text("uno dos tres cuatro cinco"), Value(),
                                         Value::Logical(true), Value::Integer(0x400)});
  EXPECT_EQ(height.number(), 2.0 * LineHeight());
  EXPECT_TRUE(Runs().empty());
}

TEST_F(TCanvasTest, MapModesOtherThanPixelsAndMetricAreRefused) {
  // A refused mode leaves the value in force, which is the 1 set in SetUp.
  for (int refused : {2, 3, 7}) {
    canvas_->Set("nMapMode", Value::Integer(refused));
    EXPECT_EQ(canvas_->Get("nMapMode").number(), 1);
  }
  // 600 pixels are one inch, which is 254 tenths of a millimetre.
  EXPECT_EQ(Send("PixelsToMapMode", {Value::Integer(600)}).number(), 254);
  const Value pixels = Send("RectToPixels", {Rect(0, 10, 254, 2540)});
  // 10 tenths give 10 × 600 / 254 = 23.6, rounded to 24; 254 gives 600, and 2540 gives 6000.
  EXPECT_EQ(pixels.array()[1].number(), 24);
  EXPECT_EQ(pixels.array()[2].number(), 600);
  EXPECT_EQ(pixels.array()[3].number(), 6000);
}

// Runs laid out by DrawRichEdit, one text per line (runs on one baseline joined, trimmed).
std::vector<std::string> RichLines(const std::vector<kit::XRecordedPage::Text>& runs) {
  // A new line begins whenever a run's baseline y differs from the previous run's, so runs must
  // arrive line by line. The joined text is trimmed because runs can carry the blanks between
  // words.
  std::vector<std::string> lines;
  double baseline = -1;
  for (const auto& run : runs) {
    if (lines.empty() || run.baseline.y() != baseline) lines.emplace_back();
    baseline = run.baseline.y();
    lines.back() += run.text.toStdString();
  }
  for (std::string& line : lines) line = QString::fromStdString(line).trimmed().toStdString();
  return lines;
}

// The box is 730 pixels wide, or 12 letters, and floor(1.9 lines) high, so a third line starts
// below it. The third argument, 255, is the default colour red, and \cf1 picks the first
// colour-table entry, blue, for "tres".
TEST_F(TCanvasTest, DrawRichEditWrapsStyledRunsInTheBoxAndClipsThem) {
  canvas_->Set("nMapMode", Value::Integer(0));
  // 730 pixels hold 12 letters; the box is two lines high.
  const QRectF box(QPointF(1000, 2000), QPointF(1730, 2000 + std::floor(1.9 * LineHeight())));
  const Value rect = Rect(box.left(), box.top(), box.right(), box.bottom());
  const char* rtf = "{\\rtf1{\\colortbl;\\red0\\green0\\blue255;}uno \\b dos\\b0  \\cf1 tres\\cf0  cuatro cinco seis siete}";
  EXPECT_TRUE(Send("DrawRichEdit", {rect, Value::Text(rtf), Value::Integer(255)}).logical());
  const auto runs = Runs();
  EXPECT_EQ(RichLines(runs), (std::vector<std::string>{"uno dos tres", "cuatro cinco"}));  // the rest is below
  for (const auto& run : runs) {
    // Every run, including those below the box, carries the box as its clip.
    EXPECT_EQ(run.clip, box) << run.text.toStdString();
    EXPECT_EQ(run.font.bold(), run.text == QStringLiteral("dos")) << run.text.toStdString();
    // startsWith is used because the "tres" run may also hold the blank that follows it.
    EXPECT_EQ(run.color, run.text.startsWith(QStringLiteral("tres")) ? QColor(0, 0, 255) : QColor(255, 0, 0))
        << run.text.toStdString();
  }
  EXPECT_NEAR(runs.front().baseline.x(), 1000, 0.01);
  EXPECT_NEAR(runs.front().baseline.y(), 2000 + Ascent(), 0.01);
  // Without a colour the device's text colour; an empty box holds nothing; between pages .F.
  Send("SetTextColor", {Value::Integer(0x008000)});
  canvas_->page()->Add(kit::XRecordedPage::Line{});
  Send("DrawRichEdit", {rect, Value::Text("verde")});
  EXPECT_EQ(Runs().back().color, QColor(0, 128, 0));
  const size_t before = Runs().size();
  // A box of zero width and a box whose bottom lies above its top both answer true but add no
  // runs.
  EXPECT_TRUE(Send("DrawRichEdit", {Rect(1000, 2000, 1000, 3000), Value::Text("nada")}).logical());
  EXPECT_TRUE(Send("DrawRichEdit", {Rect(1000, 2000, 1730, 1500), Value::Text("nada")}).logical());
  EXPECT_EQ(Runs().size(), before);
  ASSERT_TRUE(printer_->EndPage());
  EXPECT_FALSE(Send("DrawRichEdit", {rect, Value::Text("uno")}).logical());
}

TEST_F(TCanvasTest, DrawRichEditOfMalformedTextPrintsTheRestAsPlainText) {
  canvas_->Set("nMapMode", Value::Integer(0));
  // The text nests 150 groups between "a" and "b".
  const std::string deep = "{\\rtf1 a" + std::string(150, '{') + "b" + std::string(150, '}') + "}";
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"Texto plano\r\nseg\tcol\rfin\n", {"Texto plano", "seg    col", "fin"}},
      {"{\\rtf1 uno} dos} tres", {"uno dos tres"}},              // a brace too many
      {"{\\rtf1 abierto {\\b sin cerrar", {"abierto sin cerrar"}},  // groups left open
      {deep, {"a", "{{{{{{{{{{{{"}},                               // nesting over 100 (clipped)
      {"{\\rtf1 corte\\", {"corte"}},
      {"{\\rtf1 hex\\'4", {"hex4"}},
      {"{\\rtf1 \\u99999999?x\\u0?y\\u-3?z}", {"\xEF\xBF\xBDxy\xEF\xBF\xBDz"}},
      {"{\\rtf1 \\fs-8 chico \\fs99999 G}", {"chico", "G"}},
      {"{\\rtf1{\\colortbl;\\red300\\green-5\\blue0;}\\cf7 sin \\cf-1 color}", {"sin color"}},
      {"{\\rtf", {}},
      {"", {}},
      {"}}}}", {"}}}}"}},
      {"{\\rtf1 {\\*\\oculto no} {\\fonttbl{\\f0 Arial;}} visible}", {"visible"}},
  };
  // The box is 1500 pixels wide (25 letters) and six lines high.
  const QRectF box(QPointF(1000, 2000), QPointF(2500, 2000 + 6 * LineHeight()));
  for (const Case& c : cases) {
    canvas_->page()->Add(kit::XRecordedPage::Line{});
    const size_t before = Runs().size();
    EXPECT_TRUE(Send("DrawRichEdit", {Rect(box.left(), box.top(), box.right(), box.bottom()), Value::Text(c.text)})
                    .logical())
        << c.text;
    const auto all = Runs();
    // Only the runs added by this case are grouped into lines.
    const std::vector<std::string> lines = RichLines({all.begin() + long(before), all.end()});
    ASSERT_EQ(lines.size(), c.lines.size()) << c.text;
    // Each line is compared by prefix only, so text that runs on past the expected part does not
    // fail the case.
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].substr(0, c.lines[i].size()), c.lines[i]) << c.text;
  }

  // Random pieces of the subset and random bytes: every run lies in the box, nothing hangs.
  const char* pieces[] = {"{", "}", "\\", "\\b", "\\b0", "\\i", "\\ul", "\\fs", "\\fs48", "\\cf", "\\cf2",
                          "\\colortbl;", "\\red9", ";", "\\par", "\\line", "\\tab", "\\u", "\\u-1", "?",
                          "\\'", "\\'e9", "\\*", "\\fonttbl", "palabra ", " ", "\r\n", "9", "-"};
  // The fixed seed makes every failure repeat with the same texts.
  std::mt19937 random(53);
  for (int round = 0; round < 300; ++round) {
    // Odd rounds start with an RTF header, and even rounds go in without one and take the
    // plain-text path.
    std::string text = round % 2 ? "{\\rtf1" : "";
    const int count = std::uniform_int_distribution<int>(0, 80)(random);
    for (int i = 0; i < count; ++i) {
      // One draw in eight adds a random byte from the whole 0..255 range, zero included.
      if (random() % 8 == 0) {
        text += char(std::uniform_int_distribution<int>(0, 255)(random));
      } else {
        text += pieces[random() % std::size(pieces)];
      }
    }
    canvas_->page()->Add(kit::XRecordedPage::Line{});
    const size_t before = Runs().size();
    // ASSERT stops the test at the first refused call instead of going on through the remaining
    // rounds.
    ASSERT_TRUE(Send("DrawRichEdit", {Rect(box.left(), box.top(), box.right(), box.bottom()), Value::Text(text)})
                    .logical());
    const auto all = Runs();
    for (size_t i = before; i < all.size(); ++i) {
      EXPECT_EQ(all[i].clip, box) << round;
      EXPECT_GE(all[i].baseline.y(), box.top()) << round;
      EXPECT_GE(all[i].baseline.x(), box.left()) << round;
    }
  }
}

// The page drawn on an image at 60 dpi (a tenth of the layout): the ink of rectangles, rules and
// wrapped lines lies where the layout put it.
TEST_F(TCanvasTest, InkLiesWhereTheLayoutPutIt) {
  // The layout is 600 dpi and the image is a tenth of it. The rectangle from 600 to 1200 across
  // and 600 to 900 down becomes 60..120 by 60..90 image pixels.
  canvas_->Set("nMapMode", Value::Integer(0));
  Send("FillRect", {Rect(600, 600, 1200, 900), Value::Integer(0)});  // 1 x 0.5 inch, black
  canvas_->pen_object()->Set("nWidth", Value::Integer(20));  // a rule 2 image pixels thick
  // This draws a rule along y 3000 from x 0 to 3000, which becomes row 300 from 0 to 300 in the
  // image.
  Send("MoveTo", {Value::Integer(0), Value::Integer(3000)});
  Send("LineTo", {Value::Integer(3000), Value::Integer(3000)});
  canvas_->Set("nTextVAlignment", Value::Integer(0));
  // Each six-letter word is 360 pixels, and two words with a blank between them (780 pixels) do
  // not fit in 600, so each word gets its own line.
  Send("TextRect", {Rect(600, 1200, 1200, 4000), Value::Text("MMMMMM MMMMMM MMMMMM")});
  // EndPage hands the page to the preview recorder, and the last page there is the one just drawn.
  ASSERT_TRUE(printer_->EndPage());
  const auto& page = *printer_->preview_dc()->pages().back();

  QImage image(QSize(int(page.sheet().width() / 10), int(page.sheet().height() / 10)), QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    page.Paint(painter, QRectF(image.rect()));
  }
  auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
  EXPECT_TRUE(dark(90, 75));            // inside the rectangle (60..120, 60..90)
  EXPECT_FALSE(dark(55, 75));
  EXPECT_FALSE(dark(125, 75));
  EXPECT_FALSE(dark(90, 95));
  // Three lines of six letters: each band of 60 pixels from 120 down holds ink, nothing after.
  const int line = LineHeight() / 10;
  auto ink_in_band = [&](int from, int to) {
    for (int y = from; y < to; ++y)
      for (int x = 60; x < 125; ++x)
        if (dark(x, y)) return true;
    return false;
  };
  EXPECT_TRUE(ink_in_band(120, 120 + line));
  EXPECT_TRUE(ink_in_band(120 + line, 120 + 2 * line));
  EXPECT_TRUE(ink_in_band(120 + 2 * line, 120 + 3 * line));
  // The rule at row 300 lies below 290, so this band holds only the space under the text.
  EXPECT_FALSE(ink_in_band(120 + 3 * line, 290));
  // Each line runs from image x 60 to 96, so columns 100 to 129 stay blank.
  bool ink_right = false;  // the lines are 36 pixels wide: nothing right of them
  for (int y = 120; y < 120 + 3 * line; ++y)
    for (int x = 100; x < 130; ++x) ink_right = ink_right || dark(x, y);
  EXPECT_FALSE(ink_right);
  EXPECT_TRUE(dark(150, 300));          // the rule
}

}  // namespace
