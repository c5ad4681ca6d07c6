/*
 * Prints a voucher built by the fixture's Items helper through the file printer Archivo and
 * through GenPDF, then reads the PDFs back with PdfInfo, PdfPagesText and the poppler tools to
 * check pages, texts, images and fonts. SetUp sets the values the document reads (line-item
 * height, company name, PDF and image folders), writes a seal picture, and gives the document a
 * RecordingUi so that its messages collect in ui_.shown. Each test then adds rows and calls Begin,
 * Print and End in that order. Further cases cover preview, rich-text columns, tickets, empty or
 * broken formats, copy limits, page-loop bounds, PDF names and the cash drawer.
 */
#include <chrono>
#include <filesystem>
#include <regex>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <QImage>

#include <cups/cups.h>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/kit/print/progress_window.h"
#include "print_docs_support.h"
#include "printing_test_support.h"
#include "printing/vprintdocs.h"
#include "support/file_bytes.h"
#include "support/modal_boxes.h"
#include "support/native_block.h"

namespace {

using xbase::Value;

// A voucher of 120 line items (number, description, amount with a total) printed through the
// file printer "Archivo" and into PDF files of the temporary folder.
class VPrintDocsPrintTest : public printing_test::DocumentTest {
 protected:
  void SetUp() override {
    // A line-item height of 8 gives the fifty rows a page that the three-page test counts on.
    AppData().AddData("FUENTES_PartAlto", Value::Integer(8));
    AppData().AddData("EMPRESA_Nombre", Value::Text("Papeler\xED" "a La Esperanza"));  // code page 1252
    AppData().AddData("DIR_PDF", Value::Text(folder_.path().string()));
    AppData().AddData("DIR_Imagenes", Value::Text(folder_.path().string() + "/"));
    QImage seal(40, 40, QImage::Format_RGB32);
    seal.fill(Qt::red);
    ASSERT_TRUE(seal.save(QString::fromStdString(folder_.File("sello.png"))));
    // The user interface is set before SetPrinter so that any message from choosing the printer is
    // also recorded.
    document_->set_ui(&ui_);
    Eval("oSelf:SetPrinter(\"Archivo\")");
  }

  // Defines a titles line and three columns (number, description, amount), then adds rows numbered
  // from 1 with text Articulo 001 and so on and an amount of 10. With a total, 120 rows therefore
  // add up to 1,200.00.
  void Items(int rows, bool with_total = true) {
    Eval("oSelf:TitLineActivate(1, 0, 1900)");
    Eval("a := oSelf:AddCol(), a:cField := \"nNum\", a:cHeader := \"@INum\", a:cPicture := \"999\", a:lFix := .F., "
         "a:lTotal := .F.");
    Eval("b := oSelf:AddCol(), b:cField := \"cDescrip\", b:cHeader := \"Descripci\xF3n\", b:cPicture := \"@S30\", "
         "b:lFix := .F., b:lTotal := .F.");
    Eval(std::string("c := oSelf:AddCol(), c:cField := \"nImporte\", c:cHeader := \"@DImporte\", "
                     "c:cPicture := \"999,999.99\", c:lFix := .F., c:lTotal := ") +
         (with_total ? ".T." : ".F."));
    for (int i = 1; i <= rows; ++i) {
      auto row = document_->AddData(1, 1);
      row->Set("nNum", Value::Integer(i));
      char text[32];
      std::snprintf(text, sizeof text, "Articulo %03d", i);
      row->Set("cDescrip", Value::Text(text));
      row->Set("nImporte", Value::Number(10, 2));
    }
  }

  printing_test::RecordingUi ui_;
};

// At fifty rows a page, 120 rows give the pages 1–50, 51–100 and 101–120. The name Vale.pdf is
// written as Vale.PDF.
TEST_F(VPrintDocsPrintTest, OneHundredTwentyRowsMakeThreePagesWithTitlesSealAndTotal) {
  Items(120);
  document_->Set("cSealFile", Value::Text(folder_.File("sello.png")));
  EXPECT_TRUE(Eval("oSelf:GenPDF(\"Vale.pdf\")").logical());
  const std::filesystem::path pdf = folder_.path() / "Vale.PDF";
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_EQ(testing_support::PdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("3"));
  const std::vector<std::string> pages = PdfPagesText(pdf);
  ASSERT_EQ(pages.size(), 3u);
  const int first[] = {1, 51, 101};
  const int last[] = {50, 100, 120};
  for (size_t p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    // The company name and the column header repeat on every page.
    EXPECT_NE(pages[p].find("Papelería La Esperanza"), std::string::npos);
    EXPECT_NE(pages[p].find("Descripción"), std::string::npos);
    char text[32];
    std::snprintf(text, sizeof text, "Articulo %03d", first[p]);
    EXPECT_NE(pages[p].find(text), std::string::npos) << text;
    std::snprintf(text, sizeof text, "Articulo %03d", last[p]);
    EXPECT_NE(pages[p].find(text), std::string::npos) << text;
    // The first row of the next page must not already appear here. The last page has no next page
    // to check.
    if (p < 2) {
      std::snprintf(text, sizeof text, "Articulo %03d", last[p] + 1);
      EXPECT_EQ(pages[p].find(text), std::string::npos) << text;
    }
  }
  // The total is printed only after the last row, not carried onto the earlier pages.
  EXPECT_NE(pages[2].find("1,200.00"), std::string::npos);
  EXPECT_EQ(pages[1].find("1,200.00"), std::string::npos);
  // Each image row of pdfimages -list starts with its page number. The heading lines fail toInt
  // and are skipped, which leaves one seal per page.
  const QString images = testing_support::RunTool(QStringLiteral("pdfimages"),
                                                  {QStringLiteral("-list"), QString::fromStdString(pdf.string())});
  std::vector<int> per_page(3, 0);
  for (const QString& line : images.split(QLatin1Char('\n'))) {
    const QStringList fields = line.simplified().split(QLatin1Char(' '));
    bool number = false;
    const int page = fields.isEmpty() ? 0 : fields[0].toInt(&number);
    if (number && page >= 1 && page <= 3) ++per_page[size_t(page - 1)];
  }
  EXPECT_EQ(per_page, (std::vector<int>{1, 1, 1}));
  // The same document printed twice on the file printer.
  Eval("oSelf:SetCopies(2)");
  ASSERT_TRUE(document_->Begin());
  document_->Print();
  document_->End();
  EXPECT_EQ(testing_support::PdfInfo(printers_.printers().OutputOf(QStringLiteral("Archivo")), QStringLiteral("Pages")),
            QStringLiteral("6"));
}

// The preview a user sees: the voucher's first page in the preview window, closed by the user.
TEST_F(VPrintDocsPrintTest, APreviewedDocumentShowsItsPages) {
  Items(30);
  Eval("oSelf:lPreView := .T.");
  bool saved = false;
  // The driver is called with the preview window once it is shown. It grabs a screenshot and
  // closes the window, which lets Print and End return.
  testing_support::BoxDriver driver([&](QWidget* box) {
    std::filesystem::create_directories(FONDO_BINARY_DIR "/screenshots");
    box->resize(900, 700);
    QApplication::processEvents();
    saved = box->grab().save(FONDO_BINARY_DIR "/screenshots/vprintdocs_preview.png");
    box->close();
  });
  ASSERT_TRUE(document_->Begin());
  document_->Print();
  document_->End();
  EXPECT_EQ(driver.shown(), 1);
  EXPECT_TRUE(saved);
  // Once End has returned, the document no longer reports that it is printing.
  EXPECT_FALSE(Eval("oSelf:lIsPrinting").logical());
}

// A rich-text column prints its words in their styles, clipped to its box.
TEST_F(VPrintDocsPrintTest, RichTextColumnsPrintTheirWordsAndStyles) {
  Items(2);
  // The rich-text column sits at nLeft 1000 with a width of 900, and its member is added to every
  // row's record after the rows were created.
  Eval("r := oSelf:AddCol(), r:cField := \"cNota\", r:cType := \"R\", r:nLeft := 1000, r:nSize := 900, "
       "r:lFix := .F., r:lTotal := .F.");
  const char* note = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 Entrega \\b urgente\\b0  en caja}";
  for (const auto& row : document_->structure(1).rows) row->record().AddMember("cNota", ' ', 0, Value::Text(note));
  EXPECT_TRUE(Eval("oSelf:GenPDF(\"Notas\")").logical());
  const std::filesystem::path pdf = folder_.path() / "Notas.PDF";
  const std::vector<std::string> pages = PdfPagesText(pdf);
  ASSERT_EQ(pages.size(), 1u);
  for (const char* word : {"Entrega", "urgente", "en caja"}) EXPECT_NE(pages[0].find(word), std::string::npos) << word;
  // The control words of the RTF must not reach the page as text, and the bold word must use a
  // bold face.
  EXPECT_EQ(pages[0].find("rtf1"), std::string::npos);
  const QString fonts = testing_support::RunTool(QStringLiteral("pdffonts"), {QString::fromStdString(pdf.string())});
  EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationMono-Bold"))) << fonts.toStdString();
}

TEST_F(VPrintDocsPrintTest, ATicketPrintsOnOnePageOfItsComputedLength) {
  Items(120, false);
  Eval("oSelf:SetPaperSize(\"Ticket\")");
  ASSERT_TRUE(document_->Begin());
  // A ticket's height is (rows + 80) × 38 units: 200 × 38 = 7600 for 120 rows.
  EXPECT_EQ(document_->Number("nPageHeight"), (120 + 80) * 38);
  document_->Print();
  document_->End();
  const auto pdf = printers_.printers().OutputOf(QStringLiteral("Archivo"));
  EXPECT_EQ(testing_support::PdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
  const QString size = testing_support::PdfInfo(pdf, QStringLiteral("Page size"));
  // pdfinfo reports the page size as width x height pts, so the third field is the height. 7600
  // units at 254 a inch are about 2154.3 points, and the test allows 1 point less.
  const double height_pt = size.section(QLatin1Char(' '), 2, 2).toDouble();
  EXPECT_GE(height_pt, (120 + 80) * 38 / 254.0 * 72 - 1) << size.toStdString();
}

TEST_F(VPrintDocsPrintTest, ADocumentWithoutRowsSaysSoAndStillPrintsItsHeader) {
  Items(0);
  ASSERT_TRUE(document_->Begin());
  document_->Print();
  document_->End();
  // The first message says the document has no rows, and the header still prints on one page.
  ASSERT_FALSE(ui_.shown.empty());
  EXPECT_EQ(ui_.shown.front(), "info: |El Documento no contiene partidas.");
  const std::vector<std::string> pages = PdfPagesText(printers_.printers().OutputOf(QStringLiteral("Archivo")));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("Papelería La Esperanza"), std::string::npos);
}

TEST_F(VPrintDocsPrintTest, AMissingRowMemberEndsTheRowsWithTheFormatMessage) {
  Items(5);
  Eval("d := oSelf:AddCol(), d:cField := \"cNoHay\", d:lFix := .F.");
  ASSERT_TRUE(document_->Begin());
  document_->Print();
  document_->End();
  // A column whose field is missing from the rows stops them with exactly one message, which names
  // the field.
  ASSERT_EQ(ui_.shown.size(), 1u);
  EXPECT_NE(ui_.shown[0].find("\r\ncNoHay no Existe.\r\nCorrija su archivo Formato y reintente."), std::string::npos)
      << ui_.shown[0];
}

// A format's copies stay within what the print dialogs allow (1 to 99): a million would have the
// printer repeat the pages for hours.
TEST_F(VPrintDocsPrintTest, CopiesStayWithinWhatTheDialogsAllow) {
  Items(1);
  // 10 ^ 300 is limited to 99 copies of the one page, and -5 and 0 give a single copy.
  for (const auto& [copies, pages] : {std::pair{"10 ^ 300", "99"}, std::pair{"-5", "1"}, std::pair{"0", "1"}}) {
    SCOPED_TRACE(copies);
    Eval(std::string("oSelf:SetCopies(") + copies + ")");
    ASSERT_TRUE(document_->Begin());
    document_->Print();
    document_->End();
    EXPECT_EQ(testing_support::PdfInfo(printers_.printers().OutputOf(QStringLiteral("Archivo")), QStringLiteral("Pages")),
              QString::fromLatin1(pages));
  }
}

TEST_F(VPrintDocsPrintTest, PageLoopsEndOnHostileLayouts) {
  const auto started = std::chrono::steady_clock::now();
  struct Case {
    const char* name;
    const char* statement;
  };
  for (const Case& c : {Case{"data row below the page", "oSelf:IniDataRow(1, 99999)"},
                        Case{"page height 0", "oSelf:SetPagenHeight(0)"},
                        Case{"tall titles row", "oSelf:TitlesRow(1, 50000)"}}) {
    SCOPED_TRACE(c.name);
    // Create resets the document between cases, and nPageHeight is cleared so that the previous
    // case's height does not carry over.
    document_->Create();
    document_->Set("nPageHeight", Value());
    Items(120);
    Eval(c.statement);
    ASSERT_TRUE(document_->Begin());
    document_->Print();
    document_->End();
    // However the layout is set, 120 rows may take no more than 130 pages.
    EXPECT_LE(document_->pages(), 130);
  }
  // A memo of 1,000 lines starts one page at most and is cut.
  document_->Create();
  ASSERT_TRUE(document_->Begin());
  document_->StartPage();
  std::string memo;
  for (int i = 0; i < 1000; ++i) memo += "linea " + std::to_string(i) + "\r\n";
  variables_->Set("cMemo", Value::Text(memo));
  // The memo's 1,000 lines at 40 letters a line count about 1,000 rows within 150, on two pages at
  // most.
  EXPECT_NEAR(Eval("oSelf:MemoOut(10, cMemo, 1000, , 40, , , .F.)").number(), 1000, 150);
  document_->EndPage();
  document_->End();
  EXPECT_LE(document_->pages(), 2);
  // The whole test, every case included, must finish within 60 seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}

}  // namespace

namespace {

// Finds the PDF progress window by its stop button. It is passed to the driver below together with
// the handler for the message boxes.
bool IsPdfProgress(QWidget* box) {
  return testing_support::Button(box, kit::ProgressWindow::StandardTexts().stop) != nullptr;
}

// GenPDF writes through the PDF creator: one ".PDF" on any name, nothing outside the PDF folder,
// an older file kept whole when the new one cannot be written (and that said once), and a GenPDF
// asked while the document prints runs once after End, not again from the PDF's own printing.
TEST_F(VPrintDocsPrintTest, GenPdfWritesThroughThePdfCreator) {
  Items(3);
  // Only the last extension is replaced by .PDF, so a.pdf.pdf becomes a.pdf.PDF.
  for (const auto& [name, file] : {std::pair{"Vale.Pdf", "Vale.PDF"}, std::pair{"a.pdf.pdf", "a.pdf.PDF"}}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Eval(std::string("oSelf:GenPDF(\"") + name + "\")").logical());
    EXPECT_EQ(testing_support::PdfInfo(folder_.path() / file, QStringLiteral("Pages")), QStringLiteral("1"));
  }
  std::set<std::string> pdfs;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
    const std::string found = entry.path().filename().string();
    if (QString::fromStdString(found).endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) pdfs.insert(found);
  }
  // The folder holds exactly these two PDFs, with no other file ending in .pdf in any case.
  EXPECT_EQ(pdfs, (std::set<std::string>{"Vale.PDF", "a.pdf.PDF"}));
  EXPECT_TRUE(ui_.shown.empty());

  // Names with a folder and folders outside DIR_PDF are refused before anything prints.
  std::filesystem::create_directories(folder_.path() / "sub");
  const std::string outside = folder_.path().parent_path().string();
  // A parent-folder name, a subfolder, a drive prefix and an empty name are refused. So are a
  // folder outside DIR_PDF and one that leaves it through sub/../.., each with exactly one
  // message.
  for (const auto& [name, dir] : {std::pair<std::string, std::string>{"../Fuera", ""}, {"sub/Vale", ""}, {"C:Vale", ""},
                                  {"", ""}, {"Vale", outside}, {"Vale", folder_.path().string() + "/sub/../.."}}) {
    SCOPED_TRACE(name + " in " + dir);
    ui_.shown.clear();
    EXPECT_FALSE(Eval("oSelf:GenPDF(\"" + name + "\", \"" + dir + "\")").logical());
    EXPECT_EQ(ui_.shown, std::vector<std::string>{"info: |Nombre de archivo PDF no v\xE1lido."});
  }
  // A real subfolder of DIR_PDF is accepted, and the file is written there.
  EXPECT_TRUE(Eval("oSelf:GenPDF(\"Dentro\", \"" + folder_.path().string() + "/sub\")").logical());
  EXPECT_TRUE(std::filesystem::exists(folder_.path() / "sub" / "Dentro.PDF"));

  // The new file cannot be written (files may not grow past 512 bytes for the moment).
  ui_.shown.clear();
  const std::filesystem::path older = folder_.path() / "Vale.PDF";
  testing_support::WriteWholeFile(older.string(), "%PDF-1.4 anterior");
  QStringList said;
  bool answer = true;
  {
    // For the rest of the block the process may not write files larger than 512 bytes, so the new
    // PDF fails while the older file is kept as it was.
    const testing_support::FileSizeLimit limit(512);
    ASSERT_TRUE(limit.set());
    testing_support::BoxDriver driver(
        [&said](QWidget* box) {
          said << testing_support::BoxText(box);
          box->close();
        },
        IsPdfProgress);
    answer = Eval("oSelf:GenPDF(\"Vale\")").logical();
  }
  EXPECT_FALSE(answer);
  EXPECT_EQ(testing_support::ReadWholeFile(older.string()), "%PDF-1.4 anterior");
  // The failure must be reported once, either in a message box or through ui_.shown.
  ASSERT_EQ(said.size() + qsizetype(ui_.shown.size()), 1) << said.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(said.value(0), QStringLiteral("No se pudo generar el archivo PDF ") + QString::fromStdString(older.string()) +
                              QStringLiteral(": El archivo excede el tamaño permitido"));
  // No dot-prefixed temporary file may remain in the folder.
  for (const auto& entry : std::filesystem::directory_iterator(older.parent_path())) {
    EXPECT_NE(entry.path().filename().string().front(), '.') << "a temporary file was left: " << entry.path();
  }

  // Asked from the header while printing: once, after End, on the finished document.
  int asked = 0;
  // The header block asks for GenPDF while the document prints, and asked counts how many times
  // the header is printed.
  document_->Set("OnPrintHeader", testing_support::Block([&asked](std::span<const Value> args) {
                   ++asked;
                   return args[0].object().Send("GenPDF", std::vector<Value>{Value::Text("Eco")});
                 }));
  ASSERT_TRUE(document_->Begin());
  document_->Print();
  // While the document is still printing, the requested PDF has not been written yet.
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "Eco.PDF"));
  document_->End();
  EXPECT_EQ(asked, 2);  // the document, then the PDF's own printing
  EXPECT_EQ(testing_support::PdfInfo(folder_.path() / "Eco.PDF", QStringLiteral("Pages")), QStringLiteral("1"));
}

// The drawer codes go only to a printer that prints directly; codes out of range send nothing;
// a scheduler that refuses the job is said to the user, and CashDrawer answers .F. in every case.
TEST_F(VPrintDocsPrintTest, CashDrawerSendsOnlyValidCodesWhenPrintingDirectly) {
  cupsSetServer("127.0.0.1:1");  // no scheduler listens there
  Items(1);
  // 300 lies outside the codes accepted, so nothing is sent: only a debug line is written and no
  // message is shown.
  AppData().AddData("CAJON_Abrir", Value::Text("27;300"));
  ASSERT_TRUE(document_->Begin());
  EXPECT_FALSE(Eval("oSelf:CashDrawer()").logical());
  EXPECT_TRUE(DebugHas("c\xF3" "digo no v\xE1lido en CAJON_Abrir: \"300\""));
  EXPECT_TRUE(ui_.shown.empty());
  // The codes are valid, but no scheduler accepts the job, which gives exactly one message naming
  // the printer.
  AppData().AddData("CAJON_Abrir", Value::Text("27;112;0;25;250"));
  EXPECT_FALSE(Eval("oSelf:CashDrawer()").logical());
  ASSERT_EQ(ui_.shown.size(), 1u);
  EXPECT_EQ(ui_.shown[0], "info: |No se pudo abrir el caj\xF3n en Archivo.");
  document_->End();
  // In preview nothing is sent.
  Eval("oSelf:lPreView := .T.");
  ASSERT_TRUE(document_->Begin());
  EXPECT_FALSE(Eval("oSelf:CashDrawer()").logical());
  // In preview nothing is sent, so no new message is added.
  EXPECT_EQ(ui_.shown.size(), 1u);
  // Restores the default scheduler so that later tests do not use the unreachable address.
  cupsSetServer(nullptr);
}

}  // namespace
