// The preview window of the printer, HARDCOPY, and a picture of the window for a person to look
// at: build-test/screenshots/preview.png (under xvfb-run with QT_QPA_PLATFORM=xcb it shows what a
// user sees).

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "platform/kit/app/qt_text.h"
#include "platform/kit/app/x_export_info.h"
#include "platform/kit/print/print_classes.h"
#include "print_test_support.h"
#include "reports/hardcopy.h"
#include "reports/tprinter.h"
#include "screen/forms/tform.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace {

using testing_support::FilePrinters;
using testing_support::FilePrintersInPlace;
using xbase::Value;

// Picks out the printing progress box by the caption of its stop button.
bool IsProgress(QWidget* box) { return testing_support::Button(box, QString::fromUtf8("Parar impresión")) != nullptr; }

QString Band(QWidget* window) {
  auto* band = window->findChild<QLabel*>(QStringLiteral("oRebarBand"));
  // A window without the band label gives an empty text, so a check against it fails instead of
  // crashing.
  return band != nullptr ? band->text() : QString();
}

class TPrinterPreviewTest : public ::testing::Test {
 protected:
  // The printer is the shared kit printer, so TearDown resets it and returns the default locale to
  // C for the tests that follow.
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
    InstallPrintClasses();
    printer_ = std::static_pointer_cast<TPrinter>(kit::Printer());
  }
  void TearDown() override {
    kit::ResetPrinter();
    QLocale::setDefault(QLocale::c());
  }
  // Records a preview document of the given number of pages. Each page has a title, 30 rows 60
  // tenths of a millimetre apart starting at 400, and a rule at 380 above the rows. The amount in
  // each row depends on the page, so page 2, row 1 shows "300.00".
  void Record(int pages) {
    printer_->Set("lPreview", Value::Logical(true));
    printer_->Set("cJobTitle", Value::Text("Movimientos del fondo"));
    ASSERT_TRUE(printer_->StartDoc());
    for (int page = 1; page <= pages; ++page) {
      ASSERT_TRUE(printer_->StartPage());
      auto canvas = printer_->canvas();
      canvas->Set("nMapMode", Value::Integer(1));
      canvas->Send("TextOut", std::vector<Value>{Value::Integer(200), Value::Integer(200),
                                                 Value::Text("Movimientos del fondo, hoja " + std::to_string(page))});
      for (int line = 0; line < 30; ++line) {
        canvas->Send("TextOut", std::vector<Value>{Value::Integer(200), Value::Integer(400 + line * 60),
                                                   Value::Text("Concepto " + std::to_string(line + 1))});
        canvas->Send("TextOut", std::vector<Value>{Value::Integer(1600), Value::Integer(400 + line * 60),
                                                   Value::Text(std::to_string(100 * (line + page)) + ".00")});
      }
      canvas->Send("MoveTo", std::vector<Value>{Value::Integer(200), Value::Integer(380)});
      canvas->Send("LineTo", std::vector<Value>{Value::Integer(1900), Value::Integer(380)});
      ASSERT_TRUE(printer_->EndPage());
    }
    ASSERT_TRUE(printer_->EndDoc());
  }

  testing_support::QtApplication application_;
  testing_support::TempFolder folder_;
  FilePrintersInPlace printers_{
      std::make_unique<FilePrinters>(folder_.path(), QStringList{QStringLiteral("Laser")}, QStringLiteral("Laser"))};
  std::shared_ptr<TPrinter> printer_;
};

TEST_F(TPrinterPreviewTest, NothingRecordedOrARefusingHandlerShowsNoWindow) {
  testing_support::BoxDriver driver([](QWidget* box) { box->close(); });
  // With nothing recorded, Preview answers false before any window or handler is involved.
  EXPECT_FALSE(printer_->Preview());
  Record(1);
  std::vector<Value> modal;  // the lModal each call handed the handler
  // The handler records its third argument, or an empty value when there are fewer than three, and
  // it answers false, which keeps the window from opening.
  printer_->Set("OnPreview", Value::FromBlock(xbase::MakeNativeBlock([&](std::span<const Value> args) {
                  modal.push_back(args.size() > 2 ? args[2] : Value());
                  return Value::Logical(false);
                })));
  EXPECT_TRUE(printer_->Preview());
  // The second argument of Preview overrides the modal default, and the handler receives it as
  // false.
  EXPECT_TRUE(printer_->Preview(Value(), Value::Logical(false)));
  EXPECT_EQ(driver.shown(), 0);
  ASSERT_EQ(modal.size(), 2u);
  EXPECT_TRUE(modal[0].is_logical() && modal[0].logical());  // lPreviewModal's default
  EXPECT_TRUE(modal[1].is_logical() && !modal[1].logical());
}

TEST_F(TPrinterPreviewTest, ClosingRunsTheHandlerAndThenFreesThePages) {
  Record(3);
  bool recorder_at_close = false;
  // The close handler notes whether the recorder still exists while it runs.
  const Value on_close = Value::FromBlock(xbase::MakeNativeBlock([&](std::span<const Value>) {
    recorder_at_close = printer_->preview_dc() != nullptr;
    return Value();
  }));
  QString caption;
  QString band;
  bool maximised = false;
  testing_support::BoxDriver driver([&](QWidget* box) {
    caption = box->windowTitle();
    maximised = box->windowState() & Qt::WindowMaximized;
    band = Band(box);
    box->close();
  });
  // The fourth argument is the close handler. The driver reads the window's caption, state and
  // band, then closes it.
  EXPECT_TRUE(printer_->Preview(Value(), Value(), Value(), on_close));
  EXPECT_EQ(caption, QStringLiteral("Movimientos del fondo"));
  EXPECT_TRUE(maximised);
  EXPECT_EQ(band, QString::fromUtf8("Página 1 de 3"));
  EXPECT_TRUE(recorder_at_close);
  // Once the window has closed, the recorded pages are released.
  EXPECT_EQ(printer_->preview_dc(), nullptr);
}

TEST_F(TPrinterPreviewTest, ToPdfWritesTheFileAndShowsNoWindow) {
  Record(3);
  printer_->Set("lToPDF", Value::Logical(true));
  printer_->Set("cPDFFile", Value::Text("PDF\\Prueba"));
  const std::filesystem::path saved = std::filesystem::current_path();
  // The relative "PDF\\Prueba" is resolved in the temporary folder.
  std::filesystem::current_path(folder_.path());
  bool answer = false;
  {
    // The driver ends with its scope, before the current directory is set back.
    testing_support::BoxDriver driver([](QWidget* box) { box->close(); }, IsProgress);
    answer = printer_->Preview();
    EXPECT_EQ(driver.shown(), 0);
  }
  std::filesystem::current_path(saved);
  EXPECT_TRUE(answer);
  // The extension is added to the name, and the file holds all three recorded pages.
  EXPECT_EQ(testing_support::PdfInfo(folder_.path() / "PDF" / "Prueba.PDF", QStringLiteral("Pages")), QStringLiteral("3"));
  EXPECT_EQ(printer_->preview_dc(), nullptr);
}

TEST_F(TPrinterPreviewTest, HardcopyPreviewsAPictureOfTheForm) {
  auto form = std::make_shared<TForm>();
  form->New();
  form->SetCaption(QStringLiteral("Fondos"));
  form->SetClientSize(300, 200);
  form->Show();
  QString caption;
  testing_support::BoxDriver driver([&](QWidget* box) {
    caption = box->windowTitle();
    box->close();
  });
  EXPECT_TRUE(HARDCOPY(form));
  EXPECT_EQ(caption, QString::fromUtf8("Impresión de pantalla"));
  // HARDCOPY leaves the printer's orientation at 2.
  EXPECT_EQ(printer_->Get("nOrientation").number(), 2);
  form->Close(true);
}

TEST_F(TPrinterPreviewTest, ScreenshotOfThePreviewOnItsSecondPage) {
  Record(3);
  // Both export buttons are switched on so that they appear in the picture, and they are switched
  // off again after Preview returns.
  kit::ExportInfo()->Set("lImgPDFButton", Value::Logical(true));
  kit::ExportInfo()->Set("lMailButton", Value::Logical(true));
  const std::filesystem::path folder = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  const QString file = QString::fromStdString((folder / "preview.png").string());
  QString band;
  bool saved = false;
  testing_support::BoxDriver driver([&](QWidget* box) {
    QWidget* view = box->findChild<QWidget*>(QStringLiteral("oPreviewPage"));
    ASSERT_NE(view, nullptr);
    // PageDown sent to the page view moves the window to its second page before the band is read
    // and the window is grabbed.
    QKeyEvent next(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(view, &next);
    band = Band(box);
    saved = box->grab().save(file);
    box->close();
  });
  EXPECT_TRUE(printer_->Preview());
  kit::ExportInfo()->Set("lImgPDFButton", Value::Logical(false));
  kit::ExportInfo()->Set("lMailButton", Value::Logical(false));
  EXPECT_EQ(band, QString::fromUtf8("Página 2 de 3"));
  EXPECT_TRUE(saved);
}

}  // namespace
