// The PDF output of a document: the direct route (the preview writes the file) and the route
// through a PDF print queue, which a test catalogue stands in for. The screenshot of the progress
// window goes to <build>/screenshots/ (under xvfb-run with QT_QPA_PLATFORM=xcb it shows what a
// user sees).
#include "printing/vpdfcreator.h"

#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/print/print_files.h"
#include "platform/kit/print/progress_window.h"
#include "platform/xbase/registry.h"
#include "reports/print_test_support.h"
#include "reports/tprinter.h"
#include "screen/forms/tform.h"
#include "support/file_bytes.h"
#include "support/modal_boxes.h"
#include "support/native_block.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace {

using xbase::Value;
namespace fs = std::filesystem;

// IsProgress finds a progress window by a button with exactly this text, and the tests click that
// same button, so the text must match what the progress window shows.
const QString kStop = QString::fromUtf8("Parar impresión");

// As the second argument of a BoxDriver, it marks the progress windows. The driver lets those run,
// and the handler gets every other box.
bool IsProgress(QWidget* box) { return testing_support::Button(box, kStop) != nullptr; }

// Closes each box, keeping what the last one said.
std::function<void(QWidget*)> Saying(QString& said) {
  // The lambda holds a reference to said, so every caller declares the string before the driver
  // and reads it after the driver's block. Closing the box lets the waiting Print go on.
  return [&said](QWidget* box) {
    said = testing_support::BoxText(box);
    box->close();
  };
}

// Reads the whole file as raw bytes. A missing file gives an empty string, because the stream
// fails at once.
std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A PDF print queue: the job is printed into a staging file and, one second after the job ends,
// copied into `folder` as "<title>.pdf", as a queue's back end would. A silent queue never writes.
class QueuePrinters final : public kit::PrinterCatalogue {
 public:
  // staging is where each job is printed. folder is where the copy lands, and the tests pass the
  // PDF folder there.
  QueuePrinters(fs::path staging, fs::path folder, bool silent) : staging_(staging), folder_(folder), silent_(silent) {}
  // Counts every call, so a test can tell whether building a creator looked up the print queues.
  // asked_ is mutable because Names is const.
  QStringList Names() const override {
    ++asked_;
    return {QStringLiteral("Laser"), QStringLiteral("PDF-Prueba")};
  }
  QString DefaultName() const override { return QStringLiteral("Laser"); }
  // Only "PDF-Prueba" on a queue that is not silent gets a folder. "Laser" and silent jobs get an
  // empty path, so their destructor copies nothing. The job prints into staging/<name>.pdf, for
  // example staging/PDF-Prueba.pdf.
  std::unique_ptr<QPrinter> Open(const QString& name) const override {
    auto printer = std::make_unique<Job>(staging_ / (name.toStdString() + ".pdf"),
                                         name == QStringLiteral("PDF-Prueba") && !silent_ ? folder_ : fs::path());
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString((staging_ / (name.toStdString() + ".pdf")).string()));
    return printer;
  }
  int asked() const { return asked_; }

 private:
  class Job final : public QPrinter {
   public:
    Job(fs::path staged, fs::path folder) : QPrinter(QPrinter::HighResolution), staged_(staged), folder_(folder) {}
    // Destroying the printer stands for the end of the job. The single-shot timer fires only while
    // an event loop runs, so the file appears only if the caller keeps processing events for at
    // least a second. The paths are captured by value because the Job is gone by then. A title of
    // "Vale" gives folder/Vale.pdf with a lower-case extension.
    ~Job() override {
      if (folder_.empty()) return;
      const fs::path target = folder_ / (docName().toStdString() + ".pdf");
      const fs::path staged = staged_;
      QTimer::singleShot(1000, [staged, target] {
        // Copy errors are swallowed into error, so a missing staging file just leaves the target
        // absent.
        std::error_code error;
        fs::copy_file(staged, target, fs::copy_options::overwrite_existing, error);
      });
    }

   private:
    fs::path staged_;
    fs::path folder_;
  };

  fs::path staging_;
  fs::path folder_;
  bool silent_;
  // Mutable so that the const Names can count its calls.
  mutable int asked_ = 0;
};

class VPdfCreatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected texts below are Spanish, and TearDown puts the C locale back so no later test
    // inherits this one.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
    ResetAppData();
    // Queue jobs print into staging, so it must exist. The PDF folder itself is left for the
    // creator to make, and the first test removes it for each case.
    fs::create_directories(folder_.path() / "staging");
    // The creator's default folder keeps its trailing slash, just as the cDirectory checks expect
    // it.
    AppData().AddData("DIR_PDF", Value::Text(Pdf().string() + "/"));
    InstallPrintClasses();
    owner_ = std::make_shared<TForm>();
    owner_->New();
    owner_->SetClientSize(300, 200);
  }
  // Undoes everything a test may change: the global printer, the wait limit that the timeout test
  // lowers to two seconds, and app data such as nPDFType. Otherwise the next test would see them.
  void TearDown() override {
    owner_->Close(true);
    kit::ResetPrinter();
    vPDFcreator::SetWaitLimit(std::chrono::seconds(60));
    ResetAppData();
    QLocale::setDefault(QLocale::c());
  }

  fs::path Pdf() const { return folder_.path() / "PDF"; }

  // The owner form is the creator's parent, which lets the tests check that it is disabled during
  // the job and enabled again afterwards.
  std::shared_ptr<vPDFcreator> Creator(const std::string& name) {
    auto creator = std::make_shared<vPDFcreator>();
    creator->New(Value::FromObject(owner_));
    creator->Set("cFileName", Value::Text(name));
    return creator;
  }

  // Prints two pages on the device it is given; `during` runs between them.
  Value Body(std::function<void()> during = {}) {
    return testing_support::Block([during](std::span<const Value> args) {
      auto& printer = dynamic_cast<kit::XPrinter&>(args[0].object());
      printer.StartDoc();
      for (int page = 1; page <= 2; ++page) {
        printer.StartPage();
        printer.canvas()->Send("TextOut", std::vector<Value>{Value::Integer(200), Value::Integer(200),
                                                           Value::Text("Vale de caja hoja " + std::to_string(page))});
        printer.EndPage();
        if (page == 1 && during) during();
      }
      printer.EndDoc();
      if (printer.previewing()) dynamic_cast<TPrinter&>(printer).Preview();
      return Value();
    });
  }

  testing_support::QtApplication app_;
  testing_support::TempFolder folder_;
  std::shared_ptr<TForm> owner_;
};

TEST_F(VPdfCreatorTest, DirectRouteWritesEveryNameOnceWithTheUpperCaseExtension) {
  testing_support::FilePrintersInPlace printers(
      std::make_unique<testing_support::FilePrinters>(folder_.path(), QStringList{QStringLiteral("Laser")}));
  struct Case {
    std::string name;
    fs::path expected;  // under the PDF folder
  };
  // Any letter case of a final ".pdf" is replaced by ".PDF", and a name without one gains it. Only
  // the last extension is touched: "a.pdf.pdf" becomes "a.pdf.PDF".
  const Case cases[] = {
      {"Vale", "Vale.PDF"}, {"Vale.pdf", "Vale.PDF"}, {"Vale.PDF", "Vale.PDF"},
      {"Vale.Pdf", "Vale.PDF"}, {"a.pdf.pdf", "a.pdf.PDF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Pdf());
    auto creator = Creator(c.name);
    EXPECT_FALSE(creator->Get("lInstalled").logical());
    bool parent_disabled = false;
    {
      // Any box other than a progress window is closed, and shown() must stay 0: the direct route
      // opens no dialog or message at all.
      testing_support::BoxDriver driver([](QWidget* box) { box->close(); }, IsProgress);
      EXPECT_TRUE(creator->Print(Body([&] { parent_disabled = !owner_->widget()->isEnabled(); })));
      EXPECT_EQ(driver.shown(), 0);
    }
    EXPECT_TRUE(parent_disabled);
    EXPECT_TRUE(owner_->widget()->isEnabled());
    const fs::path written = Pdf() / c.expected;
    // Exactly one file is in the folder, so no copy under the lower-case or the given name exists
    // beside the upper-case one.
    EXPECT_EQ(std::distance(fs::directory_iterator(Pdf()), fs::directory_iterator()), 1);
    EXPECT_EQ(testing_support::PdfInfo(written, QStringLiteral("Pages")), QStringLiteral("2"));
    // The "-" argument makes pdftotext write the text to standard output, which RunTool returns.
    const QString text = testing_support::RunTool(QStringLiteral("pdftotext"), {QString::fromStdString(written.string()), QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Vale de caja hoja 2"))) << text.toStdString();
  }
  // PdfFileName joins folder and name with a backslash and adds ".PDF". The result is compared
  // through NativeFileName, so the test holds on each platform.
  EXPECT_EQ(kit::PdfFileName("C:\\PDF", "Vale"), kit::NativeFileName("C:\\PDF\\Vale.PDF"));
}

// On the direct route the window waits: a job that ends within half a second builds and shows
// none, one still running after it shows the window as soon as events run.
TEST_F(VPdfCreatorTest, DirectRouteShowsItsWindowOnlyForALongJob) {
  testing_support::FilePrintersInPlace printers(
      std::make_unique<testing_support::FilePrinters>(folder_.path(), QStringList{QStringLiteral("Laser")}));
  struct Case {
    int running_ms;  // how long the job still runs after its first page, letting events run
    bool shown;
  };
  // With 0 ms the do-while still runs events once, but the job ends long before half a second. At
  // 800 ms the window must appear while the loop runs.
  for (const Case& c : {Case{0, false}, Case{800, true}}) {
    SCOPED_TRACE(c.running_ms);
    bool shown = false;
    auto creator = Creator("Largo");
    EXPECT_TRUE(creator->Print(Body([&] {
      QElapsedTimer running;
      running.start();
      do {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QWidget* window = QApplication::activeModalWidget();
        shown = shown || (window != nullptr && IsProgress(window) && window->isVisible());
      } while (running.elapsed() < c.running_ms);
    })));
    EXPECT_EQ(shown, c.shown);
    QWidget* left = QApplication::activeModalWidget();
    // After Print returns, no progress window may remain as the active modal widget.
    EXPECT_TRUE(left == nullptr || !IsProgress(left));
    EXPECT_EQ(testing_support::PdfInfo(Pdf() / "Largo.PDF", QStringLiteral("Pages")), QStringLiteral("2"));
  }
}

TEST_F(VPdfCreatorTest, TheFileDialogChoosesFolderAndNameOrCancels) {
  testing_support::FilePrintersInPlace printers(
      std::make_unique<testing_support::FilePrinters>(folder_.path(), QStringList{QStringLiteral("Laser")}));
  const fs::path other = folder_.path() / "Otra";
  fs::create_directories(other);
  struct Case {
    std::string name;
    bool select_dir;
    fs::path answer;  // empty: cancel
    fs::path expected;
  };
  // An empty answer means cancel, and Print then returns false. A ".pdf" answer becomes ".PDF"
  // rather than gaining a second extension, which the check after the loop confirms. With
  // lSelectDir the dialog still takes a full file name.
  const Case cases[] = {
      {"", false, other / "Elegido", other / "Elegido.PDF"},
      {"vPDFCreator.pdf", false, other / "Respuesta.pdf", other / "Respuesta.PDF"},
      {"Vale", true, other / "Otro.PDF", other / "Otro.PDF"},
      {"vPDFCreator.pdf", false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " -> " + c.answer.string());
    auto creator = Creator(c.name);
    creator->Set("lSelectDir", Value::Logical(c.select_dir));
    QString start_name;
    bool answer = true;
    {
      testing_support::BoxDriver driver(
          [&](QWidget* box) {
            // start_name records what the dialog offered first, so the test can check that it
            // starts from the creator's name.
            auto* dialog = qobject_cast<QFileDialog*>(box);
            start_name = dialog->selectedFiles().value(0);
            if (c.answer.empty()) return dialog->reject();
            dialog->selectFile(QString::fromStdString(c.answer.string()));
            // accept is called through QDialog, where it is public. Because it is virtual, the
            // file dialog's own accept still runs.
            static_cast<QDialog*>(dialog)->accept();
          },
          [](QWidget* box) { return qobject_cast<QFileDialog*>(box) == nullptr; });
      answer = creator->Print(Body());
    }
    EXPECT_TRUE(start_name.contains(QString::fromStdString(c.name))) << start_name.toStdString();
    EXPECT_EQ(answer, !c.expected.empty());
    if (c.expected.empty()) continue;
    EXPECT_EQ(testing_support::PdfInfo(c.expected, QStringLiteral("Pages")), QStringLiteral("2"));
    // A chosen file also changes the creator: cDirectory becomes the chosen folder with a trailing
    // slash, and cFileName becomes its stem, for example "Respuesta".
    EXPECT_EQ(creator->Get("cDirectory").text(), other.string() + "/");
    EXPECT_EQ(creator->Get("cFileName").text(), c.expected.stem().string());
  }
  EXPECT_FALSE(fs::exists(other / "Respuesta.pdf.PDF"));
}

TEST_F(VPdfCreatorTest, AFailedWriteSaysSoAndKeepsTheOlderFile) {
  testing_support::FilePrintersInPlace printers(
      std::make_unique<testing_support::FilePrinters>(folder_.path(), QStringList{QStringLiteral("Laser")}));
  fs::create_directories(Pdf());
  const fs::path older = Pdf() / "Vale.PDF";
  // An older file under the target name must come through a failed write with its bytes unchanged.
  std::ofstream(older, std::ios::binary) << "%PDF-1.4 anterior";
  auto creator = Creator("Vale");
  QString said;
  bool answer = true;
  {
    // Files may not grow past 512 bytes for the moment: the new PDF cannot be written.
    const testing_support::FileSizeLimit limit(512);
    // Setting the limit can fail on some systems, and then there is nothing to test, so the test
    // stops here.
    ASSERT_TRUE(limit.set());
    testing_support::BoxDriver driver(Saying(said), IsProgress);
    answer = creator->Print(Body());
  }
  EXPECT_FALSE(answer);
  EXPECT_EQ(said, QStringLiteral("No se pudo generar el archivo PDF ") + QString::fromStdString(older.string()) +
                     QStringLiteral(": El archivo excede el tamaño permitido"));
  // The old bytes remain and the folder still holds one file, so the failed attempt leaves nothing
  // beside the older file.
  EXPECT_EQ(Bytes(older), "%PDF-1.4 anterior");
  EXPECT_EQ(std::distance(fs::directory_iterator(Pdf()), fs::directory_iterator()), 1);
  EXPECT_TRUE(owner_->widget()->isEnabled());

  // A folder that cannot be made: the same text, before anything is printed.
  std::ofstream(folder_.path() / "archivo") << "x";
  creator->Set("cDirectory", Value::Text((folder_.path() / "archivo" / "PDF").string() + "/"));
  bool printed = false;
  {
    testing_support::BoxDriver driver(Saying(said));
    EXPECT_FALSE(creator->Print(testing_support::Block([&](std::span<const Value>) {
      printed = true;
      return Value();
    })));
  }
  // The block never runs, so the folder is checked before printing starts.
  EXPECT_FALSE(printed);
  EXPECT_TRUE(said.startsWith(QStringLiteral("No se pudo generar el archivo PDF "))) << said.toStdString();
}

// On the direct route the answer is what the device's output answered, never the file's time: a
// file that changes under the name while the device writes nothing is no PDF of this job.
TEST_F(VPdfCreatorTest, TheDirectRouteAnswersWhatTheDeviceWrote) {
  testing_support::FilePrintersInPlace printers(
      std::make_unique<testing_support::FilePrinters>(folder_.path(), QStringList{QStringLiteral("Laser")}));
  fs::create_directories(Pdf());
  const fs::path target = Pdf() / "Vale.PDF";
  auto creator = Creator("Vale");
  bool answer = true;
  {
    testing_support::BoxDriver driver([](QWidget* box) { box->close(); });
    // The block writes the target itself and never touches the device. A fresh file under the name
    // is therefore not taken as success, and the creator leaves that file alone.
    answer = creator->Print(testing_support::Block([&](std::span<const Value>) {
      std::ofstream(target, std::ios::binary) << "%PDF-1.4 de otro programa";
      return Value();
    }));
  }
  EXPECT_FALSE(answer);
  EXPECT_EQ(Bytes(target), "%PDF-1.4 de otro programa");

  // The device writes it: the answer is true, and the file is the device's.
  EXPECT_TRUE(creator->Print(Body()));
  EXPECT_EQ(testing_support::PdfInfo(target, QStringLiteral("Pages")), QStringLiteral("2"));
}

TEST_F(VPdfCreatorTest, TheDefaultRouteNeverAsksForAPdfQueue) {
  auto queue = std::make_unique<QueuePrinters>(folder_.path() / "staging", Pdf(), false);
  // The reference is taken before the unique_ptr is moved. After the move the catalogue is owned
  // by kit, and the reference stays valid until the catalogue is removed at the end of the test.
  const QueuePrinters& catalogue = *queue;
  kit::SetPrinterCatalogue(std::move(queue));
  const int before = catalogue.asked();
  auto creator = Creator("Vale");
  EXPECT_EQ(catalogue.asked(), before);
  EXPECT_FALSE(creator->Get("lInstalled").logical());
  EXPECT_TRUE(creator->queue().isEmpty());

  // nPDFType 1 switches to the queue route. Only then does building a creator look up the queues,
  // find "PDF-Prueba" and report itself as installed.
  AppData().AddData("nPDFType", Value::Integer(1));
  auto queued = Creator("Vale");
  EXPECT_GT(catalogue.asked(), before);
  EXPECT_TRUE(queued->Get("lInstalled").logical());
  EXPECT_EQ(queued->queue(), QStringLiteral("PDF-Prueba"));
  kit::SetPrinterCatalogue(nullptr);
}

class VPdfCreatorQueueTest : public VPdfCreatorTest {
 protected:
  // The catalogue is installed first. Then the global printer is reset and the print classes are
  // reinstalled, and nPDFType selects the queue route for every creator made afterwards.
  void UseQueue(bool silent) {
    kit::SetPrinterCatalogue(std::make_unique<QueuePrinters>(folder_.path() / "staging", Pdf(), silent));
    kit::ResetPrinter();
    InstallPrintClasses();
    AppData().AddData("nPDFType", Value::Integer(1));
  }
  void TearDown() override {
    // The base teardown resets the printer while the test catalogue is still installed, and only
    // then is the catalogue removed.
    VPdfCreatorTest::TearDown();
    kit::SetPrinterCatalogue(nullptr);
  }
};

TEST_F(VPdfCreatorQueueTest, TheWaitEndsWhenTheQueueHasWrittenTheFile) {
  UseQueue(false);
  fs::create_directories(Pdf());
  std::ofstream(Pdf() / "Vale.PDF", std::ios::binary) << "%PDF-1.4 anterior";
  auto creator = Creator("Vale");
  // Print returns true only after the copy, which arrives one second after the job ends, so Print
  // has waited with events running.
  EXPECT_TRUE(creator->Print(Body()));
  // The queue wrote "Vale.pdf"; the older "Vale.PDF" stays as it was.
  EXPECT_EQ(testing_support::PdfInfo(Pdf() / "Vale.pdf", QStringLiteral("Pages")), QStringLiteral("2"));
  EXPECT_EQ(Bytes(Pdf() / "Vale.PDF"), "%PDF-1.4 anterior");
  // The device is as it was before: the global printer's choice and preview are back.
  EXPECT_EQ(kit::Printer()->Get("cPrinterName").text(), "Laser");
  EXPECT_TRUE(owner_->widget()->isEnabled());
}

TEST_F(VPdfCreatorQueueTest, StoppingClosesTheWindowOnlyAndTheFileStillArrives) {
  UseQueue(false);
  auto creator = Creator("Parado");
  bool closed = false;
  // On the queue route the progress window is already the active modal widget after page 1, with
  // no half-second wait. An ASSERT failing here returns only from the lambda, so the job goes on.
  EXPECT_TRUE(creator->Print(Body([&] {
    QWidget* window = QApplication::activeModalWidget();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(IsProgress(window));
    testing_support::Button(window, kStop)->click();
    QApplication::processEvents();
    closed = !window->isVisible();
  })));
  EXPECT_TRUE(closed);
  // Stop only hides the window. The job and the wait continue, so Print still answers true and the
  // file arrives.
  EXPECT_EQ(testing_support::PdfInfo(Pdf() / "Parado.pdf", QStringLiteral("Pages")), QStringLiteral("2"));
}

TEST_F(VPdfCreatorQueueTest, AQueueThatNeverWritesEndsInTheTimeOutMessage) {
  UseQueue(true);
  // The silent queue never copies, so the wait runs to its limit. Two seconds keeps the test
  // short, and TearDown restores sixty.
  vPDFcreator::SetWaitLimit(std::chrono::seconds(2));
  auto creator = Creator("Vale");
  QString said;
  bool answer = true;
  {
    testing_support::BoxDriver driver(Saying(said), IsProgress);
    answer = creator->Print(Body());
  }
  EXPECT_FALSE(answer);
  // The message names the expected file, with the upper-case extension, and the queue to check.
  EXPECT_TRUE(said.contains(QStringLiteral("No se generó el archivo PDF ") + QString::fromStdString((Pdf() / "Vale.PDF").string()) +
                      QStringLiteral(". Revise la impresora PDF-Prueba.")))
      << said.toStdString();
  EXPECT_TRUE(owner_->widget()->isEnabled());
}

TEST_F(VPdfCreatorTest, ProgressWindowScreenshotAndNesting) {
  bool stopped = false;
  kit::ProgressWindow window(owner_, QStringLiteral("Gestión de Fondo Fijo"), QStringLiteral("XA_BMP_PDF32"),
                             QStringLiteral("Vale"), kit::ProgressWindow::StandardTexts(), [&] { stopped = true; });
  // A single progress window built directly, outside any creator.
  window.Show();
  EXPECT_TRUE(window.visible());
  // FONDO_BINARY_DIR must be defined when the test is built, and it points at the build folder.
  const fs::path shots = fs::path(FONDO_BINARY_DIR) / "screenshots";
  fs::create_directories(shots);
  EXPECT_TRUE(window.form().widget()->grab().save(QString::fromStdString((shots / "PrintProgressWindow.png").string()), "PNG"));
  {
    kit::ProgressWindow inner(owner_, QStringLiteral("Otro"), QStringLiteral("XA_BMP_PDF32"), QStringLiteral("Otro"),
                              kit::ProgressWindow::StandardTexts());
    inner.Show();
    // While one progress window is shown, a second one stays hidden when Show is called.
    EXPECT_FALSE(inner.visible());
  }
  // Clicking Stop calls the callback and hides the window. The window is still closed explicitly
  // afterwards.
  testing_support::Button(window.form().widget(), kStop)->click();
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(window.visible());
  window.Close();

  // A report run's window: the same one, with the page line.
  kit::ProgressWindow::Texts texts = kit::ProgressWindow::StandardTexts();
  texts.page = QString::fromUtf8("Página actual:");
  kit::ProgressWindow report(owner_, QStringLiteral("Gestión de Fondo Fijo"), QStringLiteral("XA_BMP_PRINTER"),
                             QStringLiteral("Consulta de movimientos"), texts);
  report.Show();
  // The page is set before the screenshot, so the image shows the page line filled in.
  report.SetPage(1234);
  EXPECT_TRUE(report.visible());
  EXPECT_TRUE(report.form().widget()->grab().save(QString::fromStdString((shots / "ReportProgressWindow.png").string()), "PNG"));
}

}  // namespace
