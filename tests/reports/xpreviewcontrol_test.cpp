/*
 * Exercises the report preview control against pages recorded by a real printer object in preview
 * mode. Each test records pages with RecordPages and shows them through the fixture's Show in a
 * 900 x 700 form. It then drives page turns, zoom, printing, PDF export and mail through the
 * control's calls, keys and toolbar actions. Printed and exported output is checked by reading the
 * words back from the PDF files that the fixture's file printers write into a temporary folder,
 * and modal boxes are answered by BoxDriver callbacks. The fixture resets the printer and the
 * default locale around every test, so the selected printer and the locale start the same each
 * time.
 */
#include "reports/xpreviewcontrol.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractScrollArea>
#include <QAction>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/kit/app/qt_translations.h"
#include "platform/kit/app/x_export_info.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/print/printer_catalogue.h"
#include "platform/kit/print/x_image_pdf.h"
#include "print_test_support.h"
#include "reports/tprinter.h"
#include "screen/forms/tform.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace {

using testing_support::FilePrinters;
using testing_support::FilePrintersInPlace;
using testing_support::PdfWord;
using xbase::Value;

// Records `pages` pages on the printer's own paper, each with its number in words.
std::shared_ptr<TPrinter> RecordPages(int pages) {
  // The printer classes are installed before kit::Printer is asked for the printer, because the
  // result is cast to TPrinter with static_pointer_cast, which does no runtime check.
  InstallPrintClasses();
  auto printer = std::static_pointer_cast<TPrinter>(kit::Printer());
  // Preview is switched on before StartDoc, and the recorded pages are later read from
  // preview_dc(), which both Show and the tests use.
  printer->Set("lPreview", Value::Logical(true));
  printer->Set("cJobTitle", Value::Text("Movimientos"));
  EXPECT_TRUE(printer->StartDoc());
  for (int page = 1; page <= pages; ++page) {
    EXPECT_TRUE(printer->StartPage());
    // The map mode is set on the canvas of each new page before anything is drawn, since the
    // coordinates that follow are read in that mode.
    printer->canvas()->Set("nMapMode", Value::Integer(1));
    // The two text calls give exactly the words that PageText expects; for page 2 they join to
    // "Hoja2 Renglon de la hoja 2".
    printer->canvas()->Send("TextOut", std::vector<Value>{Value::Integer(200), Value::Integer(200),
                                                          Value::Text("Hoja" + std::to_string(page))});
    printer->canvas()->Send("TextOut", std::vector<Value>{Value::Integer(200), Value::Integer(400),
                                                          Value::Text("Renglon de la hoja " + std::to_string(page))});
    // The filled bar adds pixels for the picture test but no words, so it never shows up in
    // PageTexts.
    printer->canvas()->Send("FillRect", std::vector<Value>{Value::Integer(200), Value::Integer(600),
                                                           Value::Integer(1200), Value::Integer(640), Value::Integer(0)});
    EXPECT_TRUE(printer->EndPage());
  }
  EXPECT_TRUE(printer->EndDoc());
  return printer;
}

// The words of each page of a PDF, joined.
std::vector<QString> PageTexts(const std::filesystem::path& file) {
  // PdfWords yields one list of words per page, and joining each list with single blanks makes a
  // page comparable with PageText.
  std::vector<QString> texts;
  for (const auto& page : testing_support::PdfWords(file)) {
    QStringList words;
    for (const PdfWord& word : page) words << word.text;
    texts.push_back(words.join(QLatin1Char(' ')));
  }
  return texts;
}

// PageText(3) gives "Hoja3 Renglon de la hoja 3", the same text that RecordPages draws on its
// third page.
QString PageText(int page) { return QStringLiteral("Hoja%1 Renglon de la hoja %1").arg(page); }

class XPreviewControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test runs under the Spanish (Mexico) default locale, and TearDown puts back the C
    // locale so that later suites are unaffected.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
    // The printer is reset before and after each test, so RecordPages always starts from a freshly
    // made kit::Printer.
    kit::ResetPrinter();
  }
  void TearDown() override {
    // window_ holds the last window Show made; a test may already have closed it itself.
    if (window_) window_->Close(true);
    kit::ResetPrinter();
    QLocale::setDefault(QLocale::c());
  }
  // A window 900 x 700 with the preview of `printer`'s pages.
  std::shared_ptr<TPreviewControl> Show(const std::shared_ptr<TPrinter>& printer) {
    window_ = std::make_shared<TForm>();
    window_->New();
    window_->SetClientSize(900, 700);
    // The control is built on preview_dc(), not on the printer. Client alignment makes it fill the
    // 900 x 700 client area, and that area is the viewport the fit and picture tests measure.
    auto control = std::make_shared<TPreviewControl>(printer->preview_dc());
    control->set_align(kit::XControl::Align::kClient);
    control->Create(*window_);
    window_->Show();
    return control;
  }
  QAction* Button(const TPreviewControl& control, const char* name) {
    // Actions are looked up by object name. A missing action gives nullptr, which
    // FitsAndTheButtonsOfTheBar relies on to check that a button is absent.
    return control.tool_bar()->findChild<QAction*>(QString::fromLatin1(name));
  }

  // Members are constructed in declaration order and destroyed in reverse. The application
  // therefore exists before any widget and outlives window_, which is declared last and destroyed
  // first.
  testing_support::QtApplication application_;
  testing_support::TempFolder folder_;
  // folder_ is declared above printers_, so its path already exists when the two file printers are
  // set up in it, with Laser selected. The second printer, Archivo PDF, is the one that position
  // printing with -2 reaches.
  FilePrintersInPlace printers_{std::make_unique<FilePrinters>(
      folder_.path(), QStringList{QStringLiteral("Laser"), QStringLiteral("Archivo PDF")}, QStringLiteral("Laser"))};
  std::shared_ptr<TForm> window_;
};

TEST_F(XPreviewControlTest, PageTurnsAndTheBar) {
  struct Case {
    int pages;
    int page;
    const char* band;
    bool back;      // first and previous enabled
    bool forward;   // next and last enabled
  } cases[] = {
      {3, 1, "Página 1 de 3", false, true},
      {3, 2, "Página 2 de 3", true, true},
      {3, 3, "Página 3 de 3", true, false},
      {1, 1, "Página 1 de 1", false, false},
  };
  // Each case records and shows its own pages, and the window is closed at the end of the loop
  // before Show replaces window_.
  for (const Case& c : cases) {
    auto printer = RecordPages(c.pages);
    auto control = Show(printer);
    control->SetPage(c.page);
    // Both ends of the valid range are probed: one past the last page and 0 are ignored, so page()
    // still equals c.page.
    control->SetPage(c.pages + 1);  // ignored
    control->SetPage(0);            // ignored
    EXPECT_EQ(control->page(), c.page);
    EXPECT_EQ(control->page_band()->text(), QString::fromUtf8(c.band));
    EXPECT_EQ(Button(*control, "XA_BMP_FIRST")->isEnabled(), c.back) << c.band;
    EXPECT_EQ(Button(*control, "XA_BMP_PREV")->isEnabled(), c.back) << c.band;
    EXPECT_EQ(Button(*control, "XA_BMP_NEXT")->isEnabled(), c.forward) << c.band;
    EXPECT_EQ(Button(*control, "XA_BMP_LAST")->isEnabled(), c.forward) << c.band;
    // Pages count from 1 in the control but from 0 in pages(), so page c.page is element c.page -
    // 1.
    EXPECT_EQ(control->page_view()->page(), printer->preview_dc()->pages()[c.page - 1]);
    window_->Close(true);
  }
}

TEST_F(XPreviewControlTest, KeysTurnPagesAndZoom) {
  auto control = Show(RecordPages(3));
  QWidget* view = control->page_view()->widget();
  // sendEvent delivers the key straight to the view widget, without the view needing focus, and
  // the page or zoom has changed before the next check.
  auto press = [&](int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
  };
  press(Qt::Key_End);
  EXPECT_EQ(control->page(), 3);
  press(Qt::Key_PageUp);
  EXPECT_EQ(control->page(), 2);
  press(Qt::Key_Home);
  EXPECT_EQ(control->page(), 1);
  press(Qt::Key_PageDown);
  EXPECT_EQ(control->page(), 2);
  // The zoom steps through neighbouring list entries. From 100, one plus gives 150, and two
  // minuses go 150 to 100 to 50.
  EXPECT_EQ(control->zoom_list()->currentText(), QStringLiteral("100")) << "the view opens at 100 %";
  press(Qt::Key_Plus);
  EXPECT_EQ(control->zoom_list()->currentText(), QStringLiteral("150"));
  EXPECT_DOUBLE_EQ(control->page_view()->zoom_factor(), 150);
  press(Qt::Key_Minus);
  press(Qt::Key_Minus);
  EXPECT_EQ(control->zoom_list()->currentText(), QStringLiteral("50"));
}

TEST_F(XPreviewControlTest, FitsAndTheButtonsOfTheBar) {
  // The export settings are read when the bar is built. Turning the PDF setting off again after
  // Show leaves the PDF button in place, and the setting is restored so that other tests see the
  // default.
  kit::ExportInfo()->Set("lImgPDFButton", Value::Logical(true));
  kit::ExportInfo()->Set("lMailButton", Value::Logical(false));
  auto control = Show(RecordPages(2));
  kit::ExportInfo()->Set("lImgPDFButton", Value::Logical(false));
  EXPECT_NE(Button(*control, "XA_BMP_PDF24"), nullptr);
  EXPECT_EQ(Button(*control, "XA_BMP_MAIL"), nullptr);
  // Printing is not a named action; it is a tool button that opens a menu from its arrow.
  EXPECT_EQ(Button(*control, "XA_BMP_PRINTER"), nullptr) << "the print button is a drop-down button";
  EXPECT_EQ(control->print_button()->popupMode(), QToolButton::MenuButtonPopup);
  QStringList menu;
  for (QAction* action : control->print_menu()->actions()) menu << action->text();
  // The empty text is the menu's separator between the range entries and printer selection.
  EXPECT_EQ(menu, (QStringList{"&Todo", "&Pagina actual", QString::fromUtf8("&Selección"), "", "Seleccionar impresora"}));
  EXPECT_EQ(Button(*control, "XA_BMP_FIRST")->toolTip(), QString::fromUtf8("Primera página"));

  control->Set("nZoomIndex", Value::Integer(10));  // "Toda la página"
  const auto view = control->page_view();
  // Choosing the whole-page entry sets fit_in_page to 1.
  EXPECT_EQ(view->fit_in_page(), 1);
  // The fitted sheet must be measured against the viewport only after pending layout events have
  // removed the scroll bars, or the port size would still include them.
  QCoreApplication::processEvents();  // the scroll bars the fitted sheet no longer needs go
  const QRect sheet = view->SheetRect();
  const QSize port = static_cast<QAbstractScrollArea*>(view->widget())->viewport()->size();
  // A fitted sheet touches the viewport, less kMargin on each side, along one axis only. Whether
  // that is the height or the width depends on the shape of the page.
  EXPECT_TRUE(sheet.height() == port.height() - 2 * kit::XPreviewPage::kMargin ||
              sheet.width() == port.width() - 2 * kit::XPreviewPage::kMargin)
      << sheet.width() << "x" << sheet.height() << " in " << port.width() << "x" << port.height();
  const double fitted = view->zoom_factor();
  // ZoomIn returns the new zoom. Any manual zoom leaves fit mode, so fit_in_page falls back to 0.
  const int larger = control->ZoomIn();
  EXPECT_GT(larger, fitted);
  EXPECT_EQ(view->fit_in_page(), 0);
}

// The view's picture is the recorded page drawn at the view's scale.
TEST_F(XPreviewControlTest, TheViewShowsThePageAsPaintDrawsIt) {
  auto printer = RecordPages(3);
  auto control = Show(printer);
  control->SetPage(2);
  control->Set("nZoomIndex", Value::Integer(5));  // "50"
  auto* view = static_cast<QAbstractScrollArea*>(control->page_view()->widget());
  // Both images are brought to RGB32 so that pixel values compare the same whatever format grab
  // returns.
  const QImage shown = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect sheet = control->page_view()->SheetRect();
  QImage expected(view->viewport()->size(), QImage::Format_RGB32);
  // The expected picture is built in layers: a gray background, a dark shadow offset by 3 pixels,
  // the white sheet, then the recorded page clipped to the sheet. A single differing pixel fails
  // the test, so the view must draw these same layers in this order.
  expected.fill(QColor(128, 128, 128));
  {
    QPainter painter(&expected);
    painter.fillRect(sheet.translated(3, 3), QColor(64, 64, 64));
    painter.fillRect(sheet, Qt::white);
    painter.setClipRect(sheet);
    // Element 1 is page 2, the page chosen by SetPage(2).
    printer->preview_dc()->pages()[1]->Paint(painter, QRectF(sheet));
  }
  ASSERT_EQ(shown.size(), expected.size());
  int differing = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      if (shown.pixel(x, y) != expected.pixel(x, y)) ++differing;
  EXPECT_EQ(differing, 0);
}

// As these cases use it, Print takes nullopt for every page, a page number for that page, 0 for a
// range box and -999 for the print dialog; other negative numbers pick a printer by position.
TEST_F(XPreviewControlTest, PrintsAllOnePageOrARange) {
  auto printer = RecordPages(3);
  auto control = Show(printer);
  // Laser's output file is removed before each case, so a file left from an earlier case cannot
  // satisfy the check.
  const std::filesystem::path laser = printers_.printers().OutputOf(QStringLiteral("Laser"));

  struct Case {
    const char* name;
    std::function<bool()> print;
    std::vector<int> pages;
  } cases[] = {
      {"all", [&] { return control->Print(std::nullopt); }, {1, 2, 3}},
      {"page 2", [&] { return control->Print(2); }, {2}},
      {"range 2-3",
       [&] {
         // The driver answers the box Print opens while the driver is alive. Only first is
         // changed, and the last page stays at 3, which gives pages 2 to 3.
         testing_support::BoxDriver driver([](QWidget* box) {
           box->findChild<QSpinBox*>(QStringLiteral("first"))->setValue(2);
           testing_support::Click(box, QStringLiteral("&Aceptar"));
         });
         return control->Print(0);
       },
       {2, 3}},
      {"dialog 2-3",
       [&] {
         testing_support::BoxDriver driver([](QWidget* box) {
           auto* dialog = qobject_cast<QPrintDialog*>(box);
           // Any box other than the print dialog is just closed, so an unexpected box cannot hang
           // the test.
           if (dialog == nullptr) {
             box->close();
             return;
           }
           dialog->findChild<QRadioButton*>(QStringLiteral("printRange"))->setChecked(true);
           dialog->findChild<QSpinBox*>(QStringLiteral("from"))->setValue(2);
           dialog->findChild<QSpinBox*>(QStringLiteral("to"))->setValue(3);
           static_cast<QDialog*>(dialog)->accept();
         });
         return control->Print(-999);
       },
       {2, 3}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(laser);
    ASSERT_TRUE(c.print()) << c.name;
    std::vector<QString> expected;
    for (int page : c.pages) expected.push_back(PageText(page));
    EXPECT_EQ(PageTexts(laser), expected) << c.name;
  }
}

// Each call below must return false, leave no Laser output and leave the selected printer as it
// was.
TEST_F(XPreviewControlTest, CancelledOrBadRangesPrintNothing) {
  auto printer = RecordPages(3);
  auto control = Show(printer);
  const std::filesystem::path laser = printers_.printers().OutputOf(QStringLiteral("Laser"));
  {
    testing_support::BoxDriver driver([](QWidget* box) { testing_support::Click(box, QStringLiteral("&Cancelar")); });
    EXPECT_FALSE(control->Print(0));
  }
  {
    testing_support::BoxDriver driver([](QWidget* box) {
      box->findChild<QSpinBox*>(QStringLiteral("first"))->setValue(3);
      box->findChild<QSpinBox*>(QStringLiteral("last"))->setValue(2);
      testing_support::Click(box, QStringLiteral("&Aceptar"));
    });
    // A range whose first page, 3, comes after its last page, 2, is refused after the box is
    // accepted.
    EXPECT_FALSE(control->Print(0)) << "first after last";
  }
  {
    // Closing the print dialog counts as cancelling it.
    testing_support::BoxDriver driver([](QWidget* box) { box->close(); });
    EXPECT_FALSE(control->Print(-999));
  }
  // Page 4 is outside the three recorded pages.
  EXPECT_FALSE(control->Print(4));
  EXPECT_FALSE(control->Print(-7)) << "no seventh printer";
  EXPECT_FALSE(std::filesystem::exists(laser));
  EXPECT_EQ(kit::SelectedPrinterName(), QStringLiteral("Laser"));
}

TEST_F(XPreviewControlTest, PrintingByPositionUsesThatPrinterAndKeepsTheSelection) {
  auto control = Show(RecordPages(3));
  // Printing to the second printer by position sends all three pages to Archivo PDF. Laser is left
  // untouched, and Laser stays the selected printer afterwards.
  ASSERT_TRUE(control->Print(-2));
  EXPECT_EQ(PageTexts(printers_.printers().OutputOf(QStringLiteral("Archivo PDF"))).size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(printers_.printers().OutputOf(QStringLiteral("Laser"))));
  EXPECT_EQ(kit::SelectedPrinterName(), QStringLiteral("Laser"));
}

// The PDF button's save dialog opens on the PDF folder with a name made from the document's
// title; the file is written there and a box says where. A file written for a caller at a path
// it gives (the mail's) is not said.
TEST_F(XPreviewControlTest, ThePdfButtonProposesTheFolderAndTitleAndSaysWhereItWrote) {
  kit::LoadQtTranslations();  // the dialog as the program shows it, for the screenshot
  ResetAppData();
  const std::filesystem::path folder = folder_.path() / "Documentos PDF";
  // DIR_PDF carries a trailing slash, yet the dialog's directory is compared below without it.
  AppData().AddData("DIR_PDF", Value::Text(folder.string() + "/"));
  kit::ExportInfo()->Set("lImgPDFButton", Value::Logical(true));
  auto control = Show(RecordPages(3));
  kit::ExportInfo()->Set("lImgPDFButton", Value::Logical(false));
  // The caption becomes the proposed file name: the colon and the slashes turn into underscores,
  // and ".PDF" is appended.
  window_->SetCaption(QStringLiteral("Movimientos: 01/12/2026 a 15/12/2026"));
  QString opened_in, proposed;
  std::vector<QString> said;
  {
    // The second callback picks out the progress box that has the stop button, and the driver
    // leaves that box alone. The shown() count of 0 further down depends on this, so said collects
    // only the other boxes.
    testing_support::BoxDriver driver(
        [&](QWidget* box) {
          auto* dialog = qobject_cast<QFileDialog*>(box);
          if (dialog == nullptr) {
            said.push_back(testing_support::BoxText(box));
            box->close();
            return;
          }
          opened_in = dialog->directory().absolutePath();
          proposed = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
          // The dialog is saved as a picture under the build directory before being accepted.
          const std::filesystem::path shots = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
          std::filesystem::create_directories(shots);
          EXPECT_TRUE(dialog->grab().save(QString::fromStdString((shots / "preview_pdf_dialog.png").string())));
          static_cast<QDialog*>(dialog)->accept();
        },
        [](QWidget* box) { return testing_support::Button(box, QString::fromUtf8("Parar impresión")) != nullptr; });
    Button(*control, "XA_BMP_PDF24")->trigger();
  }
  EXPECT_EQ(opened_in, QString::fromStdString(folder.string()));
  EXPECT_EQ(proposed, QStringLiteral("Movimientos_ 01_12_2026 a 15_12_2026.PDF"));
  const std::filesystem::path written = folder / "Movimientos_ 01_12_2026 a 15_12_2026.PDF";
  EXPECT_EQ(PageTexts(written), (std::vector<QString>{PageText(1), PageText(2), PageText(3)}));
  // The message puts a CRLF between its text and the full path of the written file.
  EXPECT_EQ(said, std::vector<QString>{QString::fromUtf8("El PDF se guardó en:\r\n") + QString::fromStdString(written.string())});

  const std::filesystem::path given = folder_.path() / "Dado.pdf";
  {
    testing_support::BoxDriver driver([](QWidget* box) { box->close(); },
                                      [](QWidget* box) { return testing_support::Button(box, QString::fromUtf8("Parar impresión")) != nullptr; });
    // When a path is given, GenPDF opens no file dialog and shows no box saying where it wrote.
    EXPECT_TRUE(control->GenPDF(QString::fromStdString(given.string())));
    EXPECT_EQ(driver.shown(), 0);
  }
  EXPECT_EQ(PageTexts(given).size(), 3u);
  // App data is reset again, so DIR_PDF does not leak into later tests.
  ResetAppData();
}

TEST_F(XPreviewControlTest, ACancelOrAPasswordWritesNothing) {
  auto control = Show(RecordPages(3));
  {
    testing_support::BoxDriver driver([](QWidget* box) { box->close(); });
    EXPECT_FALSE(control->GenPDF()) << "a cancelled file dialog";
  }
  const std::filesystem::path stopped = folder_.path() / "Parado.pdf";
  {
    testing_support::BoxDriver driver([](QWidget* box) {
      // Stopping from the progress box aborts the export. No file may remain, and the control must
      // be enabled again afterwards.
      testing_support::Click(box, QString::fromUtf8("Parar impresión"));
    });
    EXPECT_FALSE(control->GenPDF(QString::fromStdString(stopped.string())));
  }
  EXPECT_FALSE(std::filesystem::exists(stopped));
  EXPECT_TRUE(control->widget()->isEnabled());

  // An owner password makes GenPDF refuse with a message and write nothing. The password is
  // cleared afterwards so that later tests export normally.
  kit::ExportInfo()->Set("cOwnerPassword", Value::Text("clave"));
  QString said;
  {
    testing_support::BoxDriver driver([&](QWidget* box) {
      for (auto* label : box->findChildren<QLabel*>()) said += label->text();
      box->close();
    });
    EXPECT_FALSE(control->GenPDF(QString::fromStdString(stopped.string())));
  }
  kit::ExportInfo()->Set("cOwnerPassword", Value::Text(""));
  EXPECT_TRUE(said.contains(QString::fromUtf8("No se puede proteger el PDF con contraseña"))) << said.toStdString();
  EXPECT_FALSE(std::filesystem::exists(stopped));
}

// The mail goes to the desktop's mail program as an argument list: a stand-in program on the
// PATH writes down what it was given.
TEST_F(XPreviewControlTest, MailHandsThePdfAndTheSoundAddressesToTheMailProgram) {
  auto control = Show(RecordPages(3));
  const std::filesystem::path bin = folder_.path() / "bin";
  std::filesystem::create_directories(bin);
  const std::filesystem::path said = folder_.path() / "said.txt";
  {
    // The script writes each argument on its own line to a .part file and then renames it. The
    // polling loop therefore never reads a half-written list.
    std::ofstream script(bin / "xdg-email");
    script << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" << said.string() << ".part\"\nmv \""
           << said.string() << ".part\" \"" << said.string() << "\"\n";
  }
  // owner_all includes execute permission, so the script can be run from PATH.
  std::filesystem::permissions(bin / "xdg-email", std::filesystem::perms::owner_all);
  // The desktop's answer for mail: a program is registered.
  std::ofstream(bin / "xdg-mime") << "#!/bin/sh\necho correo.desktop\n";
  std::filesystem::permissions(bin / "xdg-mime", std::filesystem::perms::owner_all);
  const std::filesystem::path extra = folder_.path() / "Anexo.txt";
  std::ofstream(extra) << "anexo";
  Value attached = Value::NewArray();
  attached.array().push_back(Value::Text(extra.string()));
  // This second attachment does not exist, and it is absent from the arguments checked below.
  attached.array().push_back(Value::Text((folder_.path() / "NoEsta.txt").string()));
  Value send_to = Value::NewArray();
  // Of the three addresses, only the first reaches the program. The one beginning with a dash and
  // the one containing a line break are left out.
  for (const char* address : {"ana@ejemplo.mx", "-x@ejemplo.mx", "mal\ndireccion"}) send_to.array().push_back(Value::Text(address));
  control->Set("aAttached", attached);
  control->Set("aSendTo", send_to);

  const QByteArray path = qgetenv("PATH");
  // bin is put first so its scripts win the lookup. PATH is restored as soon as SendMail returns,
  // and the test relies on the program having been found by then.
  qputenv("PATH", QByteArray::fromStdString(bin.string()) + ":" + path);
  control->SendMail();
  qputenv("PATH", path);
  // The program runs on its own, so the test waits up to 30 s for the file, processing events in
  // 50 ms slices.
  QDeadlineTimer deadline(30000);
  while (!std::filesystem::exists(said) && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  std::ifstream in(said);
  std::vector<std::string> arguments;
  for (std::string line; std::getline(in, line);) arguments.push_back(line);
  // Five arguments are expected: --attach with the PDF, --attach with the existing extra file, and
  // the one accepted address.
  ASSERT_EQ(arguments.size(), 5u);
  EXPECT_EQ(arguments[0], "--attach");
  EXPECT_EQ(arguments[2], "--attach");
  EXPECT_EQ(arguments[3], extra.string());
  EXPECT_EQ(arguments[4], "ana@ejemplo.mx");
  const std::filesystem::path pdf = arguments[1];
  EXPECT_EQ(PageTexts(pdf).size(), 3u);
  // The generated PDF is readable and writable by its owner only, and the test deletes it itself.
  EXPECT_EQ(std::filesystem::status(pdf).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::remove(pdf);
}

// With no mail program registered (xdg-mime answers nothing) the user is told so and no PDF is
// left behind in the temporary folder.
TEST_F(XPreviewControlTest, WithoutAMailProgramNoPdfIsLeftBehind) {
  auto control = Show(RecordPages(1));
  const std::filesystem::path bin = folder_.path() / "bin";
  std::filesystem::create_directories(bin);
  // This xdg-mime prints nothing, so no mail program is registered.
  std::ofstream(bin / "xdg-mime") << "#!/bin/sh\nexit 0\n";
  std::filesystem::permissions(bin / "xdg-mime", std::filesystem::perms::owner_all);
  const std::filesystem::path temporary = folder_.path() / "tmp";
  std::filesystem::create_directories(temporary);
  const QByteArray path = qgetenv("PATH");
  const QByteArray tmpdir = qgetenv("TMPDIR");
  qputenv("PATH", QByteArray::fromStdString(bin.string()) + ":" + path);
  // TMPDIR is pointed at an empty folder, so any PDF left behind would show up there.
  qputenv("TMPDIR", QByteArray::fromStdString(temporary.string()));
  QString said;
  {
    testing_support::BoxDriver driver([&](QWidget* box) {
      for (auto* label : box->findChildren<QLabel*>()) said += label->text();
      box->close();
    }, [](QWidget* box) { return testing_support::Button(box, QString::fromUtf8("Parar impresión")) != nullptr; });
    control->SendMail();
  }
  qputenv("PATH", path);
  // An unset TMPDIR is unset again rather than set to an empty value.
  if (tmpdir.isNull()) {
    qunsetenv("TMPDIR");
  } else {
    qputenv("TMPDIR", tmpdir);
  }
  EXPECT_TRUE(said.contains(QString::fromUtf8("No hay un programa de correo instalado"))) << said.toStdString();
  EXPECT_TRUE(std::filesystem::is_empty(temporary));
}

}  // namespace
