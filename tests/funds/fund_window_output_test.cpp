// The fund window's "Imprimir Vista" and "Vista a Excel" over four movements, read back as users'
// programs read them (pdftotext's word boxes, openpyxl) and compared with what the grid shows.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QJsonObject>
#include <QLocale>

#include <gtest/gtest.h>

#include "fund_tables.h"
#include "fund_window_output.h"
#include "funds/tfondosfijos.h"
#include "helpers/vappdata.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/print/x_printer.h"
#include "platform/xbase/dates.h"
#include "reports/print_test_support.h"
#include "reports/tprinter.h"
#include "support/fake_opener.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"
#include "support/workbook_probe.h"

namespace {

using funds_testing::FundTables;
using xbase::Value;

// Four movements of one day: two incomes and two expenses, with a receipt type, a beneficiary
// and a comment that their fields pad with blanks.
class FundWindowOutputTest : public ::testing::Test {
 protected:
  FundWindowOutputTest() {
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
    tables_.SetWorkingDate(xbase::MakeDate(2026, 12, 15));
    tables_.AddConcept("02", "REPOSICION", 'I');
    tables_.AddConcept("10", "PAPELERIA", 'E');
    tables_.AddHeader(xbase::MakeDate(2026, 12, 15), 100000, 65000, 27050);
    const struct {
      char kind;
      int64_t amount, balance;
      const char *concept_key, *receipt, *beneficiary, *comment;
    } rows[] = {
        {'I', 50000, 150000, "02", "DEPOSITO", "BANCO DEL NORTE", "Reposicion semanal"},
        {'E', 15050, 134950, "10", "FACTURA", "PAPELERA DEL CENTRO", "Hojas y sobres"},
        {'E', 12000, 122950, "10", "NOTA DE VENTA", "ABARROTES LA ESPERANZA", "Cafe y azucar"},
        {'I', 15000, 137950, "02", "TRANSFERENCIA", "TESORERIA", "Ajuste"},
    };
    int number = 0;
    for (const auto& row : rows) {
      tables_.AddMovement({.date = xbase::MakeDate(2026, 12, 15), .kind = row.kind, .amount = row.amount,
                           .concept_key = row.concept_key, .number = ++number, .balance = row.balance,
                           .receipt = row.receipt, .beneficiary = row.beneficiary, .comment = row.comment});
    }
    FundTables::SetSetting("DIR_PDF", Value::Text((folder_.path() / "pdf").string() + "/"));
    FundTables::SetSetting("DIR_Temp", Value::Text(folder_.path().string() + "/"));
    FundTables::SetSetting("EMPRESA_Nombre", Value::Text("Papeler\xED" "a Central          "));
    InstallPrintClasses();
    kit::Printer()->Set("nPaperSizeType", Value::Integer(1));
    window_ = TFondosFijos::OpenWindow();
    window_->Show();
    window_->widget()->resize(1100, 560);
    QApplication::processEvents();
  }
  ~FundWindowOutputTest() override {
    if (window_) window_->Close(true);
    window_.reset();
    kit::ResetPrinter();
    QLocale::setDefault(QLocale::c());
  }

  testing_support::QtApplication application_;
  testing_support::TempFolder folder_;
  testing_support::FilePrintersInPlace printers_{std::make_unique<testing_support::FilePrinters>(
      folder_.path(), QStringList{QStringLiteral("Laser")}, QStringLiteral("Laser"))};
  FundTables tables_;
  std::shared_ptr<TFondosFijos> window_;
};

// "Imprimir Vista" to the PDF "fondo": one page, and each row's line holds the grid's texts in the
// grid's order: under "Ingreso $" and "Egreso $" the amounts each row shows (0.00 in the other).
// Every column's words (title and values) keep within a band of their own, left to right: no
// value runs into the next column, as one cut by its box would.
TEST_F(FundWindowOutputTest, ImprimirVistaPrintsWhatTheGridShowsOnOnePage) {
  // The picture columns "St" and "V" print the state their pictures show.
  const auto shown = funds_testing::GridTexts(*window_, 0);
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0][0], QStringLiteral("Activo"));
  EXPECT_EQ(shown[0][1], QStringLiteral("No"));
  funds_testing::PrintViewToPdf(*window_, QStringLiteral("fondo"));
  const std::filesystem::path pdf = folder_.path() / "pdf" / "fondo.PDF";
  ASSERT_TRUE(std::filesystem::exists(pdf));
  std::filesystem::create_directories(FONDO_BINARY_DIR "/screenshots");
  std::filesystem::copy_file(pdf, FONDO_BINARY_DIR "/screenshots/fund_window_view.pdf",
                             std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(testing_support::PdfWords(pdf).size(), 1u);
  EXPECT_EQ(funds_testing::PrintedViewFaults(pdf, funds_testing::GridHeaders(*window_, 0), shown),
            std::vector<std::string>());
}

// A 50-character beneficiary: still one page, the amounts on it, and no word past the page's
// edges (the long text is cut with "…" where its column ends).
TEST_F(FundWindowOutputTest, ALongBeneficiaryKeepsEveryColumnOfTheRowOnOnePage) {
  window_->Close(true);
  tables_.AddMovement({.date = xbase::MakeDate(2026, 12, 15), .kind = 'E', .amount = 1000, .concept_key = "10",
                       .number = 5, .balance = 136950, .receipt = "FACTURA",
                       .beneficiary = "DISTRIBUIDORA DE ARTICULOS DE OFICINA DEL NORTE SA", .comment = "Toner"});
  window_ = TFondosFijos::OpenWindow();
  window_->Show();
  window_->widget()->resize(1100, 560);
  QApplication::processEvents();
  ASSERT_EQ(funds_testing::GridTexts(*window_, 0).size(), 5u);
  funds_testing::PrintViewToPdf(*window_, QStringLiteral("largo"));
  const std::filesystem::path pdf = folder_.path() / "pdf" / "largo.PDF";
  ASSERT_TRUE(std::filesystem::exists(pdf));
  std::filesystem::copy_file(pdf, FONDO_BINARY_DIR "/screenshots/fund_window_long_text.pdf",
                             std::filesystem::copy_options::overwrite_existing);
  const auto pages = testing_support::PdfWords(pdf);
  ASSERT_EQ(pages.size(), 1u);
  const QStringList size = testing_support::PdfInfo(pdf, QStringLiteral("Page size")).split(QLatin1Char(' '));
  ASSERT_GE(size.size(), 3);
  const double width = size[0].toDouble(), height = size[2].toDouble();
  QStringList words;
  for (const auto& word : pages[0]) {
    words << word.text;
    EXPECT_TRUE(word.x_min >= 0 && word.x_max <= width && word.y_min >= 0 && word.y_max <= height)
        << word.text.toStdString() << " at " << word.x_min << "-" << word.x_max;
  }
  for (const char* expected : {"Egreso", "Saldo", "10.00", "1,369.50", "DISTRIBUIDORA"}) {
    EXPECT_TRUE(words.contains(QString::fromUtf8(expected))) << expected;
  }
}

// "Vista a Excel": every column the grid shows as text, the amounts as numbers to the cent, texts
// without their field's padding, and the company's name as it stands. "Fecha", which the grid
// shows in words, holds date cells in dd/mm/yyyy. The picture columns "St" and "V" hold the
// state their pictures show: active, not verified.
TEST_F(FundWindowOutputTest, VistaAExcelHoldsWhatTheGridShows) {
  testing_support::FakeOpener opener;
  funds_testing::ExportViewToWorkbook(*window_);
  ASSERT_EQ(opener.opened().size(), 1);
  EXPECT_EQ(funds_testing::WorkbookViewFaults(opener.opened().front(), funds_testing::GridHeaders(*window_, 0),
                                              funds_testing::GridTexts(*window_, 0)),
            std::vector<std::string>());
  const QJsonObject cells = testing_support::ProbeWorkbook(opener.opened().front())["cells"].toObject();
  EXPECT_EQ(cells[QStringLiteral("A1")].toObject()["v"].toString(), QString::fromUtf8("Papelería Central"));
  EXPECT_EQ(cells[QStringLiteral("C4")].toObject()["v"].toString(), QStringLiteral("Fecha"));
  for (int row = 5; row <= 8; ++row) {
    const QJsonObject date = cells[QStringLiteral("C%1").arg(row)].toObject();
    EXPECT_EQ(date["t"].toString(), QStringLiteral("d")) << row;
    EXPECT_EQ(date["v"].toString(), QStringLiteral("2026-12-15T00:00:00")) << row;
    EXPECT_EQ(date["fmt"].toString(), QStringLiteral("dd/mm/yyyy")) << row;
  }
}

// With the amounts totalled under the grid, the workbook has the totals row the printout has:
// under the four rows, the incomes' total as a number.
TEST_F(FundWindowOutputTest, VistaAExcelCarriesTheGridsTotals) {
  const auto& columns = window_->oDBBrowse1->aCols();
  auto income = std::find_if(columns.begin(), columns.end(),
                             [](const auto& column) { return column->cHeader == QStringLiteral("Ingreso $"); });
  ASSERT_NE(income, columns.end());
  ASSERT_TRUE(window_->ColAccounting(static_cast<TDBBrwColumn*>(income->get())));
  testing_support::FakeOpener opener;
  funds_testing::ExportViewToWorkbook(*window_);
  ASSERT_EQ(opener.opened().size(), 1);
  const QJsonObject cells = testing_support::ProbeWorkbook(opener.opened().front())["cells"].toObject();
  const QString column = QString::fromStdString(kit::sheet::ColumnLetters(int(income - columns.begin()) + 1));
  EXPECT_EQ(cells[column + QStringLiteral("9")].toObject()["v"].toDouble(), 650.0);
  EXPECT_EQ(cells[column + QStringLiteral("9")].toObject()["fmt"].toString(), QStringLiteral("#,##0.00"));
}

}  // namespace
