// The column report on the real printer: movements of a DBF table, grouped by month and
// concept, into a PDF file read back with pdfinfo and pdftotext; 20,000 of them into a PDF and a
// workbook, each read back whole; a report too wide for portrait; and a picture of the preview
// for a person to look at: build-test/screenshots/report_preview.png (under xvfb-run with
// QT_QPA_PLATFORM=xcb).

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/app/x_export_info.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/print/x_preview_dc.h"
#include "print_test_support.h"
#include "reports/tprinter.h"
#include "reports/treport.h"
#include "reports/trptcolumn.h"
#include "reports/trptgroup.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "support/modal_boxes.h"
#include "support/native_block.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace {

using testing_support::Block;
using xbase::Value;

// Row count for the base fixture and for the sums in the first test. That test loops to kRows
// itself rather than calling Rows(), and the long fixture overrides Rows() but not this constant.
constexpr int kRows = 1000;

// Row i: month "2026-0m" (four months of 250 rows), concept by 25 rows within the month, and
// amounts in cents that the test sums on its own.
int64_t IncomeCents(int row) { return (int64_t(row) * 3779) % 100000; }
// Income stays below 100000 cents and expense below 50000, so both fit the numeric fields of width
// 12 with two decimals. Row 4999 gives 4999 × 3779 = 18,891,221, that is 91221 cents, and 4999 ×
// 5303 = 26,509,697, that is 9697 cents.
int64_t ExpenseCents(int row) { return (int64_t(row) * 5303) % 50000; }
std::string MonthOf(int row) {
  // Months advance every 250 rows and wrap after twelve. Row 2999 is month 12 and row 3000 is
  // month 1 again, so the 5,000-row fixture repeats months; row 4999 lands in 19 % 12 + 1 = 8,
  // "2026-08".
  const int month = row / 250 % 12 + 1;
  // Always seven characters, the width of the MES field.
  return (month < 10 ? "2026-0" : "2026-") + std::to_string(month);
}
// Concepts change every 25 rows and restart with each month: row 0 is "CONCEPTO 1" and row 249 is
// "CONCEPTO 10", eleven characters within the 12-character CONCEPTO field.
std::string ConceptOf(int row) { return "CONCEPTO " + std::to_string((row % 250) / 25 + 1); }

// "1234567" cents as "12,345.67".
QString Amount(int64_t cents) {
  QString units = QString::number(cents / 100);
  // Commas go in from the right every three digits: "1000000" gets one at 4, then at 1, giving
  // "1,000,000", while a value under 1000 gets none. Expects cents of zero or more, as every
  // amount in these tests is.
  for (qsizetype at = units.size() - 3; at > 0; at -= 3) units.insert(at, QLatin1Char(','));
  // The cents are padded to two digits, so 5 cents prints as "0.05".
  return units + QLatin1Char('.') + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// The report's progress window is the one with this button. Each BoxDriver below gets this test as
// its second argument, so that window is told apart from the boxes its callback handles.
bool IsReportProgress(QWidget* box) { return testing_support::Button(box, QString::fromUtf8("Parar impresión")) != nullptr; }

// Each test gets a fresh DBF table of Rows() movements in a temporary folder, opened as a dataset
// that the columns and groups read by field name. It also gets a printer obtained after the print
// classes are installed.
class TReportPdfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The Mexican Spanish locale is set before anything prints, and TearDown puts back the C
    // locale so it does not reach later tests.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
    InstallPrintClasses();
    // Taken only after InstallPrintClasses, so kit::Printer() is expected to hand back a TPrinter
    // for the static cast.
    printer_ = std::static_pointer_cast<TPrinter>(kit::Printer());
    printer_->Set("nPaperSizeType", Value::Integer(1));
    const std::string path = folder_.File("movs.dbf");
    const std::vector<dbf::FieldSpec> fields = {{"MES", dbf::FieldType::kCharacter, 7, 0},
                                                {"CONCEPTO", dbf::FieldType::kCharacter, 12, 0},
                                                {"INGRESO", dbf::FieldType::kNumeric, 12, 2},
                                                {"EGRESO", dbf::FieldType::kNumeric, 12, 2}};
    // The records are written through the table directly, opened exclusive, and not through the
    // dataset.
    ASSERT_TRUE(dbf::Table::Create(os::Env::Default(), path, fields).ok());
    std::unique_ptr<dbf::Table> table;
    ASSERT_TRUE(dbf::Table::Open(os::Env::Default(), path, {dbf::OpenMode::kExclusive, false}, table).ok());
    // Rows() is virtual and called from SetUp, after construction, so the long fixture's 5,000
    // takes effect here.
    for (int row = 0; row < Rows(); ++row) {
      std::string record = dbf::BlankRecord(table->header());
      dbf::PutFieldBytes(table->fields()[0], record, MonthOf(row));
      dbf::PutFieldBytes(table->fields()[1], record, ConceptOf(row));
      // Amounts are written as cents divided by 100. The tests compare what prints against integer
      // sums of IncomeCents and ExpenseCents, so each stored value must come back to the cent.
      ASSERT_TRUE(dbf::WriteNumber(table->fields()[2], record, double(IncomeCents(row)) / 100).ok());
      ASSERT_TRUE(dbf::WriteNumber(table->fields()[3], record, double(ExpenseCents(row)) / 100).ok());
      uint32_t number = 0;
      ASSERT_TRUE(table->AppendRecord(record, number).ok());
    }
    // The exclusive table is closed before the data source opens the same folder and the dataset
    // opens "Movs".
    table.reset();
    source_ = std::make_shared<TCdxDataSource>(folder_.path().string());
    dataset_ = std::make_shared<TDBFDataSet>(source_, "Movs");
    ASSERT_TRUE(dataset_->Open().ok());
  }
  virtual int Rows() const { return kRows; }
  void TearDown() override {
    kit::ResetPrinter();
    QLocale::setDefault(QLocale::c());
  }

  // Builds a report with one header line and one title line, bound to the fixture's dataset.
  // Header and title are given between New() and Create(), and the dataset is set after Create().
  std::shared_ptr<TReport> MakeReport() {
    auto report = std::make_shared<TReport>();
    report->New();
    report->aHeader = Value::NewArray();
    report->aHeader.array().push_back(Value::Text("EMPRESA DE PRUEBA"));
    report->aTitle = Value::NewArray();
    report->aTitle.array().push_back(Value::Text("Movimientos por mes y concepto"));
    report->Create();
    report->Set("oDataset", Value::FromObject(dataset_));
    report->cJobName = "Movimientos";
    return report;
  }
  // Adds a column whose only data block reads `field` from the dataset on each line. `picture` is
  // its single picture entry, and `total` makes the column summed.
  std::shared_ptr<TRptColumn> FieldColumn(TReport& report, const std::string& title, const std::string& field,
                                          const std::string& picture = "", bool total = false) {
    auto column = std::static_pointer_cast<TRptColumn>(report.AddColumn());
    column->aTitle = Value::NewArray();
    column->aTitle.array().push_back(Value::Text(title));
    column->aData = Value::NewArray();
    // The block holds the dataset weakly, so the report, which keeps its columns' blocks, does not
    // also keep the dataset alive. Once the dataset is gone, the block answers an empty Value.
    std::weak_ptr<TDBFDataSet> weak = dataset_;
    column->aData.array().push_back(Block([weak, field](std::span<const Value>) {
      auto dataset = weak.lock();
      return dataset != nullptr ? dataset->Get(field) : Value();
    }));
    column->aPicture = Value::NewArray();
    column->aPicture.array().push_back(Value::Text(picture));
    column->lTotal = total;
    // Only totalled columns get this alignment; the others keep the default.
    if (total) column->nAlignment = 2 + 64;
    column->Create();
    return column;
  }
  // Adds a group keyed on `field`, where a change of the key's value closes the group. Groups nest
  // in the order added, the first outermost, so Movements() closes a concept before its month.
  void FieldGroup(TReport& report, const std::string& field) {
    auto group = std::static_pointer_cast<TRptGroup>(report.AddGroup());
    std::weak_ptr<TDBFDataSet> weak = dataset_;
    auto key = [weak, field](std::span<const Value>) {
      auto dataset = weak.lock();
      return dataset != nullptr ? dataset->Get(field) : Value();
    };
    group->bGroup = Block(key);
    // The header prints the key as text, or an empty string when the field does not answer text.
    group->bHeader = Block([key](std::span<const Value> args) {
      const Value value = key(args);
      return Value::Text(value.is_text() ? value.text() : std::string());
    });
    group->bFooter = Block([](std::span<const Value> args) {
      // args[0] is expected to be an object carrying cHeaderValue, the header text. So a month
      // footer reads "Total 2026-01" and a concept footer "Total CONCEPTO 1".
      return Value::Text("Total " + args[0].object().Get("cHeaderValue").text());
    });
    group->Create();
  }
  // The movements report: month and concept groups, two total columns, bands and a full grid.
  std::shared_ptr<TReport> Movements() {
    auto report = MakeReport();
    FieldColumn(*report, "Mes", "MES");
    FieldColumn(*report, "Concepto", "CONCEPTO");
    FieldColumn(*report, "Ingreso", "INGRESO", "9,999,999.99", true);
    FieldColumn(*report, "Egreso", "EGRESO", "9,999,999.99", true);
    FieldGroup(*report, "MES");
    FieldGroup(*report, "CONCEPTO");
    // The first test finds this caption in the PDF as "Total de Página".
    report->cPageTotal = "Total de P\xE1gina";
    report->cGrandTotal = "Gran Total";
    report->nClrLined = 0xF0E8E0;
    report->nGridStyle = 3;
    return report;
  }
  // Sends the run to the PDF file through the printer, with preview on. Apart from the progress
  // window, no box is expected: any other fails the test with its title, class and label texts,
  // and is closed so the run can go on. Returns Run()'s answer.
  bool RunToPdf(TReport& report, const std::filesystem::path& file) {
    printer_->Set("lToPDF", Value::Logical(true));
    printer_->Set("cPDFFile", Value::Text(file.string()));
    report.lPreview = true;
    testing_support::BoxDriver driver(
        [](QWidget* box) {
          ADD_FAILURE() << "a window showed: " << box->windowTitle().toStdString() << " "
                        << box->metaObject()->className();
          for (QLabel* label : box->findChildren<QLabel*>()) ADD_FAILURE() << label->text().toStdString();
          box->close();
        },
        IsReportProgress);
    const bool answer = report.Run();
    // Checked after Run returns, while the driver is still alive.
    EXPECT_EQ(driver.shown(), 0);
    return answer;
  }

  testing_support::QtApplication application_;
  testing_support::TempFolder folder_;
  // Built from folder_.path(), so folder_ must stay declared before this member, since members are
  // constructed in declaration order.
  testing_support::FilePrintersInPlace printers_{std::make_unique<testing_support::FilePrinters>(
      folder_.path(), QStringList{QStringLiteral("Laser")}, QStringLiteral("Laser"))};
  std::shared_ptr<TPrinter> printer_;
  std::shared_ptr<TCdxDataSource> source_;
  std::shared_ptr<TDBFDataSet> dataset_;
};

// A thousand rows in four months of ten concepts each, printed to PDF and read back with pdfinfo
// and pdftotext.
TEST_F(TReportPdfTest, GroupedMovementsToPdfShowEveryPartAndTheExactGrandTotal) {
  auto report = Movements();
  const std::filesystem::path file = folder_.path() / "movimientos.pdf";
  ASSERT_TRUE(RunToPdf(*report, file));
  // The page count pdfinfo reports must equal the report's own nPage.
  EXPECT_EQ(testing_support::PdfInfo(file, QStringLiteral("Pages")), QString::number(report->nPage));
  EXPECT_GT(report->nPage, 10);

  const QString text = testing_support::RunTool(QStringLiteral("pdftotext"),
                                                {QStringLiteral("-layout"), QString::fromStdString(file.string()),
                                                 QStringLiteral("-")});
  // pdftotext ends each page with a form feed. Empty pieces are dropped, so the list holds at
  // least nPage entries.
  const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
  ASSERT_GE(pages.size(), report->nPage);
  // A date and time on the first page: two digits, a three-letter word, four digits, then
  // hh:mm:ss.
  static const QRegularExpression kDateLine(QStringLiteral("\\d\\d-\\w{3}-\\d{4} \\d\\d:\\d\\d:\\d\\d"));
  EXPECT_TRUE(kDateLine.match(pages.front()).hasMatch()) << pages.front().left(400).toStdString();
  EXPECT_TRUE(pages.front().contains(QStringLiteral("EMPRESA DE PRUEBA")));
  EXPECT_TRUE(pages.front().contains(QStringLiteral("Movimientos por mes y concepto")));
  EXPECT_TRUE(pages.front().contains(QStringLiteral("Ingreso")));
  EXPECT_TRUE(pages.front().contains(QString::fromUtf8("Total de Página")));
  EXPECT_TRUE(pages.front().contains(QString::fromUtf8("Pág.: 1")));

  int64_t income = 0;
  int64_t expense = 0;
  int64_t concept_income = 0;
  // Sums are kept in integer cents. Concept 1 of the first month is rows 0 to 24, where row × 3779
  // stays under 100000, so concept_income = 3779 × (0 + … + 24) = 3779 × 300 = 1,133,700 cents,
  // printed "11,337.00".
  for (int row = 0; row < kRows; ++row) {
    income += IncomeCents(row);
    expense += ExpenseCents(row);
    if (row < 25) concept_income += IncomeCents(row);
  }
  // The first concept's footer and the grand total, each with its amounts on its line.
  static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
  // Returns the first line, in print order across pages, whose whitespace-collapsed form starts
  // with `start`, or an empty string. simplified() turns the -layout spacing into single spaces,
  // so the amounts sit one space apart. The first "Total CONCEPTO 1" match is concept 1's footer,
  // since it prints before any "Total CONCEPTO 10".
  auto line_with = [&](const QString& start) {
    for (const QString& page : pages) {
      for (const QString& line : page.split(QLatin1Char('\n'))) {
        const QString simple = line.simplified();
        if (simple.startsWith(start)) return simple;
      }
    }
    return QString();
  };
  EXPECT_TRUE(line_with(QStringLiteral("Total CONCEPTO 1")).contains(Amount(concept_income)))
      << line_with(QStringLiteral("Total CONCEPTO 1")).toStdString();
  EXPECT_FALSE(line_with(QStringLiteral("Total 2026-01")).isEmpty());
  const QString grand = line_with(QStringLiteral("Gran Total"));
  EXPECT_TRUE(grand.contains(Amount(income))) << grand.toStdString() << " " << Amount(income).toStdString();
  EXPECT_TRUE(grand.contains(Amount(expense))) << grand.toStdString();
  // The grand total is on the last page, index nPage - 1 of the zero-based list.
  EXPECT_TRUE(pages[report->nPage - 1].contains(QStringLiteral("Gran Total")));
}

// A PDF file that cannot be written, or that the settings want protected by a password, is said
// in a box; the run answers false and leaves no file.
TEST_F(TReportPdfTest, APdfThatCannotBeWrittenIsSaidAndLeavesNoFile) {
  // A plain file in place of a folder, so a PDF path beneath it cannot be created.
  const std::filesystem::path blocker = folder_.path() / "bloque";
  std::filesystem::create_directories(blocker.parent_path());
  { std::ofstream(blocker) << "no es una carpeta"; }
  // Each case holds the PDF path, the owner password put into the export settings, and the start
  // of the one message expected. The first message goes on after ": " with a reason, hence
  // startsWith.
  struct Case {
    std::filesystem::path file;
    const char* password;
    QString said;
  } cases[] = {
      {blocker / "movimientos.pdf", "",
       QStringLiteral("No se pudo generar el archivo PDF ") + QString::fromStdString((blocker / "movimientos.pdf").string()) + QStringLiteral(": ")},
      {folder_.path() / "clave.pdf", "clave", QString::fromUtf8("No se puede proteger el PDF con contraseña")},
  };
  // Printer settings and a fresh report are set up for each case, so the second case does not
  // reuse the first one's report.
  for (const Case& entry : cases) {
    kit::ExportInfo()->Set("cOwnerPassword", Value::Text(entry.password));
    printer_->Set("lToPDF", Value::Logical(true));
    printer_->Set("cPDFFile", Value::Text(entry.file.string()));
    auto report = Movements();
    report->lPreview = true;
    QStringList said;
    testing_support::BoxDriver driver(
        [&](QWidget* box) {
          said << testing_support::BoxText(box);
          box->close();
        },
        IsReportProgress);
    EXPECT_FALSE(report->Run()) << entry.file;
    // The password is cleared right after Run and before the ASSERT below. That ASSERT leaves the
    // test on failure and would otherwise leave the password set.
    kit::ExportInfo()->Set("cOwnerPassword", Value::Text(""));
    ASSERT_EQ(said.size(), 1) << entry.file << " " << said.join('|').toStdString();
    EXPECT_TRUE(said[0].startsWith(entry.said)) << said[0].toStdString();
    // A failed run leaves no PDF behind, in both cases.
    EXPECT_FALSE(std::filesystem::exists(entry.file)) << entry.file;
  }
}

// With lAutoLand on, fourteen columns print on landscape pages, split into blocks printed one
// after the other.
TEST_F(TReportPdfTest, FourteenColumnsGoLandscapeInTwoBlocksWithTheirTitles) {
  auto report = MakeReport();
  for (int index = 1; index <= 14; ++index) {
    // Odd columns show MES and even ones CONCEPTO, so column 1 is a month and column 14 a concept.
    FieldColumn(*report, "Columna " + std::to_string(index), index % 2 == 0 ? "CONCEPTO" : "MES", "@!");
  }
  report->lAutoLand = true;
  std::weak_ptr<TDBFDataSet> weak = dataset_;
  // Sixty rows: a page or two per block.
  int rows = 0;
  // bWhile, bSkip and the block-change handler share `rows`. Each block prints the first 60
  // records, because the handler goes back to the top and zeroes the count when the next block
  // starts. `rows` is captured by reference and outlives Run.
  report->bWhile = Block([weak, &rows](std::span<const Value>) {
    auto dataset = weak.lock();
    return Value::Logical(dataset != nullptr && !dataset->Send("Eof", {}).logical() && rows < 60);
  });
  report->bSkip = Block([weak, &rows](std::span<const Value>) {
    if (auto dataset = weak.lock()) dataset->Send("Skip", {});
    ++rows;
    return Value();
  });
  report->SetEvent("OnChangeBlock", kit::Handler::Block(Block([weak, &rows](std::span<const Value>) {
                     if (auto dataset = weak.lock()) dataset->Send("GoTop", {});
                     rows = 0;
                     return Value();
                   })));
  const std::filesystem::path file = folder_.path() / "ancho.pdf";
  ASSERT_TRUE(RunToPdf(*report, file));
  // The orientation is back to 1 once the run ends.
  EXPECT_EQ(printer_->Get("nOrientation").number(), 1) << "portrait again after the run";
  const QString size = testing_support::PdfInfo(file, QStringLiteral("Page size"));
  static const QRegularExpression kSize(QStringLiteral("([\\d.]+) x ([\\d.]+)"));
  const QRegularExpressionMatch match = kSize.match(size);
  ASSERT_TRUE(match.hasMatch()) << size.toStdString();
  // pdfinfo gives "W x H", width first, so a larger first number means landscape pages.
  EXPECT_GT(match.captured(1).toDouble(), match.captured(2).toDouble()) << size.toStdString();
  ASSERT_GE(report->aPages.array().size(), 2u);

  // One entry per PDF page, each a list of words. Whitespace splits titles, so "Columna 14" is the
  // words "Columna" and "14".
  const auto words = testing_support::PdfWords(file);
  ASSERT_EQ(int(words.size()), report->nPage);
  auto has = [](const std::vector<testing_support::PdfWord>& page, const QString& text) {
    for (const auto& word : page) {
      if (word.text == text) return true;
    }
    return false;
  };
  // Block 1 first (column 1's title on page 1), block 2 last with its own titles (column 14).
  EXPECT_TRUE(has(words.front(), QStringLiteral("Columna")));
  EXPECT_TRUE(has(words.front(), QStringLiteral("1")));
  EXPECT_FALSE(has(words.front(), QStringLiteral("14")));
  EXPECT_TRUE(has(words.back(), QStringLiteral("14")));
  // Only rows 0 to 59 print, all in "2026-01", so the last block's month columns show that month.
  EXPECT_TRUE(has(words.back(), QStringLiteral("2026-01")));
}

// A long report: 5,000 movements, about a hundred pages. Enough pages that a printer holding
// recorded pages would show it, and amounts whose sums reach millions, where a sum kept in binary
// fractions would miss a cent.
class TReportLongTest : public TReportPdfTest {
 protected:
  // Read by SetUp, so this fixture's table holds 5,000 rows, with months and concepts wrapping as
  // in the base.
  int Rows() const override { return 5000; }
};

// What openpyxl finds in the movements' workbook: the data rows (a month in B), their amounts
// summed in cents, the last of them, and the grand total's row.
QJsonObject ReadMovementsBook(const QString& path) {
  // A data row is one whose column B starts with "2026-", with concept in C and amounts in D and
  // E. The row after the one whose column A reads "Gran Total" holds the grand totals in D and E.
  // Amounts become cents with round(x * 100), so sums stay integer.
  static const char* script = R"PY(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1], read_only=True).active
rows, income, expense, last, grand, after_caption = 0, 0, 0, None, None, False
for a, b, c, d, e in ws.iter_rows(min_col=1, max_col=5, values_only=True):
    if after_caption:
        grand, after_caption = [round(d * 100), round(e * 100)], False
    if a == 'Gran Total':
        after_caption = True
    if isinstance(b, str) and b.startswith('2026-'):
        rows += 1
        income += round(d * 100)
        expense += round(e * 100)
        last = [b, c, round(d * 100), round(e * 100)]
print(json.dumps({'rows': rows, 'income': income, 'expense': expense, 'last': last, 'grand': grand}))
)PY";
  QProcess python;
  // The script is passed with -c, and the workbook path arrives as sys.argv[1].
  python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
  // Waits up to five minutes. On timeout or a non-zero exit, the failure carries Python's stderr
  // and an empty object is returned, so the field checks below fail on missing fields.
  if (!python.waitForFinished(300000) || python.exitCode() != 0) {
    ADD_FAILURE() << "openpyxl could not read " << path.toStdString() << ": " << python.readAllStandardError().toStdString();
    return {};
  }
  return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

TEST_F(TReportLongTest, FiveThousandRowsReachThePdfPageByPageAndTheWorkbookWhole) {
  int64_t income = 0;
  int64_t expense = 0;
  for (int row = 0; row < Rows(); ++row) {
    income += IncomeCents(row);
    expense += ExpenseCents(row);
  }
  const int last = Rows() - 1;

  // Every page goes into the file as it ends: the printer never holds a recorded page.
  size_t most_held = 0;
  int pages_started = 0;
  // Counted at each page start. If the printer's recorder ever held pages, most_held would rise
  // above zero, and pdfinfo's page count must match pages_started.
  printer_->Set("OnStartPage", Block([this, &most_held, &pages_started](std::span<const Value>) {
                  ++pages_started;
                  // preview_dc() may be null, and then nothing counts as held.
                  if (const auto recorder = printer_->preview_dc()) most_held = std::max(most_held, recorder->pages().size());
                  return Value();
                }));
  auto report = Movements();
  const std::filesystem::path file = folder_.path() / "largo.pdf";
  ASSERT_TRUE(RunToPdf(*report, file));
  EXPECT_EQ(most_held, 0u);
  EXPECT_GT(pages_started, 80);
  EXPECT_EQ(testing_support::PdfInfo(file, QStringLiteral("Pages")), QString::number(pages_started));

  // Each data line once, in order: month, concept and the two amounts, summed to the cent.
  const QString text = testing_support::RunTool(
      QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QString::fromStdString(file.string()), QStringLiteral("-")});
  // Matches data lines only: a month, a concept and two amounts. A header holding just "2026-01"
  // and footers starting "Total" do not match.
  static const QRegularExpression kDataLine(
      QStringLiteral("^(2026-\\d+) (CONCEPTO \\d+) ([\\d,]+\\.\\d\\d) ([\\d,]+\\.\\d\\d)$"));
  // "12,345.67" becomes 1234567: commas and the point are removed from a copy, since the argument
  // is taken by value.
  auto cents = [](QString amount) { return amount.remove(QLatin1Char(',')).remove(QLatin1Char('.')).toLongLong(); };
  int data_lines = 0;
  int64_t printed_income = 0;
  int64_t printed_expense = 0;
  QString last_line;
  QString grand;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    const QString simple = line.simplified();
    if (simple.startsWith(QStringLiteral("Gran Total"))) grand = simple;
    const QRegularExpressionMatch match = kDataLine.match(simple);
    if (!match.hasMatch()) continue;
    ++data_lines;
    printed_income += cents(match.captured(3));
    printed_expense += cents(match.captured(4));
    last_line = simple;
  }
  EXPECT_EQ(data_lines, Rows());
  EXPECT_EQ(printed_income, income);
  EXPECT_EQ(printed_expense, expense);
  // For row 4999 this is "2026-08 CONCEPTO 10 912.21 96.97".
  EXPECT_EQ(last_line, QString::fromStdString(MonthOf(last) + " " + ConceptOf(last) + " ") + Amount(IncomeCents(last)) +
                           QLatin1Char(' ') + Amount(ExpenseCents(last)));
  EXPECT_EQ(grand, QStringLiteral("Gran Total ") + Amount(income) + QLatin1Char(' ') + Amount(expense));

  // The same report to a workbook.
  auto book_report = Movements();
  // A fresh report for the workbook. ToExcel is given the name without extension, and the file
  // read back is largo.xlsx.
  ASSERT_TRUE(book_report->ToExcel(folder_.File("largo")));
  const QJsonObject book = ReadMovementsBook(QString::fromStdString(folder_.File("largo.xlsx")));
  EXPECT_EQ(book["rows"].toInt(), Rows());
  // Sums come back as JSON numbers, so the cents are compared as doubles; integers of this size
  // are exact in a double.
  EXPECT_EQ(book["income"].toDouble(), double(income));
  EXPECT_EQ(book["expense"].toDouble(), double(expense));
  const QJsonArray last_row = book["last"].toArray();
  ASSERT_EQ(last_row.size(), 4);
  EXPECT_EQ(last_row[0].toString().toStdString(), MonthOf(last));
  EXPECT_EQ(last_row[1].toString().toStdString(), ConceptOf(last));
  EXPECT_EQ(last_row[2].toDouble(), double(IncomeCents(last)));
  EXPECT_EQ(last_row[3].toDouble(), double(ExpenseCents(last)));
  // The row after "Gran Total" must equal the integer sums in cents.
  EXPECT_EQ(book["grand"].toArray(), (QJsonArray{double(income), double(expense)}));
}

// Leaves a PNG of the preview under the build folder for a person to look at. It checks only that
// the run answers true and the image is saved.
TEST_F(TReportPdfTest, ScreenshotOfThePreviewOfAGroupedBandedReport) {
  auto report = Movements();
  report->lPreview = true;
  const std::filesystem::path folder = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  const QString file = QString::fromStdString((folder / "report_preview.png").string());
  bool saved = false;
  testing_support::BoxDriver driver(
      [&](QWidget* box) {
        // The preview window is sized before grab() and closed afterwards, so the run can go on.
        box->resize(1000, 1300);
        // Events are processed so the resize takes effect before grab().
        QApplication::processEvents();
        saved = box->grab().save(file);
        box->close();
      },
      IsReportProgress);
  EXPECT_TRUE(report->Run());
  EXPECT_TRUE(saved);
}

}  // namespace
