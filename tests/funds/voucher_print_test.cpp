// The fund window's voucher: DocReprint on the shipped voucher script, and the quick printer and
// format changes of its status panels.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "admin/vparameters.h"
#include "fund_tables.h"
#include "voucher_layout.h"
#include "funds/tfondosfijos.h"
#include "funds/voucher_print.h"
#include "helpers/vappdata.h"
#include "helpers/vfunctions.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/print/x_recorded_page.h"
#include "platform/xbase/dates.h"
#include "printing/formatodoctos.h"
#include "printing/script_ui.h"
#include "printing/vcompiler.h"
#include "reports/print_test_support.h"
#include "reports/tprinter.h"
#include "screen/data/tdbfdataset.h"
#include "screen/forms/tstatusbar.h"
#include "shell/vuser.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace {

using funds_testing::FundTables;
using xbase::Value;

// The fund window over one expense of 150.50 (movement 2, "PAPELERIA", "FACTURA"), with the
// shipped formats installed into a temporary home and two file printers.
class VoucherPrintTest : public ::testing::Test {
 protected:
  // Steps run in order: the working folder moves into the temporary home, the settings point at
  // folders there, script functions are registered, compiled scripts are forgotten, the printer is
  // reset, and the shipped formats are installed. Only then is the movement added and the window
  // opened on it.
  VoucherPrintTest() {
    // Kept so the destructor can return to it.
    previous_folder_ = std::filesystem::current_path();
    std::filesystem::current_path(home_.path());
    // Same day as the movement's date. The voucher's "Fecha: 15-Mar-2026" comes from it.
    tables_.SetWorkingDate(xbase::MakeDate(2026, 3, 15));
    tables_.AddConcept("10", "PAPELERIA", 'E');
    for (const auto& [name, value] : std::vector<std::pair<const char*, Value>>{
             {"DIR_Formatos", Value::Text(home_.File("Formatos") + "/")},
             {"DIR_Drivers", Value::Text(home_.File("Drivers") + "/")},
             {"DIR_PDF", Value::Text(home_.path().string())},
             {"EMPRESA_Nombre", Value::Text("Papeler\xED" "a Central")},
             {"EMPRESA_RFC", Value::Text("PCE010101AB1")},
             {"Sellos_Cancelado", Value::Text("Cancelado.gif")}}) {
      FundTables::SetSetting(name, value);
    }
    RegisterTextDateNumberFunctions();
    RegisterScriptFunctions();
    // Called here and in the destructor, so a test neither inherits compiled scripts nor leaves
    // them behind.
    ForgetCompiledScripts();
    InstallPrintClasses();
    kit::ResetPrinter();
    // Copies the shipped script, drivers and seal image into the home. The first test checks each
    // of them is there.
    funds::InstallShippedFormats(FONDO_SOURCE_DIR "/share");
    // Amounts are in hundredths: 15050 is the 150.50 printed as "$ 150.50", and the balance 84950
    // is 849.50.
    FundTables::Movement expense{.date = xbase::MakeDate(2026, 3, 15), .kind = 'E', .amount = 15050,
                                 .concept_key = "10", .number = 2, .balance = 84950};
    // Kept so each test can move the data set back to this movement.
    record_ = tables_.AddMovement(expense);
    window_ = TFondosFijos::OpenWindow();
    // The silent script UI is handed over before Show, so no script dialog waits on a user.
    window_->set_voucher_ui(silent_.get());
    window_->Show();
    // Lets the window finish opening before its data set is used.
    QApplication::processEvents();
    // The receipt type, beneficiary and comment are not in the Movement struct. They are written
    // straight through the engine inside one FastEdit/FastUpdate pair.
    kit::XDbfDataSet& engine = window_->oDataSet->engine();
    engine.GoTo(record_);
    EXPECT_TRUE(engine.FastEdit());
    engine.FieldPut("COMPROBANT", Value::Text("FACTURA"));
    engine.FieldPut("BNEFICIARI", Value::Text("PAPELERA DEL CENTRO"));
    engine.FieldPut("COMENTARIO", Value::Text("Hojas y sobres para la oficina"));
    engine.FastUpdate();
  }
  // The body runs before the members are destroyed. The window closes first, and the working
  // folder is restored while `home_` still exists, so the process is never left inside the removed
  // temporary folder.
  ~VoucherPrintTest() override {
    if (window_) window_->Close(true);
    window_.reset();
    ForgetCompiledScripts();
    kit::ResetPrinter();
    std::filesystem::current_path(previous_folder_);
  }

  // The file that the named file printer writes.
  std::filesystem::path Output(const char* printer) const {
    return printers_.printers().OutputOf(QString::fromLatin1(printer));
  }
  // pdftotext -layout keeps each line's words in columns. Runs of spaces are collapsed to one, so
  // a check like "Folio: 2" matches whatever the column gap.
  static std::string PdfText(const std::filesystem::path& pdf) {
    const QString text = testing_support::RunTool(
        QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QString::fromStdString(pdf.string()), QStringLiteral("-")});
    return std::regex_replace(text.toStdString(), std::regex(" +"), " ");
  }
  // A fresh user whose only set field is the level. The tests use 1, 4 and 5.
  void SetUser(int level) {
    auto user = std::make_shared<VUser>();
    user->Set("nLevel", Value::Integer(level));
    FundTables::SetSetting("TAppUser", Value::FromObject(user));
  }
  // Panel 0 carries the printer setting.
  std::string PrinterPanel() const { return window_->oStatusBar1->panels()[0].text.trimmed().toStdString(); }

  std::filesystem::path previous_folder_;
  testing_support::QtApplication application_;
  testing_support::TempFolder home_;
  // Built from `home_.path()`, so `home_` must be declared above it. "Archivo" is the default
  // printer that "Default" resolves to.
  testing_support::FilePrintersInPlace printers_{std::make_unique<testing_support::FilePrinters>(
      home_.path(), QStringList{QStringLiteral("Archivo"), QStringLiteral("PDF-Comprobantes")}, QStringLiteral("Archivo"))};
  FundTables tables_;
  // The window holds only a raw pointer to it. Declared before `window_`, it is destroyed after
  // the window.
  std::unique_ptr<ScriptUi> silent_ = NewSilentScriptUi();
  std::shared_ptr<TFondosFijos> window_;
  uint32_t record_ = 0;
};

// The voucher the shipped script draws, read back from the PDF, on half-letter paper.
TEST_F(VoucherPrintTest, ReprintPrintsTheShippedVoucherOnItsPrinterWithItsCopies) {
  ASSERT_TRUE(std::filesystem::exists(home_.File("Formatos") + "/ComprobanteFondoFijo.v"));
  ASSERT_TRUE(std::filesystem::exists(home_.File("Drivers") + "/CommandsVars.velko"));
  ASSERT_TRUE(std::filesystem::exists(home_.File("Cancelado.gif")));
  // Printer, preview, copies: the default printer, no preview, two copies. The two copies make the
  // two pages checked below.
  FundTables::SetSetting("LPT_FondoFijo", Value::Text("Default;No;2"));
  window_->DocReprint();
  ASSERT_TRUE(std::filesystem::exists(Output("Archivo")));
  EXPECT_EQ(testing_support::PdfInfo(Output("Archivo"), QStringLiteral("Pages")), QStringLiteral("2"));
  const QString size = testing_support::PdfInfo(Output("Archivo"), QStringLiteral("Page size"));
  // 396 points is 5.5 inches at 72 to the inch.
  EXPECT_TRUE(size.contains(QStringLiteral("x 396"))) << size.toStdString();  // 139.7 mm long
  const std::string text = PdfText(Output("Archivo"));
  for (const char* wanted : {"Papelería Central", "R.F.C.: PCE010101AB1", "COMPROBANTE DE FONDO FIJO", "Folio: 2",
                             "(10) PAPELERIA", "FACTURA", "PAPELERA DEL CENTRO", "$ 150.50",
                             "( ciento cincuenta pesos 50/100 m.n. )", "Fecha: 15-Mar-2026 09:30:00",
                             "Hojas y sobres para la oficina", "Autorizó", "Recibió"}) {
    EXPECT_NE(text.find(wanted), std::string::npos) << wanted << "\n" << text;
  }
  // An edited script is never overwritten by a later start.
  const std::string script = home_.File("Formatos") + "/ComprobanteFondoFijo.v";
  // "// editado\r\n" is 2 + 1 + 7 + 2 = 12 bytes. A size of 12 after reinstalling proves the edit
  // survived.
  std::ofstream(script, std::ios::binary | std::ios::trunc) << "// editado\r\n";
  funds::InstallShippedFormats(FONDO_SOURCE_DIR "/share");
  EXPECT_EQ(std::filesystem::file_size(script), 12u);
}

// With the shipped body font settings (width 10, height 10) under each face a Debian station
// maps the Windows names to, the voucher's texts keep apart and inside the frame, drawn at the
// face's natural width: for ordinary values, for empty ones, and for the longest the fields hold
// (a beneficiary and a receipt type of 50 characters, the largest amount, whose words run past
// one line).
TEST_F(VoucherPrintTest, TheVoucherTextsKeepApartInEveryMappedFace) {
  struct Values {
    const char* name;
    const char* receipt;
    const char* beneficiary;
    double amount;
  };
  // Both long texts are 50 characters. 999'999'999.99 is the largest amount the test uses, and its
  // words run past one line.
  const Values cases[] = {
      {"ordinario", "FACTURA", "PAPELERA DEL CENTRO", 150.50},
      {"beneficiario largo", "FACTURA", "DISTRIBUIDORA DE MATERIALES PARA OFICINA MONTERREY", 150.50},
      {"sin comprobante ni beneficiario", "", "", 150.50},
      {"monto mayor", "FACTURA", "PAPELERA DEL CENTRO", 999'999'999.99},
      {"todo al maximo", "COMPROBANTE FISCAL DIGITAL POR INTERNET DE INGRESO",
       "DISTRIBUIDORA DE MATERIALES PARA OFICINA MONTERREY", 999'999'999.99},
  };
  // One copy, so the first page holds the whole voucher. Height and width 10 stay fixed while only
  // the face changes.
  FundTables::SetSetting("LPT_FondoFijo", Value::Text("Default;No;1"));
  FundTables::SetSetting("Fuentes_StdAlto", Value::Integer(10));
  FundTables::SetSetting("Fuentes_StdAncho", Value::Integer(10));
  for (const Values& values : cases) {
    kit::XDbfDataSet& engine = window_->oDataSet->engine();
    engine.GoTo(record_);
    ASSERT_TRUE(engine.FastEdit());
    engine.FieldPut("COMPROBANT", Value::Text(values.receipt));
    engine.FieldPut("BNEFICIARI", Value::Text(values.beneficiary));
    // Stored with two decimals, as the amount field holds cents.
    engine.FieldPut("MONTO", Value::Number(values.amount, 2));
    engine.FastUpdate();
    for (const char* face : {"Arial", "MS Sans Serif"}) {
      SCOPED_TRACE(std::string(values.name) + ", " + face);
      FundTables::SetSetting("Fuentes_StdNombre", Value::Text(face));
      // Removed first, so the exists check below proves this reprint wrote the file.
      std::filesystem::remove(Output("Archivo"));
      window_->DocReprint();
      ASSERT_TRUE(std::filesystem::exists(Output("Archivo")));
      std::filesystem::create_directories(FONDO_BINARY_DIR "/screenshots");
      // The first case keeps the plain face name. Later cases add their name with spaces turned to
      // underscores, e.g. "voucher_MS_Sans_Serif_monto_mayor.pdf".
      std::string shown = std::string(FONDO_BINARY_DIR "/screenshots/voucher_") + face;
      if (&values != &cases[0]) shown += std::string("_") + values.name;
      std::replace(shown.begin(), shown.end(), ' ', '_');
      std::filesystem::copy_file(Output("Archivo"), shown + ".pdf", std::filesystem::copy_options::overwrite_existing);
      // Compared with an empty vector, so a failure prints every fault line.
      EXPECT_EQ(funds_testing::VoucherLayoutFaults(Output("Archivo")), std::vector<std::string>());
      const auto pages = testing_support::PdfWords(Output("Archivo"));
      ASSERT_FALSE(pages.empty());
      const auto& words = pages.front();
      // Nothing is cut off: each of the beneficiary's words is read on its line and under "Recibió".
      const QStringList beneficiary = QString::fromLatin1(values.beneficiary).split(QLatin1Char(' '), Qt::SkipEmptyParts);
      for (const QString& part : beneficiary) {
        EXPECT_GE(std::count_if(words.begin(), words.end(), [&](const auto& word) { return word.text == part; }),
                  2 * beneficiary.count(part))
            << part.toStdString();
      }
      const auto folio = std::find_if(words.begin(), words.end(), [](const testing_support::PdfWord& word) {
        return word.text == QStringLiteral("Folio:");
      });
      ASSERT_NE(folio, words.end());
      // The face the mapping picks at 10 points, without kerning, as a stand-alone word would be
      // drawn.
      QFont natural(kit::FontFamilyFor(QString::fromLatin1(face)));
      natural.setPointSizeF(10);
      natural.setKerning(false);
      // Points at 72 to the inch.
      const QFontMetricsF metrics(natural, &kit::LayoutDevice());
      // The advance is in layout-device units. Multiplying by 72 / kLayoutDpi turns it into PDF
      // points, so the word's box width can be compared within 10%.
      const double wanted = metrics.horizontalAdvance(QStringLiteral("Folio:")) * 72.0 / kit::kLayoutDpi;
      EXPECT_NEAR(folio->x_max - folio->x_min, wanted, wanted * 0.1);
    }
  }
}

// Without a printer setting the voucher shows in the preview; a cancelled movement carries the
// seal.
TEST_F(VoucherPrintTest, WithoutASettingTheVoucherIsPreviewedAndACancelledOneIsSealed) {
  {
    // Set from inside the driver, which runs while DocReprint is still waiting on the preview.
    bool saved = false;
    testing_support::BoxDriver closer([&](QWidget* box) {
      // The preview as the user sees it: <build>/screenshots/voucher_preview.png.
      std::filesystem::create_directories(FONDO_BINARY_DIR "/screenshots");
      // A fixed size, so the saved picture has the same dimensions on every run.
      box->resize(1000, 760);
      QApplication::processEvents();
      saved = box->grab().save(FONDO_BINARY_DIR "/screenshots/voucher_preview.png");
      box->close();
    });
    window_->DocReprint();
    // Exactly one box, the preview. A printed voucher would open none.
    EXPECT_EQ(closer.shown(), 1);
    EXPECT_TRUE(saved);
  }
  // Previewing writes no file to the default printer.
  EXPECT_FALSE(std::filesystem::exists(Output("Archivo")));

  kit::XDbfDataSet& engine = window_->oDataSet->engine();
  engine.GoTo(record_);
  ASSERT_TRUE(engine.FastEdit());
  // The "C" status marks the movement as cancelled, and the voucher script draws the seal for it.
  engine.FieldPut("STATUS", Value::Text("C"));
  engine.FastUpdate();
  FundTables::SetSetting("LPT_FondoFijo", Value::Text("PDF-Comprobantes;No;1"));
  window_->DocReprint();
  ASSERT_TRUE(std::filesystem::exists(Output("PDF-Comprobantes")));
  const QString images = testing_support::RunTool(
      QStringLiteral("pdfimages"), {QStringLiteral("-list"), QString::fromStdString(Output("PDF-Comprobantes").string())});
  // pdfimages -list prints two heading lines and then one line per image. Three or more lines
  // means at least one image, the seal.
  EXPECT_GE(images.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 3) << images.toStdString();
}

// The printer panel: nothing at all for a general user; an owner chooses a printer, no preview
// and one copy; a supervisor who cancels sees the panel refreshed unchanged. The format panel
// stores the chosen script's name. Nothing is written to a file.
TEST_F(VoucherPrintTest, QuickChangesFollowTheUsersLevelAndLastForTheRun) {
  // Preview on, one copy. A level-1 user must not be able to change it.
  FundTables::SetSetting("LPT_FondoFijo", Value::Text("Archivo;S\xED;1"));
  SetUser(1);
  {
    // Closes any box that appears. A count of 0 proves neither change opened one at level 1.
    testing_support::BoxDriver driver([](QWidget* box) { box->close(); });
    window_->CambiaImpresora();
    window_->CambiaFormato();
    EXPECT_EQ(driver.shown(), 0);
  }
  EXPECT_EQ(AppData().Get("LPT_FondoFijo").text(), "Archivo;S\xED;1");

  SetUser(4);
  {
    // Picks "PDF-Comprobantes", clears every checked box so preview is off, then accepts.
    testing_support::BoxDriver driver([](QWidget* box) {
      auto* list = box->findChild<QListWidget*>();
      ASSERT_NE(list, nullptr);
      const auto found = list->findItems(QStringLiteral("PDF-Comprobantes"), Qt::MatchExactly);
      ASSERT_EQ(found.size(), 1);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found[0]).center());
      for (auto* check : box->findChildren<QCheckBox*>()) {
        // The click lands near the left edge at mid-height, where the check mark is drawn.
        if (check->isChecked()) QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
      }
      testing_support::Click(box, QStringLiteral("&Aceptar"));
    });
    window_->CambiaImpresora();
    EXPECT_EQ(driver.shown(), 1);
  }
  // The choice is stored in the same printer;preview;copies form the fixture reads.
  EXPECT_EQ(AppData().Get("LPT_FondoFijo").text(), "PDF-Comprobantes;No;1");
  EXPECT_NE(PrinterPanel().find("PDF-Comprobantes"), std::string::npos) << PrinterPanel();

  SetUser(5);
  const std::string before = PrinterPanel();
  // The panel is emptied first. Finding the old text afterwards proves that cancelling redrew it.
  window_->oStatusBar1->SetPanelText(0, QString());
  {
    testing_support::BoxDriver driver([](QWidget* box) { testing_support::Click(box, QStringLiteral("&Cancelar")); });
    window_->CambiaImpresora();
    EXPECT_EQ(driver.shown(), 1);
  }
  EXPECT_EQ(AppData().Get("LPT_FondoFijo").text(), "PDF-Comprobantes;No;1");
  EXPECT_EQ(PrinterPanel(), before);

  {
    // The first listed script is the only shipped one, as the checks below expect.
    testing_support::BoxDriver driver([](QWidget* box) {
      auto* list = box->findChild<QListWidget*>();
      ASSERT_NE(list, nullptr);
      ASSERT_GT(list->count(), 0);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
      testing_support::Click(box, QStringLiteral("&Aceptar"));
    });
    window_->CambiaFormato();
  }
  // Only the name is stored, without the formats folder.
  EXPECT_EQ(AppData().Get("FORMS_FondoFijo").text(), "ComprobanteFondoFijo.v");
  EXPECT_EQ(window_->oStatusBar1->panels()[1].text.trimmed(), QStringLiteral("ComprobanteFondoFijo.v"));
}

// The company saved in "Parámetros" is on the very next voucher, without a restart.
TEST_F(VoucherPrintTest, AVoucherPrintedRightAfterTheParametersSaveCarriesTheNewCompany) {
  auto supervisor = std::make_shared<VUser>();
  // New() comes before setting the level, so the level set is the one kept.
  supervisor->New();
  supervisor->Set("nLevel", Value::Integer(5));
  FundTables::SetSetting("TAppUser", Value::FromObject(supervisor));
  FundTables::SetSetting("cFileIni", Value::Text("FondoFijoV.Ini"));
  FundTables::SetSetting("LPT_FondoFijo", Value::Text("Default;No;1"));
  {
    // The count of 2 below is every message box raised by saving the parameters.
    testing_support::BoxDriver boxes([](QWidget* box) { testing_support::Click(box, QStringLiteral("&Aceptar")); });
    auto parameters = std::make_shared<TParametros>();
    parameters->New();
    parameters->Show();
    for (const auto& [name, typed] : {std::pair{"oEmpresa", "Papeleria del Norte"}, std::pair{"oRFC", "PNO020202BB2"}}) {
      auto* edit = parameters->widget()->findChild<QLineEdit*>(QLatin1String(name));
      ASSERT_NE(edit, nullptr) << name;
      edit->setFocus();
      // Selecting the whole text first makes the typed value replace the old one.
      edit->selectAll();
      QTest::keyClicks(edit, QLatin1String(typed));
    }
    parameters->widget()->findChild<QPushButton*>(QStringLiteral("oBtnGrabar"))->click();
    EXPECT_EQ(boxes.shown(), 2);
    parameters->Close(true);
  }
  // "Default;No;1" prints one copy to the default file printer, "Archivo".
  window_->DocReprint();
  ASSERT_TRUE(std::filesystem::exists(Output("Archivo")));
  const std::string text = PdfText(Output("Archivo"));
  for (const char* wanted : {"Papeleria del Norte", "R.F.C.: PNO020202BB2", "COMPROBANTE DE FONDO FIJO"}) {
    EXPECT_NE(text.find(wanted), std::string::npos) << wanted << "\n" << text;
  }
  // "Central" comes only from the fixture's company name, so its absence shows the old name is
  // gone.
  EXPECT_EQ(text.find("Central"), std::string::npos) << text;
}

}  // namespace
