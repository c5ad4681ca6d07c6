// The report from a grid on the real printer, read back from the PDF: an array grid of 500 rows
// sorted by the user and narrowed by its filter bar, grouped, with group and grand totals; a
// dataset grid over a DBF table in blocks of two columns, left on the record it stood on.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/kit/forms/x_form.h"
#include "platform/kit/print/print_classes.h"
#include "print_test_support.h"
#include "reports/tarrayreport.h"
#include "reports/tprinter.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "screen/grids/tarraybrowse.h"
#include "screen/grids/tdbbrowse.h"
#include "support/modal_boxes.h"
#include "support/native_block.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace {

using testing_support::Block;
using xbase::Value;

// "1234567" cents as "12,345.67".
QString CentsText(int64_t cents) {
  QString units = QString::number(cents / 100);
  for (qsizetype at = units.size() - 3; at > 0; at -= 3) units.insert(at, QLatin1Char(','));
  // Integer division drops the cents before a comma goes in every three digits from the right.
  // 1234567 gives units "12345", and a comma at position 2 makes "12,345". The remainder 67 is
  // padded to two digits, so 5 cents alone would read "0.05".
  return units + QLatin1Char('.') + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// A fixed amount per row in cents, always below 250000: row 3 gives 3 × 7919 = 23757 cents,
// printed as 237.57.
int64_t RowCents(int row) { return (int64_t(row) * 7919) % 250000; }
// The two rows marked "BAJA", which the filter on Estado drops, leaving 498 of 500.
bool Hidden(int row) { return row == 7 || row == 250; }

// Each test runs under a Mexican Spanish default locale, with the print classes installed and one
// file printer, "Laser", writing into a temporary folder. TearDown closes the form, resets the
// printer and puts back the C locale, so later tests format numbers as before.
class TArrayReportPdfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
    InstallPrintClasses();
    printer_ = std::static_pointer_cast<TPrinter>(kit::Printer());
    printer_->Set("nPaperSizeType", Value::Integer(1));
    form_ = std::make_shared<kit::XForm>();
    form_->New();
    form_->SetClientSize(500, 300);
  }
  void TearDown() override {
    form_->Close(true);
    kit::ResetPrinter();
    QLocale::setDefault(QLocale::c());
  }
  // Output goes through the printer's lToPDF and cPDFFile settings. The text comes back from
  // pdftotext with -layout, which keeps each printed line on one text line so totals can be read
  // at a line's end.
  QString RunToPdf(TArrayReport& report, const std::filesystem::path& file) {
    printer_->Set("lToPDF", Value::Logical(true));
    printer_->Set("cPDFFile", Value::Text(file.string()));
    report.lPreview = true;
    // Any window handed to the first callback fails the test and is closed; the second callback
    // recognises boxes that carry a "Parar impresión" button.
    testing_support::BoxDriver driver(
        [](QWidget* box) {
          ADD_FAILURE() << "a window showed: " << box->windowTitle().toStdString();
          box->close();
        },
        [](QWidget* box) { return testing_support::Button(box, QString::fromUtf8("Parar impresión")) != nullptr; });
    EXPECT_TRUE(report.Run());
    return testing_support::RunTool(QStringLiteral("pdftotext"),
                                    {QStringLiteral("-layout"), QString::fromStdString(file.string()), QStringLiteral("-")});
  }

  // 500 rows built backwards and sorted by "Fila" as a user would, rows 7 and 250 ("BAJA") left
  // out by the filter bar.
  std::shared_ptr<TArrayBrowse> FilteredGrid() {
    auto grid = kit::CreateControl<TArrayBrowse>(*form_);
    grid->SetBounds(0, 0, 500, 300);
    XArrayBrowse::Rows rows;
    // Built from row 500 downwards, so the printed order can only come out ascending through the
    // sort on "Fila". Every name is "FILA " plus four digits (1001 to 1500), so sorting the text
    // matches sorting the numbers. Rows 1–100 form GRUPO 1, 101–200 form GRUPO 2, and so on.
    for (int row = 500; row >= 1; --row) {
      rows.push_back({Value::Text("GRUPO " + std::to_string((row - 1) / 100 + 1)), Value::Text("FILA " + std::to_string(1000 + row)),
                      Value::Number(double(RowCents(row)) / 100, 2), Value::Text(Hidden(row) ? "BAJA" : "ACTIVO")});
    }
    grid->SetArray(std::move(rows), {QStringLiteral("Grupo"), QStringLiteral("Fila"), QStringLiteral("Importe"),
                                     QStringLiteral("Estado")});
    grid->aCols()[2]->cPicture = QStringLiteral("9,999,999.99");
    grid->aCols()[2]->nAlignment = 2;
    grid->SortBy(dynamic_cast<XArrayBrwColumn&>(*grid->aCols()[1]));
    grid->SetFilterBar(true);
    // The filter text is lower case while the cells read "ACTIVO"; the first test asserts that 498
    // rows stay.
    grid->aCols()[3]->cFilter = QStringLiteral("activo");
    grid->SetFilter(3);
    return grid;
  }

  testing_support::QtApplication application_;
  testing_support::TempFolder folder_;
  // Declared after folder_, so folder_.path() already exists when this is built; its destructor
  // takes the file printers out again after each test.
  testing_support::FilePrintersInPlace printers_{std::make_unique<testing_support::FilePrinters>(
      folder_.path(), QStringList{QStringLiteral("Laser")}, QStringLiteral("Laser"))};
  std::shared_ptr<TPrinter> printer_;
  std::shared_ptr<kit::XForm> form_;
};

TEST_F(TArrayReportPdfTest, ArrayGridPrintsTheRowsItShowsInItsOrderWithGroupAndGrandTotals) {
  auto grid = FilteredGrid();
  ASSERT_EQ(grid->KeyCount(), 498u);

  auto report = std::make_shared<TArrayReport>();
  report->New(Value::FromObject(form_));
  report->aTitle = Value::NewArray();
  report->aTitle.array().push_back(Value::Text("Consulta de filas"));
  report->oDBBrowse = Value::FromObject(grid);
  report->cGrandTotal = "Gran Total";
  report->aArrayTotals = Value::NewArray();
  // Totals use 1-based grid column numbers, so 3 totals Importe.
  report->aArrayTotals.array().push_back(Value::Integer(3));
  report->Create();
  Value groups = Value::NewArray();
  Value entry = Value::NewArray();
  entry.array().push_back(Value::Integer(1));
  // Each group entry pairs a grid column number with a block. Column 1 groups on Grupo, and the
  // block turns the object's cValue into the footer text, such as "Subtotal GRUPO 3".
  entry.array().push_back(Block([](std::span<const Value> args) {
    return Value::Text("Subtotal " + args[0].object().Get("cValue").text());
  }));
  groups.array().push_back(entry);
  report->ArrayAddGroup(groups);
  const QString text = RunToPdf(*report, folder_.path() / "filas.pdf");

  for (const char* head : {"Grupo", "Fila", "Importe", "Estado"}) EXPECT_TRUE(text.contains(QLatin1String(head))) << head;
  EXPECT_FALSE(text.contains(QStringLiteral("BAJA")));
  static const QRegularExpression kRow(QStringLiteral("FILA (\\d{4})"));
  std::vector<int> printed;
  // Collects row numbers in printed order: "FILA 1250" gives 250.
  for (auto match = kRow.globalMatch(text); match.hasNext();) printed.push_back(match.next().captured(1).toInt() - 1000);
  std::vector<int> expected;
  int64_t total = 0;
  std::map<int, int64_t> group_totals;
  for (int row = 1; row <= 500; ++row) {
    // The expected order is plain ascending with the hidden rows left out. Sums are kept in
    // integer cents so they compare exactly with the printed text.
    if (Hidden(row)) continue;
    expected.push_back(row);
    total += RowCents(row);
    group_totals[(row - 1) / 100 + 1] += RowCents(row);
  }
  EXPECT_EQ(printed, expected);
  const QStringList lines = text.split(QLatin1Char('\n'));
  // The last line that starts with `start`: a group's footer comes after its header.
  auto line_with = [&lines](const QString& start) {
    QString found;
    for (const QString& line : lines) {
      // simplified() also drops the trailing spaces that -layout leaves, so endsWith meets the
      // amount itself.
      if (line.trimmed().startsWith(start)) found = line.simplified();
    }
    return found;
  };
  for (const auto& [group, cents] : group_totals) {
    const QString footer = line_with(QStringLiteral("Subtotal GRUPO %1").arg(group));
    // Group 1, for instance, must end with the sum of rows 1–100 less row 7, and group 3 with its
    // rows less row 250, both in the "12,345.67" form.
    EXPECT_TRUE(footer.endsWith(CentsText(cents))) << footer.toStdString() << " / " << CentsText(cents).toStdString();
  }
  EXPECT_TRUE(line_with(QStringLiteral("Gran Total")).endsWith(CentsText(total))) << total;
}

TEST_F(TArrayReportPdfTest, DataSetGridPrintsEveryRecordInEveryBlockAndStaysOnItsRecord) {
  const std::string path = folder_.File("cajas.dbf");
  const std::vector<dbf::FieldSpec> fields = {{"CAJA", dbf::FieldType::kCharacter, 4, 0},
                                              {"NOMBRE", dbf::FieldType::kCharacter, 10, 0},
                                              {"IMPORTE", dbf::FieldType::kNumeric, 10, 2}};
  {
    // The inner scope closes the table, opened exclusively, before the dataset opens the same
    // file.
    ASSERT_TRUE(dbf::Table::Create(os::Env::Default(), path, fields).ok());
    std::unique_ptr<dbf::Table> table;
    ASSERT_TRUE(dbf::Table::Open(os::Env::Default(), path, {dbf::OpenMode::kExclusive, false}, table).ok());
    for (int record = 1; record <= 40; ++record) {
      std::string bytes = dbf::BlankRecord(table->header());
      // CAJA cycles "0002", "0003", "0001" from record 1; NOMBRE runs "NOM101" to "NOM140" and
      // IMPORTE 1001.50 to 1040.50.
      dbf::PutFieldBytes(table->fields()[0], bytes, "000" + std::to_string(record % 3 + 1));
      dbf::PutFieldBytes(table->fields()[1], bytes, "NOM" + std::to_string(100 + record));
      ASSERT_TRUE(dbf::WriteNumber(table->fields()[2], bytes, 1000 + record + 0.5).ok());
      uint32_t number = 0;
      ASSERT_TRUE(table->AppendRecord(bytes, number).ok());
    }
  }
  auto source = std::make_shared<TCdxDataSource>(folder_.path().string());
  auto dataset = std::make_shared<TDBFDataSet>(source, "Cajas");
  ASSERT_TRUE(dataset->Open().ok());
  auto grid = kit::CreateControl<TDBBrowse>(*form_);
  grid->SetBounds(0, 0, 500, 300);
  grid->SetDataSet(dataset);
  form_->Show();
  QApplication::processEvents();
  ASSERT_EQ(grid->aCols().size(), 3u);

  // From the top every record is printed in both blocks; from record 31 the ten left, in both.
  for (const int start : {1, 31}) {
    SCOPED_TRACE(start);
    dataset->data_set()->GoTo(uint32_t(start));
    // GoTo moves the dataset; the grid is refreshed before its nKeyNo is saved, and the same key
    // must hold after the run.
    grid->Refresh(false);
    const uint64_t key_before = grid->nKeyNo;
    auto report = std::make_shared<TArrayReport>();
    report->New(Value::FromObject(form_));
    report->oDBBrowse = Value::FromObject(grid);
    report->nColsxPage = 2;
    report->Create();
    // Three grid columns in blocks of two give the blocks 1–2 and 3–3, one page each.
    ASSERT_EQ(report->aPages.array().size(), 2u);
    const QString text = RunToPdf(*report, folder_.path() / ("cajas" + std::to_string(start) + ".pdf"));
    // pdftotext ends each page with a form feed.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2);
    for (int record = 1; record <= 40; ++record) {
      const bool printed = record >= start;
      // Page 1 holds the names and page 2 the amounts. Records before `start` must be absent from
      // both, so from record 31 only NOM131 to NOM140 and 1031.50 to 1040.50 appear.
      EXPECT_EQ(pages[0].contains(QStringLiteral("NOM%1").arg(100 + record)), printed) << record;
      EXPECT_EQ(pages[1].contains(QStringLiteral("%1.50").arg(1000 + record)), printed) << record;
    }
    EXPECT_FALSE(pages[1].contains(QStringLiteral("NOM1")));
    // After the run the dataset is back on the starting record, the grid is back on its key, and
    // lUpdLinked is still set.
    EXPECT_EQ(dataset->data_set()->RecNo(), uint32_t(start));
    EXPECT_EQ(grid->nKeyNo, key_before);
    EXPECT_TRUE(dataset->lUpdLinked());
  }
}

TEST_F(TArrayReportPdfTest, ScreenshotOfTheLandscapePreviewOfAWideGrid) {
  auto grid = FilteredGrid();
  for (const auto& column : grid->aCols()) column->nWidth = 250;  // too wide for portrait
  auto report = std::make_shared<TArrayReport>();
  report->New(Value::FromObject(form_));
  report->aTitle = Value::NewArray();
  report->aTitle.array().push_back(Value::Text("Consulta de filas"));
  report->oDBBrowse = Value::FromObject(grid);
  // The screenshot is of the preview produced with lAutoLand set over columns wider than portrait
  // allows.
  report->lAutoLand = true;
  report->lPreview = true;
  report->aArrayTotals = Value::NewArray();
  report->aArrayTotals.array().push_back(Value::Integer(3));
  report->Create();
  // FONDO_BINARY_DIR comes from the build; the PNG goes into its screenshots folder, which is
  // created if missing.
  const std::filesystem::path folder = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  const QString file = QString::fromStdString((folder / "array_report_preview.png").string());
  bool saved = false;
  testing_support::BoxDriver driver(
      [&](QWidget* box) {
        // The shown preview is resized to 1300 × 1000 and events are processed so it repaints. Its
        // grab is saved before it is closed.
        box->resize(1300, 1000);
        QApplication::processEvents();
        saved = box->grab().save(file);
        box->close();
      },
      [](QWidget* box) { return testing_support::Button(box, QString::fromUtf8("Parar impresión")) != nullptr; });
  EXPECT_TRUE(report->Run());
  EXPECT_TRUE(saved);
}

}  // namespace
