// The two fund query windows on real tables: the criteria and their enabling, the searches, the
// day buttons, the tree of concepts, the report through its preview to a PDF read back, and the
// workbooks read back with openpyxl.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFontMetricsF>
#include <QLocale>
#include <QRegularExpression>
#include <QStyle>
#include <QTableView>
#include <QTreeView>

#include <gtest/gtest.h>

#include "fund_tables.h"
#include "funds/fund_period.h"
#include "funds/tfondofijomovs.h"
#include "funds/tfondofijorconcepto.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/app/x_export_info.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/sheet/workbook.h"
#include "platform/xbase/dates.h"
#include "query_preview.h"
#include "reports/tprinter.h"
#include "screen/controls/tcheckbox.h"
#include "screen/controls/tcombobox.h"
#include "screen/controls/tdatepicker.h"
#include "screen/controls/tglassbtn.h"
#include "screen/controls/ttreeview.h"
#include "screen/data/tdbfdataset.h"
#include "screen/grids/tarraybrowse.h"
#include "support/cut_texts.h"
#include "support/environment.h"
#include "support/fake_opener.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"
#include "support/workbook_probe.h"

namespace {

using funds_testing::FundTables;
using xbase::Date;
using xbase::Value;

// The working date and the day most rows fall on.
const Date kQueryDay = xbase::MakeDate(2026, 3, 15);

class FundQueryWindowsTest : public ::testing::Test {
 protected:
  FundQueryWindowsTest() {
    // Mexican Spanish gives the month names and the number separators the texts below expect.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
    InstallPrintClasses();
    // A global export flag; the destructor turns it off again.
    kit::ExportInfo()->Set("lImgPDFButton", Value::Logical(true));
    tables_.SetWorkingDate(kQueryDay);
    tables_.AddConcept("01", "REPOSICION", 'I');
    tables_.AddConcept("10", "PAPELERIA", 'E');
    tables_.AddConcept("5 ", "CAFETERIA", 'E', "S");
    tables_.AddConcept("20", "BAJA", 'E', "B");
    // A header for the query day with opening 100000, income 40000 and expense 15050.
    tables_.AddHeader(kQueryDay, 100000, 40000, 15050);
    Move(kQueryDay, 'I', 40000, "01", "", "REPOSICION DEL DIA");
    Move(kQueryDay, 'E', 15050, "10", "FACTURA", "LAPICES");
    // Recorded last, so its running balance is 124950 + 5000 = 129950 even though its day is
    // earlier.
    Move(xbase::MakeDate(2026, 3, 14), 'I', 5000, "01", "", "");
  }
  // Closes the windows and puts the global flag, printer and locale back so later tests start from
  // defaults.
  ~FundQueryWindowsTest() override {
    for (auto& window : windows_) window->Close(true);
    windows_.clear();
    kit::ExportInfo()->Set("lImgPDFButton", Value::Logical(false));
    kit::ResetPrinter();
    QLocale::setDefault(QLocale::c());
  }
  void Move(Date date, char kind, int64_t cents, const char* key, const char* receipt, const char* comment) {
    FundTables::Movement movement{.date = date, .kind = kind, .amount = cents, .concept_key = key};
    movement.number = ++number_;
    balance_ += kind == 'I' ? cents : -cents;
    movement.balance = balance_;
    movement.receipt = receipt;
    movement.beneficiary = "JUAN PEREZ";
    movement.comment = comment;
    tables_.AddMovement(movement);
  }
  template <class Window>
  Window& Open() {
    auto window = std::make_shared<Window>();
    window->New();
    window->Show();
    QApplication::processEvents();
    windows_.push_back(window);
    return *window;
  }
  // The texts the grid shows in column `column` (1-based among the visible ones), top to bottom.
  static std::vector<std::string> Shown(FundQueryWindow& window, int column) {
    QAbstractItemModel* model = window.oArrayBrowse1->view()->model();
    std::vector<std::string> texts;
    for (int row = 0; row < model->rowCount(); ++row) {
      texts.push_back(kit::ToCp1252(model->index(row, column - 1).data().toString().trimmed()));
    }
    return texts;
  }
  // The cells whose text the view cannot show whole: wider than the column less the room the
  // style keeps on both sides of a cell's text (which the view would cut to "400....").
  static std::vector<std::string> CutCells(FundQueryWindow& window) {
    QTableView* view = window.oArrayBrowse1->view();
    const QFontMetricsF metrics(view->font());
    // One side's room is the style's focus frame margin plus one pixel; a cell counts as cut when
    // its text width plus both sides exceeds the column width, and is reported as "text en width".
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    std::vector<std::string> cut;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
      for (int column = 0; column < view->model()->columnCount(); ++column) {
        const QString text = view->model()->index(row, column).data().toString();
        if (metrics.horizontalAdvance(text) + 2 * margin > view->columnWidth(column)) {
          cut.push_back(text.trimmed().toStdString() + " en " + std::to_string(view->columnWidth(column)));
        }
      }
    }
    return cut;
  }
  static std::vector<std::string> Headers(FundQueryWindow& window) {
    std::vector<std::string> heads;
    for (kit::XBrwColumn* column : window.oArrayBrowse1->aDisplay()) heads.push_back(column->cHeader.toStdString());
    return heads;
  }
  // The ASSERT ends only this helper, not the calling test, when the control is not a button.
  static void Click(kit::XControl& control) {
    auto* button = qobject_cast<QAbstractButton*>(control.widget());
    ASSERT_NE(button, nullptr);
    button->click();
    QApplication::processEvents();
  }
  // No program registered for workbooks (xdg-mime over empty folders answers nothing) while it
  // lives: a query's workbook is kept in "Excel" beside the PDF folder.
  std::unique_ptr<testing_support::EnvironmentInPlace> WithoutWorkbookProgram() {
    const std::filesystem::path empty = folder_.path() / "xdg";
    std::filesystem::create_directories(empty);
    FundTables::SetSetting("DIR_PDF", Value::Text((folder_.path() / "PDF").string() + "/"));
    using Values = std::initializer_list<std::pair<const char*, std::string>>;
    return std::make_unique<testing_support::EnvironmentInPlace>(
        Values{{"XDG_DATA_HOME", empty.string()}, {"XDG_DATA_DIRS", empty.string()},
               {"XDG_CONFIG_HOME", empty.string()}, {"XDG_CONFIG_DIRS", empty.string()}});
  }
  QString Print(FundQueryWindow& window, const char* name) {
    // Runs the print button through the preview into a PDF under the temporary folder and answers
    // its text.
    return funds_testing::PrintThroughPreview([&] { window.BtnImprimirClick(); }, folder_.path() / name);
  }

  // Declared first so the application exists before the tables and windows are built.
  testing_support::QtApplication application_;
  FundTables tables_;
  testing_support::TempFolder folder_;
  // One file printer named "Laser", which is also the default; it uses folder_, so folder_ must be
  // declared before it.
  testing_support::FilePrintersInPlace printers_{std::make_unique<testing_support::FilePrinters>(
      folder_.path(), QStringList{QStringLiteral("Laser")}, QStringLiteral("Laser"))};
  std::vector<std::shared_ptr<FundQueryWindow>> windows_;
  int number_ = 0;
  int64_t balance_ = 100000;
};

TEST_F(FundQueryWindowsTest, TheConceptQuerySearchesStepsThroughDaysAndPrintsWhatItFound) {
  auto& window = Open<TFondoFijoRConcepto>();
  EXPECT_EQ(window.caption(), QStringLiteral("Fondo Fijo "));
  EXPECT_EQ(window.oCBxConcepto->items(),
            (QStringList{QStringLiteral("Todos"), QStringLiteral("01: REPOSICION          "),
                         QStringLiteral("10: PAPELERIA           "), QStringLiteral("20: BAJA                "),
                         QStringLiteral("5 : CAFETERIA           ")}));
  EXPECT_EQ(window.oFechaIni->date(), kQueryDay);
  // The end date stays disabled and the day buttons enabled until "Final:" is ticked.
  EXPECT_FALSE(window.oFechaFin->widget()->isEnabled());
  EXPECT_TRUE(window.oBtnBmp1->widget()->isEnabled());

  window.BtnBuscarClick();
  EXPECT_EQ(Headers(window), (std::vector<std::string>{"Fecha", "Hora", "Concepto", "Comprobante", "Beneficiario",
                                                       "Comentario", "Ingreso $", "Egreso", "Saldo $"}));
  EXPECT_EQ(Shown(window, 3), (std::vector<std::string>{"(01) REPOSICION", "(10) PAPELERIA"}));
  // Amounts are shown in the totals picture, with an empty cell where a row has no income or
  // expense; the balances are 140000 and 124950 cents.
  EXPECT_EQ(Shown(window, 7), (std::vector<std::string>{"400.00", ""}));
  EXPECT_EQ(Shown(window, 8), (std::vector<std::string>{"", "150.50"}));
  EXPECT_EQ(Shown(window, 9), (std::vector<std::string>{"1,400.00", "1,249.50"}));
  // Fitted: the comment column is as wide as its longest text needs, and no wider than before.
  EXPECT_LT(window.oArrayBrowse1->aDisplay()[5]->nWidth, 149);

  Click(*window.oBtnBmp1);  // "Día Ant."
  EXPECT_EQ(window.oFechaIni->date(), xbase::MakeDate(2026, 3, 14));
  // Stepping back searches the 14th at once: its one movement shows the balance 129950 it was
  // stored with.
  EXPECT_EQ(Shown(window, 9), (std::vector<std::string>{"1,299.50"}));
  Click(*window.oBtnBmp2);  // "Día Sig."
  EXPECT_EQ(Shown(window, 9).size(), 2u);

  // "Final:" ticked: the end date instead of the day buttons.
  Click(*window.oCbxCiclo);
  EXPECT_TRUE(window.oFechaFin->widget()->isEnabled());
  EXPECT_FALSE(window.oBtnBmp1->widget()->isEnabled());
  EXPECT_FALSE(window.oBtnBmp2->widget()->isEnabled());
  window.oFechaIni->SetDate(xbase::MakeDate(2026, 3, 1));
  // Item 2 of the list is "10: PAPELERIA".
  window.oCBxConcepto->Select(2);
  window.BtnBuscarClick();
  // With one concept the time column is dropped, so the concept is column 2.
  EXPECT_EQ(Headers(window)[1], "Concepto");  // no "Hora" for one concept
  EXPECT_EQ(Shown(window, 2), (std::vector<std::string>{"(10) PAPELERIA"}));

  // The printout describes the rows: the pickers changed after the search do not count.
  window.oFechaIni->SetDate(xbase::MakeDate(2026, 2, 1));
  const QString one = Print(window, "concepto");
  EXPECT_TRUE(one.contains(QStringLiteral("Consultas de Fondo Fijo"))) << one.toStdString();
  EXPECT_TRUE(one.contains(QStringLiteral("de 01 de Marzo de 2026 al 15 de Marzo de 2026"))) << one.toStdString();
  EXPECT_TRUE(one.contains(QStringLiteral("Movimiento: 10: PAPELERIA"))) << one.toStdString();
  EXPECT_FALSE(one.contains(QStringLiteral("Hora")));
  // The one-concept printout carries no period titles.
  EXPECT_FALSE(one.contains(QStringLiteral("Saldo Inicial")));
  EXPECT_TRUE(one.contains(QStringLiteral("150.50")));

  Click(*window.oCbxCiclo);
  window.oFechaIni->SetDate(kQueryDay);
  window.oCBxConcepto->Select(0);
  window.BtnBuscarClick();
  const QString all = Print(window, "todos");
  EXPECT_TRUE(all.contains(QStringLiteral("15 de Marzo de 2026"))) << all.toStdString();
  for (const char* line : {"Saldo Inicial:", "Ingresos:", "Egresos:", "Hora", "1,000.00", "400.00", "1,249.50",
                           "JUAN PEREZ"}) {
    EXPECT_TRUE(all.contains(QLatin1String(line))) << line << "\n" << all.toStdString();
  }
  // The day is open: the header gives its current balance, named as such.
  EXPECT_TRUE(all.contains(QRegularExpression(QStringLiteral("Saldo Actual:\\s+1,249\\.50")))) << all.toStdString();
  EXPECT_FALSE(all.contains(QStringLiteral("Saldo Final"))) << all.toStdString();
  // The period is closed through the tables, then the window searches again so its titles change
  // to "Saldo Final".
  ASSERT_EQ(funds::ClosePeriod(tables_.headers(), kQueryDay, "18:00:00").outcome, funds::CloseOutcome::kClosed);
  window.BtnBuscarClick();
  const QString closed = Print(window, "cerrada");
  EXPECT_TRUE(closed.contains(QRegularExpression(QStringLiteral("Saldo Final:\\s+1,249\\.50")))) << closed.toStdString();
  EXPECT_FALSE(closed.contains(QStringLiteral("Saldo Actual"))) << closed.toStdString();
}

TEST_F(FundQueryWindowsTest, TheMovementsQuerySumsTheTickedConceptsWithTheirDetail) {
  // An extra income on the query day: concept 01 sums 40000 + 1000 = 41000, shown as 410.00; the
  // 14th's 5000 is outside the day.
  Move(kQueryDay, 'I', 1000, "01", "", "");
  auto& window = Open<TFondoFijoMovs>();
  EXPECT_EQ(window.caption(), QStringLiteral("Consulta de Movimientos de Fondo fijo"));
  std::vector<std::string> items;
  for (const auto& node : window.oTVConceptos->model().root().children) {
    items.push_back(kit::ToCp1252(node->caption));
    EXPECT_FALSE(node->checked);
  }
  // The "B" concept is left out of the tree, and no node starts ticked.
  EXPECT_EQ(items, (std::vector<std::string>{"01- REPOSICION", "10- PAPELERIA", "5 - CAFETERIA"}));

  window.BtnBuscarClick();  // nothing ticked
  EXPECT_EQ(window.oArrayBrowse1->KeyCount(), 0u);

  kit::CheckTreeModel& model = window.oTVConceptos->model();
  // Ticks the second node and then the first; TickedConcepts still answers them in key order.
  for (size_t item : {1u, 0u}) {
    model.setData(model.IndexOf(model.root().children[item].get()), Qt::Checked, Qt::CheckStateRole);
  }
  EXPECT_EQ(window.TickedConcepts(), (std::vector<std::string>{"01", "10"}));
  window.BtnBuscarClick();
  EXPECT_EQ(Shown(window, 2), (std::vector<std::string>{"(01) REPOSICION", "(10) PAPELERIA"}));
  EXPECT_EQ(Shown(window, 5), (std::vector<std::string>{"410.00", "150.50"}));

  // Detail shows each concept's sum row followed by one row per movement; the 01 movements have no
  // receipt, so their cells are blank.
  Click(*window.oCBxDesglose);
  window.BtnBuscarClick();
  EXPECT_EQ(Headers(window), (std::vector<std::string>{"Fecha", "Concepto", "Beneficiario", "Comentario", "Monto $"}));
  EXPECT_EQ(Shown(window, 2),
            (std::vector<std::string>{"(01) REPOSICION", "", "", "(10) PAPELERIA", "FACTURA"}));
  // The raw cell keeps the five-blank indent that Shown trims away.
  EXPECT_EQ(kit::ToCp1252(window.oArrayBrowse1->view()->model()->index(4, 1).data().toString()), "     FACTURA");
  EXPECT_EQ(Shown(window, 5), (std::vector<std::string>{"410.00", "400.00", "10.00", "150.50", "150.50"}));
  EXPECT_EQ(CutCells(window), std::vector<std::string>());

  const QString text = Print(window, "movimientos");
  EXPECT_TRUE(text.contains(QStringLiteral("Consulta de Fondo Fijo"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("15 de Marzo de 2026")));
  EXPECT_FALSE(text.contains(QStringLiteral("Saldo Inicial")));
  for (const char* word : {"410.00", "150.50", "FACTURA", "REPOSICION DEL DIA"}) {
    EXPECT_TRUE(text.contains(QLatin1String(word))) << word;
  }
}

TEST_F(FundQueryWindowsTest, AMissingTableIsNamedAndTheReportsPrinterComesFromTheSettings) {
  // "Laser;No" names an installed printer, so the report goes to it.
  FundTables::SetSetting("LPT_Cortes", Value::Text("Laser;No"));
  auto& window = Open<TFondoFijoRConcepto>();
  window.BtnBuscarClick();
  EXPECT_FALSE(Print(window, "laser").isEmpty());
  ASSERT_NE(window.last_device(), nullptr);
  EXPECT_EQ(window.last_device()->printer_name(), QStringLiteral("Laser"));
  // A printer that is not installed keeps the one selected.
  FundTables::SetSetting("LPT_Cortes", Value::Text("Otra"));
  // "Otra" is not installed, so the printer already selected, Laser, is used.
  EXPECT_FALSE(Print(window, "otra").isEmpty());
  EXPECT_EQ(window.last_device()->printer_name(), QStringLiteral("Laser"));

  EXPECT_EQ(FundQueryWindow::MissingTable(), std::nullopt);
  tables_.headers().Close();
  // Once the headers table is closed, MissingTable names it in the message.
  EXPECT_EQ(FundQueryWindow::MissingTable(),
            std::optional<std::string>("No se pudo abrir la tabla FondFijo.\r\nUse Normalizaci\xF3n de Datos."));
}

// The texts and the numbers a workbook's cells hold, as openpyxl reads them.
struct BookCells {
  QStringList texts;
  std::vector<double> numbers;
};
// Collects every text cell and every numeric cell; other cell types are skipped.
BookCells ReadBook(const QString& path) {
  BookCells book;
  const QJsonObject cells = testing_support::ProbeWorkbook(path)["cells"].toObject();
  for (auto cell = cells.begin(); cell != cells.end(); ++cell) {
    const QJsonValue value = cell.value().toObject()["v"];
    if (value.isString()) book.texts << value.toString();
    if (value.isDouble()) book.numbers.push_back(value.toDouble());
  }
  return book;
}

TEST_F(FundQueryWindowsTest, BothQueriesSendTheirRowsToAWorkbook) {
  // Records the files handed over to be opened instead of starting a program.
  testing_support::FakeOpener opener;
  FundTables::SetSetting("DIR_Temp", Value::Text(folder_.path().string() + "/"));
  auto& concepts = Open<TFondoFijoRConcepto>();
  concepts.BtnBuscarClick();
  concepts.BtnExcelClick();
  ASSERT_EQ(opener.opened().size(), 1);
  BookCells book = ReadBook(opener.opened().front());
  for (const char* text : {"Consultas de Fondo Fijo", "Fecha", "Hora", "Ingreso $", "Egreso", "Saldo $", "FACTURA"}) {
    EXPECT_TRUE(book.texts.contains(QLatin1String(text))) << text << " " << book.texts.join('|').toStdString();
  }
  for (double amount : {400.0, 150.5, 1400.0, 1249.5}) {
    EXPECT_NE(std::count(book.numbers.begin(), book.numbers.end(), amount), 0) << amount;
  }
  // The empty amounts are blank cells, not zeros.
  EXPECT_EQ(std::count(book.numbers.begin(), book.numbers.end(), 0.0), 0);

  // Each title line's label in B, merged up to the column before the last; its amount a number
  // in the last column (that of "Saldo $"), right-aligned.
  const QJsonObject probe = testing_support::ProbeWorkbook(opener.opened().front());
  const QJsonObject cells = probe["cells"].toObject();
  // First cell key holding the text, or an empty QString, which kRef then fails to match and the
  // ASSERT stops.
  auto where = [&](const QString& text) {
    for (auto cell = cells.begin(); cell != cells.end(); ++cell) {
      if (cell.value().toObject()["v"].toString() == text) return cell.key();
    }
    return QString();
  };
  static const QRegularExpression kRef(QStringLiteral("^([A-Z]+)(\\d+)$"));
  const QRegularExpressionMatch last = kRef.match(where(QStringLiteral("Saldo $")));
  ASSERT_TRUE(last.hasMatch());
  // The second member is the column number, so second - 1 is the column before "Saldo $".
  const std::optional<std::pair<int, int>> last_ref = kit::sheet::ParseCellRef(last.captured(0).toStdString());
  ASSERT_TRUE(last_ref);
  const QString before_last = QString::fromStdString(kit::sheet::ColumnLetters(last_ref->second - 1));
  const struct {
    const char* label;
    double amount;
  } kTitles[] = {{"Saldo Inicial:", 1000}, {"     Ingresos:", 400}, {"      Egresos:", 150.5}, {" Saldo Actual:", 1249.5}};
  for (const auto& title : kTitles) {
    const QRegularExpressionMatch label = kRef.match(where(QLatin1String(title.label)));
    ASSERT_TRUE(label.hasMatch()) << title.label;
    EXPECT_EQ(label.captured(1), QStringLiteral("B")) << title.label;
    const QString row = label.captured(2);
    // The amount sits in the "Saldo $" column on the label's row.
    const QJsonObject amount = cells[last.captured(1) + row].toObject();
    EXPECT_EQ(amount["t"].toString(), QStringLiteral("n")) << title.label;
    EXPECT_EQ(amount["v"].toDouble(), title.amount) << title.label;
    EXPECT_EQ(amount["h"].toString(), QStringLiteral("right")) << title.label;
    EXPECT_EQ(amount["fmt"].toString(), QStringLiteral("#,##0.00")) << title.label;
    // The merge is written as B<row>:<column before last><row>.
    EXPECT_TRUE(probe["merges"].toArray().contains(QStringLiteral("B") + row + QLatin1Char(':') + before_last + row))
        << title.label << " " << QJsonDocument(probe["merges"].toArray()).toJson().toStdString();
  }

  auto& sums = Open<TFondoFijoMovs>();
  kit::CheckTreeModel& model = sums.oTVConceptos->model();
  // Ticks every concept in the tree.
  for (const auto& node : model.root().children) model.setData(model.IndexOf(node.get()), Qt::Checked, Qt::CheckStateRole);
  Click(*sums.oCBxDesglose);
  sums.BtnBuscarClick();
  sums.BtnExcelClick();
  ASSERT_EQ(opener.opened().size(), 2);
  book = ReadBook(opener.opened().back());
  EXPECT_TRUE(book.texts.contains(QStringLiteral("Consulta de Fondo Fijo")));
  EXPECT_TRUE(book.texts.contains(QStringLiteral("     FACTURA"))) << book.texts.join('|').toStdString();
  // Each amount appears twice: once in the concept's sum row and once in its one detail row.
  EXPECT_EQ(std::count(book.numbers.begin(), book.numbers.end(), 400.0), 2);
  EXPECT_EQ(std::count(book.numbers.begin(), book.numbers.end(), 150.5), 2);
}

// With no program registered for workbooks (xdg-mime over empty folders answers nothing) the
// query's workbook is written all the same into "Excel" beside the PDF folder, and one box says
// where.
TEST_F(FundQueryWindowsTest, WithoutASpreadsheetProgramTheQueryWorkbookIsKeptWhereTheBoxSays) {
  // Kept for the whole test so no workbook program is found.
  const auto xdg = WithoutWorkbookProgram();
  std::vector<QString> said;
  // The export's progress window goes by itself.
  testing_support::BoxDriver driver(
      [&said](QWidget* box) {
        said.push_back(testing_support::BoxText(box));
        box->close();
      },
      [](QWidget* box) { return testing_support::BoxText(box).startsWith(QStringLiteral("Documento:")); });
  auto& concepts = Open<TFondoFijoRConcepto>();
  concepts.BtnBuscarClick();
  concepts.BtnExcelClick();
  std::vector<std::filesystem::path> kept;
  // The workbook is kept in "Excel" beside the PDF folder instead of being opened.
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path() / "Excel")) kept.push_back(entry.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept.front().extension(), ".xlsx");
  // Named as the window and its dates, not after a table.
  EXPECT_EQ(kept.front().stem().string().rfind("Fondo Fijo 15 de Marzo de 2026", 0), 0u) << kept.front();
  ASSERT_EQ(said.size(), 1u);
  // The one box must name the kept file's full path.
  EXPECT_TRUE(said[0].contains(QString::fromStdString(kept.front().string()))) << said[0].toStdString();
  const BookCells book = ReadBook(QString::fromStdString(kept.front().string()));
  EXPECT_TRUE(book.texts.contains(QStringLiteral("Consultas de Fondo Fijo"))) << book.texts.join('|').toStdString();
  EXPECT_NE(std::count(book.numbers.begin(), book.numbers.end(), 150.5), 0);
}

// Each query's workbook, kept in "Excel" because no program shows workbooks, holds its dates as
// dates: every cell under "Fecha" a date cell shown dd/mm/yyyy, top to bottom the rows' days, and
// the header line that is one day alone a date cell too; a range's line stays its sentence. The
// amounts are numbers.
TEST_F(FundQueryWindowsTest, QueryWorkbooksHoldTheirDatesAsDates) {
  const auto xdg = WithoutWorkbookProgram();
  // The boxes saying where each workbook was kept are closed; the progress window goes by itself.
  testing_support::BoxDriver driver([](QWidget* box) { box->close(); }, [](QWidget* box) {
    return testing_support::BoxText(box).startsWith(QStringLiteral("Documento:"));
  });
  auto& concepts = Open<TFondoFijoRConcepto>();
  auto& sums = Open<TFondoFijoMovs>();
  kit::CheckTreeModel& tree = sums.oTVConceptos->model();
  for (const auto& node : tree.root().children) tree.setData(tree.IndexOf(node.get()), Qt::Checked, Qt::CheckStateRole);
  Click(*sums.oCBxDesglose);

  // Dates as the probe reports date cells, at midnight.
  const QString day = QStringLiteral("2026-03-15T00:00:00"), before = QStringLiteral("2026-03-14T00:00:00");
  const struct Case {
    const char* name;
    FundQueryWindow* window;
    bool range;  // from the 14th to the 15th, else the 15th alone
    QStringList dates;
    std::vector<double> amounts;
  } cases[] = {
      {"conceptos, un día", &concepts, false, {day, day}, {400, 150.5, 1400, 1249.5}},
      {"conceptos, dos días", &concepts, true, {before, day, day}, {50, 400, 150.5, 1299.5}},
      {"movimientos, un día", &sums, false, {day, day, day, day}, {400, 150.5}},
      {"movimientos, dos días", &sums, true, {before, before, day, day, day}, {450, 50, 400, 150.5}},
  };
  // Paths already seen, so each case picks out only the workbook it just wrote.
  std::set<std::filesystem::path> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clicking flips the box, so it is clicked only when its state differs from the case.
    if (c.window->oCbxCiclo->checked() != c.range) Click(*c.window->oCbxCiclo);
    c.window->oFechaIni->SetDate(c.range ? xbase::MakeDate(2026, 3, 14) : kQueryDay);
    c.window->oFechaFin->SetDate(kQueryDay);
    Click(*c.window->oBtnBuscar);
    // Exports through the window's option named "Exportar a Excel".
    funds_testing::QueryOption(*c.window, QStringLiteral("Exportar a Excel"));
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path() / "Excel")) {
      if (seen.insert(entry.path()).second) kept.push_back(entry.path());
    }
    ASSERT_EQ(kept.size(), 1u);
    const QString path = QString::fromStdString(kept.front().string());
    const QJsonObject cells = testing_support::ProbeWorkbook(path)["cells"].toObject();
    auto at = [&cells](const QString& column, int row) { return cells[column + QString::number(row)].toObject(); };

    // The second header line.
    const QJsonObject header = at(QStringLiteral("B"), 2);
    if (c.range) {
      EXPECT_EQ(header["t"].toString(), QStringLiteral("s"));
      EXPECT_EQ(header["v"].toString(), QStringLiteral("de 14 de Marzo de 2026 al 15 de Marzo de 2026"));
    } else {
      EXPECT_EQ(header["t"].toString(), QStringLiteral("d"));
      EXPECT_EQ(header["v"].toString(), day);
      EXPECT_EQ(header["fmt"].toString(), QStringLiteral("dd/mm/yyyy"));
    }

    // The "Fecha" column from two rows below its title to the last row.
    int title_row = 0;
    // The "Fecha" title is searched for in column B within the first 12 rows; the dates start two
    // rows below it and run until a cell without a value.
    for (int row = 1; row <= 12 && title_row == 0; ++row) {
      if (at(QStringLiteral("B"), row)["v"].toString() == QStringLiteral("Fecha")) title_row = row;
    }
    ASSERT_NE(title_row, 0);
    QStringList dates;
    for (int row = title_row + 2; at(QStringLiteral("B"), row).contains(QStringLiteral("v")); ++row) {
      const QJsonObject date = at(QStringLiteral("B"), row);
      EXPECT_EQ(date["t"].toString(), QStringLiteral("d")) << row;
      EXPECT_EQ(date["fmt"].toString(), QStringLiteral("dd/mm/yyyy")) << row;
      EXPECT_EQ(date["h"].toString(), QStringLiteral("center")) << row;
      dates << date["v"].toString();
    }
    EXPECT_EQ(dates, c.dates);
    const BookCells book = ReadBook(path);
    for (double amount : c.amounts) {
      EXPECT_NE(std::count(book.numbers.begin(), book.numbers.end(), amount), 0) << amount;
    }
  }
}

// Pictures of both windows holding a search's rows, for a person to look at: written to
// <build>/screenshots.
TEST_F(FundQueryWindowsTest, Screenshots) {
  // FONDO_BINARY_DIR comes from the build, so the pictures land in the build folder.
  const std::filesystem::path folder = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  auto& concepts = Open<TFondoFijoRConcepto>();
  concepts.widget()->resize(1100, 560);
  concepts.BtnBuscarClick();
  QApplication::processEvents();
  // At 1100 by 560 no label or grid cell may be cut before the picture is taken.
  EXPECT_EQ(testing_support::CutTexts(concepts.widget()), std::vector<std::string>());
  EXPECT_EQ(CutCells(concepts), std::vector<std::string>());
  // grab renders the window and save writes it as PNG, answering false on failure.
  EXPECT_TRUE(concepts.widget()->grab().save(QString::fromStdString((folder / "query_by_concept.png").string())));

  auto& sums = Open<TFondoFijoMovs>();
  sums.widget()->resize(1100, 560);
  kit::CheckTreeModel& model = sums.oTVConceptos->model();
  for (const auto& node : model.root().children) model.setData(model.IndexOf(node.get()), Qt::Checked, Qt::CheckStateRole);
  Click(*sums.oCBxDesglose);
  sums.BtnBuscarClick();
  QApplication::processEvents();
  // The detailed sums layout must fit the same size with no cut text.
  EXPECT_EQ(testing_support::CutTexts(sums.widget()), std::vector<std::string>());
  EXPECT_EQ(CutCells(sums), std::vector<std::string>());
  EXPECT_TRUE(sums.widget()->grab().save(QString::fromStdString((folder / "query_sums_by_concept.png").string())));
}

}  // namespace
