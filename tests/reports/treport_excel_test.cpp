// The column report sent to a workbook, read back with openpyxl: layout, typed cells, totals,
// the named file and the shown one, and the failures.

#include <filesystem>

#include <QApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/kit/app/event_binding.h"
#include "platform/kit/sheet/workbook.h"
#include "platform/xbase/dates.h"
#include "report_test_rows.h"
#include "reports/xlsstr.h"
#include "support/fake_opener.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"
#include "support/workbook_probe.h"

namespace {

using testing_support::ReportRows;
using xbase::Value;

// Each test builds its report through Report() or FakeReport. The drawing surface logs into log_,
// which lets a test check that an export draws no pages.
class TReportExcelTest : public ::testing::Test {
 protected:
  // ShownOrRefused adds DIR_Temp to the shared application data; resetting it stops that folder
  // reaching later tests.
  void TearDown() override { ResetAppData(); }

  // 30 columns: the group key, a text, and 28 amounts of cents (row * 100 + column).
  std::shared_ptr<TReport> Report() {
    // Fresh rows on every call, so two reports in one test do not share or double their data.
    rows_ = std::make_shared<ReportRows>();
    // Texts a sheet could change: leading zeros, a formula, a tab, a line break, and cp1252 bytes
    // that must read back as "Núñez".
    const char* texts[] = {"007", "=1+1", "a\tb", "uno\r\ndos", ("N\xFA\xF1" "ez"), "fin"};
    for (int row = 1; row <= 6; ++row) {
      // Rows 1 to 3 fall in group A and rows 4 to 6 in group B.
      std::vector<Value> line = {Value::Text(row <= 3 ? "A" : "B"), Value::Text(texts[row - 1])};
      // Row 2, column 5 holds 205 / 100 = 2.05, so each total can be checked in whole cents.
      for (int col = 3; col <= 30; ++col) line.push_back(Value::Number((row * 100 + col) / 100.0, 2));
      rows_->rows.push_back(std::move(line));
    }
    auto report = testing_support::FakeReport(log_, rows_);
    report->cGrandTotal = "Gran Total";
    testing_support::AddFieldColumn(*report, rows_, "Clave", 0, 5);
    testing_support::AddFieldColumn(*report, rows_, "Texto", 1, 10, "@X");
    for (int col = 3; col <= 30; ++col) {
      // Field col − 1 (counted from 0) is the value built for report column col, so column 3 shows
      // field 2.
      testing_support::AddFieldColumn(*report, rows_, "Imp" + std::to_string(col), size_t(col - 1), 10, "999,999.99", true);
    }
    testing_support::AddFieldGroup(*report, rows_, 0, "Grupo");
    return report;
  }
  // Sums the cents of one column over a range of rows: rows 1 to 3 of column 3 give 103 + 203 +
  // 303 = 609.
  static long Cents(int first_row, int last_row, int col) {
    long sum = 0;
    for (int row = first_row; row <= last_row; ++row) sum += row * 100 + col;
    return sum;
  }

  testing_support::QtApplication application_;
  testing_support::TempFolder folder_;
  std::shared_ptr<testing_support::SurfaceLog> log_ = std::make_shared<testing_support::SurfaceLog>();
  std::shared_ptr<ReportRows> rows_;
};

TEST_F(TReportExcelTest, AGroupedReportOfThirtyColumnsGoesToANamedFile) {
  auto report = Report();
  // The name is given without an extension and the workbook is written with ".xlsx" added.
  ASSERT_TRUE(report->ToExcel(folder_.File("Listado")));
  const QString path = QString::fromStdString(folder_.File("Listado.xlsx"));
  EXPECT_EQ(QString::fromStdString(report->excel_file()), path);
  // The export draws no pages, and it releases the report's columns when it is done.
  EXPECT_TRUE(log_->pages.empty());
  EXPECT_TRUE(report->columns().empty());  // released
  const QJsonObject found = testing_support::ProbeWorkbook(path);
  const QJsonObject cells = found["cells"].toObject();
  auto cell = [&](const QString& ref) { return cells[ref].toObject(); };
  auto value = [&](const QString& ref) { return QJsonValue(cell(ref).value(QStringLiteral("v"))); };

  // Header and title lines in B, merged across to the last column (report column 30 is AE).
  EXPECT_EQ(value("B1").toString(), "EMPRESA");
  EXPECT_EQ(cell("B1")["h"].toString(), "center");
  EXPECT_EQ(value("B2").toString(), "Listado");
  EXPECT_TRUE(cell("B2")["bold"].toBool());
  const QJsonArray merges = found["merges"].toArray();
  // Column A is kept for group labels, so report column n lands in sheet column n + 1 and column
  // 30 lands in AE.
  EXPECT_TRUE(merges.contains(QStringLiteral("B1:AE1")));
  EXPECT_TRUE(merges.contains(QStringLiteral("B2:AE2")));
  // The title band: bold, size 8, grey.
  for (const char* ref : {"B4", "C4", "AE4"}) {
    EXPECT_TRUE(cell(ref)["bold"].toBool()) << ref;
    EXPECT_EQ(cell(ref)["size"].toDouble(), 8) << ref;
    EXPECT_EQ(cell(ref)["fill"].toString(), "FFC0C0C0") << ref;
  }
  EXPECT_EQ(value("AE4").toString(), "Imp30");
  EXPECT_LT(found["widths"].toObject()["A"].toDouble(), 1.5);
  EXPECT_GT(found["widths"].toObject()["AE"].toDouble(), 5);

  // Group header in A, rows, the footer with its totals; texts stay texts.
  EXPECT_EQ(value("A6").toString(), "Grupo A");
  EXPECT_EQ(value("C7").toString(), "007");
  // "t" of "s" is a string cell: "007" keeps its zeros and "=1+1" is not turned into a formula.
  EXPECT_EQ(cell("C7")["t"].toString(), "s");
  EXPECT_EQ(value("C8").toString(), "=1+1");
  EXPECT_EQ(cell("C8")["t"].toString(), "s");
  EXPECT_EQ(value("C9").toString(), "a\tb");
  EXPECT_EQ(value("A10").toString(), "Total Grupo A");
  EXPECT_EQ(value("A11").toString(), "Grupo B");
  EXPECT_TRUE(value("C12").toString().contains("uno"));
  EXPECT_TRUE(value("C12").toString().contains("dos"));
  EXPECT_EQ(value("C13").toString(), "Núñez");
  EXPECT_EQ(value("A15").toString(), "Total Grupo B");
  EXPECT_TRUE(value("A16").toString().isEmpty());  // an empty row: no group starts after the last row
  // The picture 999,999.99 becomes the number format #,##0.00 on a right-aligned numeric cell.
  EXPECT_EQ(cell("D7")["fmt"].toString(), "#,##0.00");
  EXPECT_EQ(cell("D7")["t"].toString(), "n");
  EXPECT_EQ(cell("D7")["h"].toString(), "right");
  for (int col = 3; col <= 30; ++col) {
    const QString letters = QString::fromStdString(kit::sheet::ColumnLetters(col + 1));
    // Totals are compared in rounded cents: column 3 of group A must read 6.09, which is 609
    // cents.
    EXPECT_EQ(std::lround(value(letters + "10").toDouble() * 100), Cents(1, 3, col)) << col;
    EXPECT_EQ(std::lround(value(letters + "15").toDouble() * 100), Cents(4, 6, col)) << col;
    // An empty row, the caption, the grand total.
    EXPECT_EQ(std::lround(value(letters + "18").toDouble() * 100), Cents(1, 6, col)) << col;
  }
  EXPECT_EQ(value("A17").toString(), "Gran Total");
  // A workbook has no pages, so no cell may carry a page caption.
  for (auto entry = cells.begin(); entry != cells.end(); ++entry) {
    EXPECT_FALSE(entry.value().toObject()["v"].toString().startsWith(QStringLiteral("Pág"))) << entry.key().toStdString();
  }
}

// Dates go to the sheet as date cells shown dd/mm/yyyy, whatever the column's picture and with
// numbers as text or not; an empty date leaves its cell empty; a title line that is a date alone
// is a date cell. Texts stay texts and numbers numbers.
TEST_F(TReportExcelTest, DatesAreDateCells) {
  const Value day = Value::FromDate(xbase::MakeDate(2026, 3, 15));
  const QString iso = QStringLiteral("2026-03-15T00:00:00");
  // The second argument of ToExcel chooses whether amounts go as numbers or as text; dates must
  // come out the same either way.
  for (const bool numeric : {true, false}) {
    SCOPED_TRACE(numeric ? "numbers as numbers" : "numbers as text");
    rows_ = std::make_shared<ReportRows>();
    const Value none = Value::FromDate(xbase::Date{});
    rows_->rows = {{day, day, Value::Text("FACTURA"), Value::Number(150.5, 2)},
                   {none, none, Value::Text("NOTA"), Value::Number(20, 2)}};
    // The date passed last becomes a title line, expected as the date cell in B2.
    auto report = testing_support::FakeReport(log_, rows_, {}, 0, {QSize(50, 100)}, day);
    testing_support::AddFieldColumn(*report, rows_, "Fecha", 0, 10);
    // A picture with dashes still yields dd/mm/yyyy, because the date format does not follow the
    // picture.
    testing_support::AddFieldColumn(*report, rows_, "Vence", 1, 10, "99-99-9999");
    testing_support::AddFieldColumn(*report, rows_, "Documento", 2, 10, "@X");
    testing_support::AddFieldColumn(*report, rows_, "Importe", 3, 10, "999,999.99", true);
    const std::string file = folder_.File(numeric ? "numeros" : "textos");
    ASSERT_TRUE(report->ToExcel(file, numeric));
    const QJsonObject found = testing_support::ProbeWorkbook(QString::fromStdString(file + ".xlsx"));
    const QJsonObject cells = found["cells"].toObject();
    // The date title is merged across the columns as a text title is.
    EXPECT_TRUE(found["merges"].toArray().contains(QStringLiteral("B2:E2")));
    auto cell = [&](const char* ref) { return cells[QLatin1String(ref)].toObject(); };
    for (const char* ref : {"B2", "B6", "C6"}) {
      EXPECT_EQ(cell(ref)["t"].toString(), QStringLiteral("d")) << ref;
      EXPECT_EQ(cell(ref)["v"].toString(), iso) << ref;
      EXPECT_EQ(cell(ref)["fmt"].toString(), QStringLiteral("dd/mm/yyyy")) << ref;
    }
    // The empty date in the second row leaves both date cells without a value.
    EXPECT_TRUE(cell("B7")["v"].isNull());
    EXPECT_TRUE(cell("C7")["v"].isNull());
    EXPECT_EQ(cell("D7")["v"].toString(), QStringLiteral("NOTA"));
    // 150.5 is a numeric cell only when amounts go as numbers.
    EXPECT_EQ(cell("E6")["t"].toString(), numeric ? QStringLiteral("n") : QStringLiteral("s"));
  }
}

TEST_F(TReportExcelTest, ShownOrRefused) {
  // With no file named, the workbook goes to DIR_Temp and is then opened.
  AppData().AddData("DIR_Temp", Value::Text(folder_.path().string() + "/"));
  {
    // The fake opener records the files it is asked to open instead of launching a program.
    testing_support::FakeOpener opener;
    auto report = Report();
    ASSERT_TRUE(report->ToExcel());
    ASSERT_EQ(opener.opened().size(), 1);
    EXPECT_EQ(QFileInfo(opener.opened().front()).absolutePath(), QString::fromStdString(folder_.path().string()));
    EXPECT_TRUE(opener.opened().front().endsWith(QStringLiteral(".xlsx")));
    // The shown workbook is the only file in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 1);
  }
  QStringList shown;
  // Each error box is recorded and closed by clicking its accept button.
  testing_support::BoxDriver driver([&](QWidget* box) {
    shown << testing_support::BoxText(box);
    testing_support::Click(box, QStringLiteral("&Aceptar"));
  });
  {
    // An opener that fails makes the unnamed export fail with one error box.
    testing_support::FakeOpener opener(false);
    EXPECT_FALSE(Report()->ToExcel());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], QStringLiteral("ERROR! Excel not available. [sin programa]"));
    // With a file no program is needed; a folder that is not there refuses it.
    const std::string missing = folder_.File("falta/Listado.xlsx");
    // A named file needs no opener, but a missing folder makes the write fail and names the path.
    EXPECT_FALSE(Report()->ToExcel(missing));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("No se pudo escribir el libro ") + QString::fromStdString(missing)))
        << shown[1].toStdString();
    EXPECT_TRUE(opener.opened().isEmpty());
  }
  // The two failed exports leave no file behind; only the first workbook remains.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 1);
}

TEST_F(TReportExcelTest, ScreenshotOfTheProgressWindow) {
  auto report = Report();
  report->SetProgress(nullptr);  // the real window
  // FONDO_BINARY_DIR comes from the build; the picture is kept under its screenshots folder.
  const std::filesystem::path folder = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  const QString file = QString::fromStdString((folder / "report_excel_progress.png").string());
  bool saved = false;
  // On each change the handler looks for a visible top-level window with a "Documento:" label and
  // grabs it. The saved flag stops later grabs, and once saved the window must have no page label.
  report->SetEvent("OnChanged", kit::Handler::Block(testing_support::Block([&](std::span<const Value>) {
                     for (QWidget* widget : QApplication::topLevelWidgets()) {
                       if (saved || !widget->isVisible()) continue;
                       for (auto* label : widget->findChildren<QLabel*>()) {
                         if (label->text() == QStringLiteral("Documento:")) saved = widget->grab().save(file);
                       }
                       // An export has no pages: the window shows no page line.
                       if (saved) {
                         EXPECT_EQ(widget->findChild<QLabel*>(QStringLiteral("oLblPage")), nullptr);
                       }
                     }
                     return Value();
                   })));
  ASSERT_TRUE(report->ToExcel(folder_.File("captura.xlsx")));
  EXPECT_TRUE(saved);
}

// XLSSTR keeps the picture's decimals, uses the given decimal separator and writes no thousands
// separator. A value too wide for the picture becomes asterisks, and a picture without decimals
// prints none. The "@Z" function prefix still rounds -3.456 to -3.46.
TEST(XlsStrTest, PictureLengthDecimalsAndSeparator) {
  struct Case {
    double value;
    const char* picture;
    char separator;
    const char* text;
  };
  const Case cases[] = {
      {1234.5, "999,999.99", ',', "1234,50"}, {1234.5, "999,999.99", '.', "1234.50"},
      {1234567.5, "999.99", ',', "***,**"},   {5, "9999", ',', "5"},
      {-3.456, "@Z 999.99", '.', "-3.46"},    {0, "99.9", ',', "0,0"},
  };
  for (const Case& c : cases) EXPECT_EQ(XLSSTR(c.value, c.picture, c.separator), c.text) << c.picture;
  std::string text = "abc";
  // Positions count from 1: only the character at position 2 is replaced, by the first character
  // of "XY".
  XA_SETCHARATPOS(text, 2, "XY");
  EXPECT_EQ(text, "aXc");
  // A position past the end of the three characters leaves the text unchanged.
  XA_SETCHARATPOS(text, 4, "Z");
  EXPECT_EQ(text, "aXc");
}

}  // namespace
