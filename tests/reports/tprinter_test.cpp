/*
 * Tests the report printer against printers that write files: each test installs a list of named
 * file printers through FilePrintersInPlace for its own scope, makes printers with NewPrinter and
 * drives them by message name through Send or through Set and Get on properties. Together the
 * tests cover five things. The chosen printer is shared by every instance, and paper sizes come
 * from the paper settings. Printing is refused with no printers or with a printer that fails. The
 * seal stamp and a ticket that grows are drawn correctly. One three-page document is recorded as a
 * preview, written to PDF and printed with two copies, and the results are compared word by word.
 */
#include "reports/tprinter.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include "platform/kit/app/qt_text.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/print/x_font.h"
#include "platform/kit/print/x_image_pdf.h"
#include "print_test_support.h"
#include "reports/tcanvas.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace {

using testing_support::BoxText;
using testing_support::FilePrinters;
using testing_support::FilePrintersInPlace;
using testing_support::PdfWord;
using xbase::Value;

// Builds the file printers the tests install: names are listed in the order the printer indices
// count them, default_name is the printer chosen at start, and a name listed in broken is one
// whose printing fails, as the "Roto" test expects.
std::unique_ptr<FilePrinters> Printers(const std::filesystem::path& folder, QStringList names,
                                       QString default_name = QString(), QStringList broken = {}) {
  return std::make_unique<FilePrinters>(folder, std::move(names), std::move(default_name), std::move(broken));
}

// Print classes are installed before every make; the static cast is unchecked, so the printer
// returned by kit::MakePrinter must be a TPrinter.
std::shared_ptr<TPrinter> NewPrinter() {
  InstallPrintClasses();
  return std::static_pointer_cast<TPrinter>(kit::MakePrinter());
}

// Sends a message with its arguments gathered into one vector; no arguments sends an empty list.
Value Send(xbase::Object& object, std::string_view method, std::vector<Value> args = {}) {
  return object.Send(method, args);
}

// Packs the four coordinates into one array in the order left, top, right, bottom, which is how
// TextRect and FillRect take a rectangle.
Value Rect(double left, double top, double right, double bottom) {
  Value rect = Value::NewArray();
  for (double coordinate : {left, top, right, bottom}) rect.array().push_back(Value::Number(coordinate));
  return rect;
}

// Members are built in declaration order, so the Qt application exists before the temporary folder
// and before any printer a test makes.
class TPrinterTest : public ::testing::Test {
 protected:
  testing_support::QtApplication application_;
  testing_support::TempFolder folder_;
};

// The selection lives outside each TPrinter object: a change made through one printer is seen by
// another printer made earlier and by one made later.
TEST_F(TPrinterTest, PrinterChoiceByNameIsSharedByEveryPrinter) {
  // The fourth printer has an empty name; "Ticket" is the default printer, at position 3.
  FilePrintersInPlace in_place(
      Printers(folder_.path(), {"Laser Oficina", "Archivo PDF", "Ticket", ""}, QStringLiteral("Ticket")));
  auto first = NewPrinter();
  auto second = NewPrinter();
  EXPECT_EQ(Send(*first, "cPrinterName").text(), "Ticket");  // the default printer
  // Positions count from 1, so "Archivo PDF", the second name, reports 2.
  EXPECT_EQ(Send(*first, "nPDFPrinter").number(), 2);

  // PrinterbyName matches the whole name with case: a different case, a prefix or an empty text
  // gives 0, and a nil name gives 3, the position of the selected "Ticket".
  struct Case {
    Value name;
    int position;
  } cases[] = {{Value::Text("Archivo PDF"), 2}, {Value::Text("archivo pdf"), 0}, {Value::Text("Archivo"), 0},
               {Value::Text(""), 0},            {Value(), 3}};
  for (const Case& c : cases) {
    // The name is converted from cp1252 for the failure message; a nil name prints as "(nil)".
    EXPECT_EQ(Send(*first, "PrinterbyName", {c.name}).number(), c.position) << kit::FromCp1252(c.name.is_text() ? c.name.text() : "(nil)").toStdString();
  }

  // A known name returns true and moves the shared selection to position 1.
  EXPECT_TRUE(Send(*first, "PrinterName", {Value::Text("Laser Oficina")}).logical());
  EXPECT_EQ(Send(*second, "cPrinterName").text(), "Laser Oficina");
  EXPECT_EQ(Send(*second, "nPrinterIndex").number(), 1);
  // An unknown name returns false and leaves the selection unchanged, as the next check on the
  // first printer shows.
  EXPECT_FALSE(Send(*second, "PrinterName", {Value::Text("Otra")}).logical());
  EXPECT_EQ(Send(*first, "cPrinterName").text(), "Laser Oficina");
  // Setting the index through the second printer renames the first printer's choice.
  second->Set("nPrinterIndex", Value::Integer(2));
  EXPECT_EQ(Send(*first, "cPrinterName").text(), "Archivo PDF");
  EXPECT_EQ(NewPrinter()->Get("nPrinterIndex").number(), 2) << "a printer made later sees the selection";
}

// Type codes follow the case comments (1 Letter, 9 A4, 5 Legal). Orientation 2 swaps width and
// length. A non-zero width and length override the type: A4 with 800 by 1500 gives 800 by 1500.
TEST_F(TPrinterTest, PaperComesFromItsSettings) {
  FilePrintersInPlace in_place(Printers(folder_.path(), {"Archivo"}));
  struct Case {
    int type;
    int width;
    int length;
    int orientation;
    // Letter is 8.5 by 11 inches, that is 215.9 by 279.4 mm, which gives 2159 by 2794 tenths.
    QSize printable;  // tenths of a millimetre; file printers have no margins
  } cases[] = {
      {1, 0, 0, 1, {2159, 2794}},     // Letter
      {9, 0, 0, 1, {2100, 2970}},     // A4
      {5, 0, 0, 1, {2159, 3556}},     // Legal
      {9, 0, 0, 2, {2970, 2100}},     // A4 landscape
      {9, 800, 1500, 1, {800, 1500}}, // a ticket: its own size wins
  };
  auto printer = NewPrinter();
  // One printer serves every case, so each case sets all four properties; a width left over from
  // the ticket case would otherwise override the next type.
  for (const Case& c : cases) {
    printer->Set("nPaperSizeType", Value::Integer(c.type));
    printer->Set("nPaperWidth", Value::Integer(c.width));
    printer->Set("nPaperLength", Value::Integer(c.length));
    printer->Set("nOrientation", Value::Integer(c.orientation));
    const Value size = Send(*printer, "PaperSize");
    EXPECT_EQ(QSize(int(size.array()[0].number()), int(size.array()[1].number())), c.printable) << c.type;
    // The printable area starts at the sheet's corner, so the horizontal offset is 0.
    const Value offset = Send(*printer, "PhysicalOffset");
    EXPECT_EQ(offset.array()[0].number(), 0);
  }
}

// With no printers the paper falls back to Letter and the printer name is empty.
TEST_F(TPrinterTest, WithoutPrintersThePaperIsLetterAndPrintingIsRefused) {
  FilePrintersInPlace in_place(Printers(folder_.path(), {}));
  auto printer = NewPrinter();
  const Value size = Send(*printer, "PaperSize");
  EXPECT_EQ(size.array()[0].number(), 2159);
  EXPECT_EQ(size.array()[1].number(), 2794);
  EXPECT_EQ(Send(*printer, "cPrinterName").text(), "");

  QString said;
  // Every box shown while the driver lives has its text stored and is then closed.
  testing_support::BoxDriver driver([&](QWidget* box) {
    said = BoxText(box);
    box->close();
  });
  // StartDoc refuses and says why; StartPage then fails too, because no document was started.
  EXPECT_FALSE(printer->StartDoc());
  EXPECT_EQ(said.trimmed().toStdString(), "No hay impresoras instaladas.");
  EXPECT_FALSE(printer->StartPage());

  printer->Set("lPreview", Value::Logical(true));
  // A preview records pages and sends nothing to a printer, so it starts without one.
  EXPECT_TRUE(printer->StartDoc()) << "a preview needs no printer";
}

// A broken printer accepts the document and its first page; the failure shows at EndPage, and then
// the printer refuses every later step.
TEST_F(TPrinterTest, APrinterThatRefusesIsSaidAndNothingReadsAsDone) {
  FilePrintersInPlace in_place(Printers(folder_.path(), {"Roto"}, QString(), {"Roto"}));
  auto printer = NewPrinter();
  QString said;
  testing_support::BoxDriver driver([&](QWidget* box) {
    said = BoxText(box);
    box->close();
  });
  int started = 0;
  // Counts the OnStartPage calls, to show the event fires only for a page that really started.
  printer->SetEvent("OnStartPage", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([&](std::span<const Value>) {
                      ++started;
                      return Value();
                    }))));
  ASSERT_TRUE(printer->StartDoc());
  ASSERT_TRUE(printer->StartPage());
  EXPECT_EQ(started, 1);
  EXPECT_FALSE(printer->EndPage());
  // The message names the printer and continues after the colon with the reason.
  EXPECT_TRUE(said.startsWith(QStringLiteral("No se pudo imprimir en Roto:"))) << said.toStdString();
  EXPECT_FALSE(printer->StartPage());
  EXPECT_EQ(started, 1) << "no OnStartPage for a page that did not start";
  EXPECT_FALSE(printer->EndDoc());
}

// The stamp fills a box of 80 % of the printable area, centred. The 20 by 10 picture is stretched
// to that box's shape, not kept at 2:1. The stamp also leaves the canvas's map mode and
// transparency as they were.
TEST_F(TPrinterTest, SealStampCoversEightyPercentOfThePrintableAreaCentred) {
  FilePrintersInPlace in_place(Printers(folder_.path(), {"Archivo"}));
  QImage seal(20, 10, QImage::Format_ARGB32);
  seal.fill(QColor(200, 0, 0, 128));
  ASSERT_TRUE(seal.save(QString::fromStdString(folder_.File("Sello.png"))));

  auto printer = NewPrinter();
  printer->Set("nPaperSizeType", Value::Integer(1));  // Letter: 2159 x 2794 tenths of a millimetre
  printer->Set("lPreview", Value::Logical(true));
  ASSERT_TRUE(printer->StartDoc());
  ASSERT_TRUE(printer->StartPage());
  auto canvas = printer->canvas();
  // Opaque is set first so the check after the stamp shows the stamp restored it and did not force
  // its own mode.
  canvas->SetTransparent(false);
  Send(*printer, "SealStamp", {Value::Text(folder_.File("Sello.png"))});
  // A file that is not there adds no item, so exactly one picture is recorded.
  Send(*printer, "SealStamp", {Value::Text(folder_.File("NoEsta.png"))});
  EXPECT_EQ(canvas->map_mode(), 0);
  EXPECT_FALSE(canvas->transparent());
  ASSERT_EQ(canvas->page()->items().size(), 1u) << "a missing picture draws nothing";
  const auto& picture = std::get<kit::XRecordedPage::Picture>(canvas->page()->items()[0]);
  // Letter at 600 dpi is 5100 x 6600 pixels; 80 % of it, centred.
  EXPECT_NEAR(picture.rect.left(), 510, 1);
  EXPECT_NEAR(picture.rect.top(), 660, 1);
  EXPECT_NEAR(picture.rect.width(), 4080, 2);
  EXPECT_NEAR(picture.rect.height(), 5280, 2);
  EXPECT_EQ(picture.image.pixelColor(5, 5).alpha(), 128) << "transparency is kept";
}

// The page takes the paper length in force at EndPage, not at StartPage: growing from 1000 to 2540
// tenths mid-page records the longer sheet.
TEST_F(TPrinterTest, AGrownTicketRecordsALongerPage) {
  FilePrintersInPlace in_place(Printers(folder_.path(), {"Archivo"}));
  auto printer = NewPrinter();
  printer->Set("lPreview", Value::Logical(true));
  printer->Set("nPaperWidth", Value::Integer(800));
  printer->Set("nPaperLength", Value::Integer(1000));
  ASSERT_TRUE(printer->StartDoc());
  ASSERT_TRUE(printer->StartPage());
  printer->Set("nPaperLength", Value::Integer(2540));
  ASSERT_TRUE(printer->EndPage());
  ASSERT_TRUE(printer->EndDoc());
  const auto& page = *printer->preview_dc()->pages().at(0);
  // 2540 tenths are 10 inches, 6000 pixels at 600 dpi; the width of 800 tenths is 800 × 600 / 254
  // ≈ 1889.8 pixels.
  EXPECT_NEAR(page.sheet().height(), 6000, 0.5);
  EXPECT_NEAR(page.sheet().width(), 800 * 600 / 254.0, 0.5);
}

// Three pages with text in every alignment and mode, rules, a rounded box and a seal.
void DrawDocument(TPrinter& printer, const std::string& seal) {
  // Every page is drawn the same way with its number appended to the words, so pages can be told
  // apart when the words are compared.
  for (int number = 1; number <= 3; ++number) {
    ASSERT_TRUE(printer.StartPage());
    auto canvas = std::dynamic_pointer_cast<TCanvas>(printer.canvas());
    ASSERT_NE(canvas, nullptr);
    // Map mode 1 puts coordinates in tenths of a millimetre, as the word positions checked later
    // show.
    canvas->Set("nMapMode", Value::Integer(1));
    auto font = std::make_shared<kit::XFont>();
    font->Set("cFaceName", Value::Text("Arial"));
    font->Set("nSize", Value::Integer(11));
    canvas->Set("oFont", Value::FromObject(font));
    const std::string page = std::to_string(number);
    canvas->Set("nTextAlignment", Value::Integer(0));
    // Alignment 0 anchors the text's left edge at x, 6 its centre and 2 its right edge, as the
    // later checks on Izquierda1, Centro1 and Derecha1 show.
    Send(*canvas, "TextOut", {Value::Integer(200), Value::Integer(300), Value::Text("Izquierda" + page)});
    canvas->Set("nTextAlignment", Value::Integer(6));
    Send(*canvas, "TextOut", {Value::Integer(1000), Value::Integer(400), Value::Text("Centro" + page)});
    // The fourth argument 800 is passed with the centred alignment still set.
    Send(*canvas, "TextOut", {Value::Integer(200), Value::Integer(500), Value::Text("Caja" + page), Value::Integer(800)});
    canvas->Set("nTextAlignment", Value::Integer(2));
    Send(*canvas, "TextOut", {Value::Integer(1900), Value::Integer(600), Value::Text("Derecha" + page)});
    canvas->Set("lTransparent", Value::Logical(false));
    canvas->Set("nClrPane", Value::Integer(0xC0C0C0));
    canvas->Set("nTextAlignment", Value::Integer(0));
    // The canvas takes cp1252 text, so the accented name is converted before it is drawn; the PDF
    // reads it back as "Núñez".
    Send(*canvas, "TextOut", {Value::Integer(200), Value::Integer(700), Value::Text(kit::ToCp1252(QStringLiteral("Núñez")))});
    canvas->Set("lTransparent", Value::Logical(true));
    canvas->Set("nTextVAlignment", Value::Integer(0));
    // The text is longer than the 700-tenth-wide box and must wrap inside it.
    Send(*canvas, "TextRect", {Rect(200, 900, 900, 1400),
                               Value::Text("Un texto largo que se parte en varias lineas dentro del recuadro")});
    Send(*canvas, "MoveTo", {Value::Integer(200), Value::Integer(850)});
    Send(*canvas, "LineTo", {Value::Integer(1900), Value::Integer(850)});
    Send(*canvas, "RoundRect", {Value::Integer(1000), Value::Integer(900), Value::Integer(1900), Value::Integer(1400),
                                Value::Integer(50), Value::Integer(50)});
    Send(*canvas, "FillRect", {Rect(1000, 1500, 1020, 1700), Value::Integer(0)});
    // The seal is drawn last on every page, over the text and the rules.
    Send(printer, "SealStamp", {Value::Text(seal)});
    ASSERT_TRUE(printer.EndPage());
  }
}

// Compares the pages word by word: same count, same text, and x_min, y_min and x_max within half a
// point; y_max is not compared. A count mismatch stops this call only.
void ExpectSameWords(const std::vector<PdfWord>& expected, const std::vector<PdfWord>& actual, int page) {
  ASSERT_EQ(expected.size(), actual.size()) << "page " << page;
  for (size_t index = 0; index < expected.size(); ++index) {
    EXPECT_EQ(expected[index].text, actual[index].text) << "page " << page;
    EXPECT_NEAR(expected[index].x_min, actual[index].x_min, 0.5) << expected[index].text.toStdString();
    EXPECT_NEAR(expected[index].y_min, actual[index].y_min, 0.5) << expected[index].text.toStdString();
    EXPECT_NEAR(expected[index].x_max, actual[index].x_max, 0.5) << expected[index].text.toStdString();
  }
}

// Returns the first word whose text matches exactly, or nullptr.
const PdfWord* FindWord(const std::vector<PdfWord>& words, const QString& text) {
  for (const PdfWord& word : words) {
    if (word.text == text) return &word;
  }
  return nullptr;
}

// The same drawing calls go first to a preview written out as a PDF, then to a printer. Both
// outputs must carry the same words at the same places.
TEST_F(TPrinterTest, ADocumentRecordedOnceIsWrittenAndPrintedAlike) {
  FilePrintersInPlace in_place(Printers(folder_.path(), {"Laser", "Archivo PDF"}, QStringLiteral("Laser")));
  QImage seal(40, 40, QImage::Format_ARGB32);
  seal.fill(QColor(0, 0, 255, 60));
  const std::string seal_file = folder_.File("Sello.png");
  ASSERT_TRUE(seal.save(QString::fromStdString(seal_file)));

  auto printer = NewPrinter();
  printer->Set("nPaperSizeType", Value::Integer(1));
  printer->Set("cJobTitle", Value::Text(kit::ToCp1252(QStringLiteral("Prueba de impresión"))));
  printer->Set("lPreview", Value::Logical(true));
  ASSERT_TRUE(printer->StartDoc());
  DrawDocument(*printer, seal_file);
  ASSERT_TRUE(printer->EndDoc());
  // One recorded page per StartPage and EndPage pair, so three.
  ASSERT_EQ(printer->preview_dc()->pages().size(), 3u);

  const std::filesystem::path written = folder_.path() / "Prueba.pdf";
  auto writer = kit::MakeImagePDF();
  ASSERT_TRUE(writer->Write(printer->preview_dc()->pages(), QString::fromStdString(written.string()),
                            QStringLiteral("Prueba de impresión")));
  EXPECT_EQ(testing_support::PdfInfo(written, QStringLiteral("Pages")), QStringLiteral("3"));
  EXPECT_EQ(testing_support::PdfInfo(written, QStringLiteral("Title")), QStringLiteral("Prueba de impresión"));
  EXPECT_EQ(testing_support::PdfInfo(written, QStringLiteral("Creator")), QStringLiteral("Gestión de Fondo Fijo"));
  // 612 by 792 points is Letter, 8.5 by 11 inches at 72 points each.
  EXPECT_TRUE(testing_support::PdfInfo(written, QStringLiteral("Page size")).startsWith(QStringLiteral("612 x 792")));

  // The second pass prints through "Archivo PDF" with two copies. Its output holds six pages: 1,
  // 2, 3 and then 1, 2, 3 again.
  ASSERT_TRUE(Send(*printer, "PrinterName", {Value::Text("Archivo PDF")}).logical());
  printer->Set("lPreview", Value::Logical(false));
  printer->Set("nCopies", Value::Integer(2));
  ASSERT_TRUE(printer->StartDoc());
  DrawDocument(*printer, seal_file);
  ASSERT_TRUE(printer->EndDoc());
  const std::filesystem::path printed = in_place.printers().OutputOf(QStringLiteral("Archivo PDF"));
  EXPECT_EQ(testing_support::PdfInfo(printed, QStringLiteral("Pages")), QStringLiteral("6"));

  const auto written_words = testing_support::PdfWords(written);
  const auto printed_words = testing_support::PdfWords(printed);
  ASSERT_EQ(written_words.size(), 3u);
  ASSERT_EQ(printed_words.size(), 6u);
  for (int page = 0; page < 3; ++page) {
    ExpectSameWords(written_words[page], printed_words[page], page + 1);
    ExpectSameWords(written_words[page], printed_words[page + 3], page + 4);  // the second copy, collated
  }

  // Where the layout put the words: x in tenths of a millimetre, 72 / 254 points each.
  const auto& first = written_words[0];
  const PdfWord* left = FindWord(first, QStringLiteral("Izquierda1"));
  const PdfWord* right = FindWord(first, QStringLiteral("Derecha1"));
  const PdfWord* centre = FindWord(first, QStringLiteral("Centro1"));
  const PdfWord* name = FindWord(first, QStringLiteral("Núñez"));
  ASSERT_TRUE(left && right && centre && name);
  // 200 tenths × 72 / 254 ≈ 56.7 points, the left edge of the left-aligned word.
  EXPECT_NEAR(left->x_min, 200 * 72 / 254.0, 0.5);
  // 1900 tenths ≈ 538.6 points, where the right-aligned word must end.
  EXPECT_NEAR(right->x_max, 1900 * 72 / 254.0, 0.5);
  // The centre word's midpoint falls at 1000 tenths ≈ 283.5 points.
  EXPECT_NEAR((centre->x_min + centre->x_max) / 2, 1000 * 72 / 254.0, 0.5);
  // y grows downward: the word drawn at 300 lies above the one drawn at 400.
  EXPECT_LT(left->y_min, centre->y_min);
  // The long text wraps inside its 70 mm: no word of it passes the right edge.
  for (const PdfWord& word : first) {
    // Keeps the words of the text box: from its top at 900 tenths, with one point of slack, to its
    // bottom at 1400, starting left of the rounded box at 1000.
    if (word.y_min > 900 * 72 / 254.0 - 1 && word.y_max < 1400 * 72 / 254.0 && word.x_min < 1000 * 72 / 254.0) {
      // The box's right edge is 900 tenths ≈ 255.1 points, with half a point allowed.
      EXPECT_LE(word.x_max, 900 * 72 / 254.0 + 0.5) << word.text.toStdString();
    }
  }
}

}  // namespace
