// The fund window's "Imprimir Vista" and "Vista a Excel" over four movements, read back as users'
// programs read them (pdftotext's word boxes, openpyxl) and compared with what the grid shows.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include "fund_tables.h"
#include "funds/tfondosfijos.h"
#include "helpers/vappdata.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/sheet/workbook.h"
#include "platform/xbase/dates.h"
#include "reports/print_test_support.h"
#include "screen/controls/tglassbtn.h"
#include "screen/grids/tdbbrowse.h"
#include "support/fake_opener.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"
#include "support/workbook_probe.h"

namespace {

using funds_testing::FundTables;
using testing_support::PdfWord;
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

  // What the grid shows: per row, the trimmed text of each column from `first` (0-based; the
  // picture columns "St" and "V", the first two, show images and no text).
  std::vector<std::vector<QString>> Shown(size_t first) const {
    QAbstractItemModel* model = window_->oDBBrowse1->view()->model();
    std::vector<std::vector<QString>> rows;
    for (int row = 0; row < model->rowCount(); ++row) {
      rows.emplace_back();
      for (int column = int(first); column < model->columnCount(); ++column) {
        rows.back().push_back(model->index(row, column).data().toString().trimmed());
      }
    }
    return rows;
  }
  std::vector<QString> Headers(size_t first) const {
    std::vector<QString> headers;
    for (size_t column = first; column < window_->oDBBrowse1->aCols().size(); ++column) {
      headers.push_back(window_->oDBBrowse1->aCols()[column]->cHeader);
    }
    return headers;
  }

  testing_support::QtApplication application_;
  testing_support::TempFolder folder_;
  testing_support::FilePrintersInPlace printers_{std::make_unique<testing_support::FilePrinters>(
      folder_.path(), QStringList{QStringLiteral("Laser")}, QStringLiteral("Laser"))};
  FundTables tables_;
  std::shared_ptr<TFondosFijos> window_;
};

// The words of one printed line (same top, within a point), left to right.
std::vector<PdfWord> LineAt(const std::vector<PdfWord>& words, double top) {
  std::vector<PdfWord> line;
  for (const PdfWord& word : words) {
    if (std::abs(word.y_min - top) < 1.0) line.push_back(word);
  }
  std::sort(line.begin(), line.end(), [](const PdfWord& a, const PdfWord& b) { return a.x_min < b.x_min; });
  return line;
}

// "Imprimir Vista" to the PDF "fondo": one page, and each row's line holds the grid's texts in the
// grid's order: under "Ingreso $" and "Egreso $" the amounts each row shows (0.00 in the other).
// Every column's words (title and values) keep within a band of their own, left to right: no
// value runs into the next column, as one cut by its box would.
TEST_F(FundWindowOutputTest, ImprimirVistaPrintsWhatTheGridShowsOnOnePage) {
  const std::vector<std::vector<QString>> shown = Shown(0);
  ASSERT_EQ(shown.size(), 4u);
  bool clicked = false;
  testing_support::BoxDriver driver(
      [&](QWidget* box) {
        if (box->windowTitle() != QString::fromUtf8("Impresión de Vista") || clicked) return;
        clicked = true;
        for (auto* check : box->findChildren<QCheckBox*>()) {
          if (check->text() == QStringLiteral("Generar PDF")) check->click();
        }
        for (auto* edit : box->findChildren<QLineEdit*>()) {
          if (edit->isEnabled() && edit->text().isEmpty()) edit->setText(QStringLiteral("fondo"));
        }
        QTimer::singleShot(0, box, [box] { testing_support::Click(box, QStringLiteral("Imprimir")); });
      },
      [](QWidget* box) { return testing_support::Button(box, QString::fromUtf8("Parar impresión")) != nullptr; });
  window_->oMnntoQPrintItem->Click();
  const std::filesystem::path pdf = folder_.path() / "pdf" / "fondo.PDF";
  ASSERT_TRUE(std::filesystem::exists(pdf));
  std::filesystem::create_directories(FONDO_BINARY_DIR "/screenshots");
  std::filesystem::copy_file(pdf, FONDO_BINARY_DIR "/screenshots/fund_window_view.pdf",
                             std::filesystem::copy_options::overwrite_existing);
  const auto pages = testing_support::PdfWords(pdf);
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<PdfWord>& words = pages.front();

  // The titles' line: found by a title, each title's words given to its column.
  const std::vector<QString> headers = Headers(0);
  const auto fecha = std::find_if(words.begin(), words.end(), [](const PdfWord& w) { return w.text == QStringLiteral("Fecha"); });
  ASSERT_NE(fecha, words.end());
  std::vector<std::pair<double, double>> bands(headers.size(), {1e9, -1e9});
  auto take = [&bands](size_t column, const PdfWord& word) {
    bands[column].first = std::min(bands[column].first, word.x_min);
    bands[column].second = std::max(bands[column].second, word.x_max);
  };
  // Walks a printed line against the texts expected in it, column by column.
  auto match = [&](const std::vector<PdfWord>& line, const std::vector<QString>& texts, const std::string& what) {
    size_t at = 0;
    for (size_t column = 0; column < texts.size(); ++column) {
      for (const QString& part : texts[column].split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        ASSERT_LT(at, line.size()) << what << ": falta '" << part.toStdString() << "'";
        EXPECT_EQ(line[at].text.toStdString(), part.toStdString()) << what << ", columna " << headers[column].toStdString();
        take(column, line[at++]);
      }
    }
    EXPECT_EQ(at, line.size()) << what << ": sobran palabras";
  };
  match(LineAt(words, fecha->y_min), headers, "títulos");
  // The rows, in the order they come down the page.
  std::vector<double> tops;
  for (const PdfWord& word : words) {
    if (word.y_min > fecha->y_max && word.text == shown[0][2] &&
        std::none_of(tops.begin(), tops.end(), [&](double top) { return std::abs(top - word.y_min) < 1.0; })) {
      tops.push_back(word.y_min);
    }
  }
  std::sort(tops.begin(), tops.end());
  ASSERT_EQ(tops.size(), shown.size());
  for (size_t row = 0; row < shown.size(); ++row) match(LineAt(words, tops[row]), shown[row], "renglón " + std::to_string(row + 1));
  // The picture columns print their titles only.
  for (size_t column = 1; column < bands.size(); ++column) {
    EXPECT_LT(bands[column - 1].second, bands[column].first) << headers[column - 1].toStdString() << " | " << headers[column].toStdString();
  }
}

// "Vista a Excel": every column the grid shows as text, the amounts as numbers to the cent, texts
// without their field's padding, and the company's name as it stands.
TEST_F(FundWindowOutputTest, VistaAExcelHoldsWhatTheGridShows) {
  testing_support::FakeOpener opener;
  // The picture columns "St" and "V" have no value to export.
  const std::vector<std::vector<QString>> shown = Shown(2);
  testing_support::BoxDriver driver([](QWidget* box) {
    if (box->windowTitle() != QStringLiteral("Exportar datos a Excel")) return;
    QTimer::singleShot(0, box, [box] { testing_support::Click(box, QStringLiteral("Exportar")); });
  });
  window_->oMnntoQExcelItem->Click();
  ASSERT_EQ(opener.opened().size(), 1);
  const QJsonObject cells = testing_support::ProbeWorkbook(opener.opened().front())["cells"].toObject();
  auto cell = [&cells](int column, int row) {
    return cells[QString::fromStdString(kit::sheet::ColumnLetters(column) + std::to_string(row))].toObject()["v"];
  };
  EXPECT_EQ(cell(1, 1).toString(), QString::fromUtf8("Papelería Central"));
  const std::vector<QString> headers = Headers(2);
  for (size_t column = 0; column < headers.size(); ++column) {
    SCOPED_TRACE(headers[column].toStdString());
    EXPECT_EQ(cell(int(column) + 1, 4).toString(), headers[column]);
    for (size_t row = 0; row < shown.size(); ++row) {
      const QJsonValue value = cell(int(column) + 1, int(row) + 5);
      if (value.isDouble()) {
        EXPECT_EQ(QString::number(value.toDouble(), 'f', 2), QString(shown[row][column]).remove(QLatin1Char(',')));
      } else {
        EXPECT_EQ(value.toString().toStdString(), shown[row][column].toStdString()) << "renglón " << row + 1;
      }
    }
  }
  // Nothing beyond the grid's columns.
  EXPECT_FALSE(cell(int(headers.size()) + 1, 4).isString());
  EXPECT_FALSE(cell(int(headers.size()) + 1, 5).isString() || cell(int(headers.size()) + 1, 5).isDouble());
}

}  // namespace
