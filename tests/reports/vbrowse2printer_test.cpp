// Grid printing: the report built from a grid's visible columns (headless, on real grids), and
// the dialog "Impresión de Vista" printing a dataset grid over a DBF table to a PDF read back
// with pdftotext, refusing names that are not plain file names, choosing the printer and saying
// a failed print while it stays open.

#include "reports/vbrowse2printer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolButton>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/kit/forms/x_form.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/report/x_rpt_parts.h"
#include "platform/os/debug_output.h"
#include "print_test_support.h"
#include "reports/browse_print_report.h"
#include "reports/scanobject.h"
#include "reports/tarrayreport.h"
#include "reports/tprinter.h"
#include "reports/trptcolumn.h"
#include "screen/controls/tcheckbox.h"
#include "screen/controls/tedit.h"
#include "screen/controls/tglassbtn.h"
#include "screen/controls/tlistbox.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "screen/grids/tarraybrowse.h"
#include "screen/grids/tbrwcolumn.h"
#include "screen/grids/tdbbrowse.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace {

using xbase::Value;

constexpr int kRecords = 150;

// "IMPORTE" of record n: n * 10.25.
QString AmountText(int record) {
  const int64_t cents = int64_t(record) * 1025;
  QString units = QString::number(cents / 100);
  for (qsizetype at = units.size() - 3; at > 0; at -= 3) units.insert(at, QLatin1Char(','));
  return units + QLatin1Char('.') + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
}

class VBrowse2PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
    ResetAppData();
    AppData().AddData("DIR_PDF", Value::Text((folder_.path() / "pdf").string() + "/"));
    InstallPrintClasses();
    printer_ = std::static_pointer_cast<TPrinter>(kit::Printer());
    printer_->Set("nPaperSizeType", Value::Integer(1));
    owner_ = std::make_shared<kit::XForm>();
    owner_->New();
    owner_->SetClientSize(600, 400);
  }
  void TearDown() override {
    owner_->Close(true);
    kit::ResetPrinter();
    ResetAppData();
    QLocale::setDefault(QLocale::c());
  }

  // The table "Gastos": CLAVE "001".., NOMBRE, OCULTO "SECRETO" (a hidden column), IMPORTE.
  std::shared_ptr<TDBFDataSet> GastosTable() {
    const std::string path = folder_.File("gastos.dbf");
    const std::vector<dbf::FieldSpec> fields = {{"CLAVE", dbf::FieldType::kCharacter, 4, 0},
                                                {"NOMBRE", dbf::FieldType::kCharacter, 20, 0},
                                                {"OCULTO", dbf::FieldType::kCharacter, 10, 0},
                                                {"IMPORTE", dbf::FieldType::kNumeric, 12, 2}};
    {
      EXPECT_TRUE(dbf::Table::Create(os::Env::Default(), path, fields).ok());
      std::unique_ptr<dbf::Table> table;
      EXPECT_TRUE(dbf::Table::Open(os::Env::Default(), path, {dbf::OpenMode::kExclusive, false}, table).ok());
      for (int record = 1; record <= kRecords; ++record) {
        std::string bytes = dbf::BlankRecord(table->header());
        dbf::PutFieldBytes(table->fields()[0], bytes, QStringLiteral("%1").arg(record, 3, 10, QLatin1Char('0')).toStdString());
        dbf::PutFieldBytes(table->fields()[1], bytes, "GASTO " + std::to_string(1000 + record));
        dbf::PutFieldBytes(table->fields()[2], bytes, "SECRETO");
        EXPECT_TRUE(dbf::WriteNumber(table->fields()[3], bytes, record * 10.25).ok());
        uint32_t number = 0;
        EXPECT_TRUE(table->AppendRecord(bytes, number).ok());
      }
    }
    auto source = std::make_shared<TCdxDataSource>(folder_.path().string());
    auto dataset = std::make_shared<TDBFDataSet>(source, "Gastos");
    EXPECT_TRUE(dataset->Open().ok());
    return dataset;
  }

  // A dataset grid over "Gastos" in the owner window (its oDBBrowse1 and oDataSet): OCULTO
  // hidden, IMPORTE with a picture and its total in the footer, left aligned.
  std::shared_ptr<TDBBrowse> GastosGrid(const std::shared_ptr<TDBFDataSet>& dataset) {
    auto grid = kit::CreateControl<TDBBrowse>(*owner_);
    grid->SetBounds(0, 0, 600, 400);
    grid->SetDataSet(dataset);
    grid->aCols()[2]->lVisible = false;
    grid->aCols()[3]->cPicture = QStringLiteral("9,999,999.99");
    grid->aCols()[3]->nAlignment = 0;
    grid->aCols()[3]->cFooter = QStringLiteral("1,234.50");
    owner_->AddData("oDBBrowse1", Value::FromObject(grid));
    owner_->AddData("oDataSet", Value::FromObject(dataset));
    owner_->Show();
    QApplication::processEvents();
    return grid;
  }

  std::shared_ptr<VBrowse2Printer> OpenDialog() {
    auto dialog = std::make_shared<VBrowse2Printer>();
    dialog->New(owner_);
    return dialog;
  }

  // Clicks "Imprimir"; the texts of the boxes shown meanwhile go to `said` (each answered).
  bool Print(VBrowse2Printer& dialog) {
    testing_support::BoxDriver driver(
        [this](QWidget* box) {
          said.push_back(testing_support::BoxText(box).toStdString());
          box->close();
        },
        [](QWidget* box) { return testing_support::Button(box, QString::fromUtf8("Parar impresión")) != nullptr; });
    return dialog.BtnBmp2Click();
  }

  std::filesystem::path PdfFolder() const { return folder_.path() / "pdf"; }

  testing_support::QtApplication application_;
  testing_support::TempFolder folder_;
  testing_support::FilePrintersInPlace printers_{std::make_unique<testing_support::FilePrinters>(
      folder_.path(), QStringList{QStringLiteral("Laser"), QStringLiteral("Oficina"), QStringLiteral("Roto")},
      QStringLiteral("Laser"), QStringList{QStringLiteral("Roto")})};
  std::shared_ptr<TPrinter> printer_;
  std::shared_ptr<kit::XForm> owner_;
  std::vector<std::string> said;
};

// The columns of an array grid, sized by the type of their first row's value; the hidden one
// is left out and the order kept.
TEST_F(VBrowse2PrinterTest, ArrayGridColumnsAreSizedByTheirType) {
  auto grid = kit::CreateControl<TArrayBrowse>(*owner_);
  XArrayBrowse::Rows rows;
  rows.push_back({Value::Text("  corto  "), Value::Number(12.5, 2), Value::FromDate(xbase::Date{2461056}),
                  Value::Logical(true), Value::Text("uno\r\ndos\ntres"), Value::Text("oculto")});
  rows.push_back({Value::Text("el mas largo de todos   "), Value::Number(3, 2), Value::FromDate(xbase::Date{2461073}),
                  Value::Logical(false), Value::Text("x"), Value::Text("oculto")});
  grid->SetArray(std::move(rows), {QStringLiteral("Nombre"), QStringLiteral("Importe"), QStringLiteral("Fecha"),
                                   QStringLiteral("Pagado al proveedor"), QStringLiteral("Notas"), QStringLiteral("Oculta")});
  for (const auto& column : grid->aCols()) column->nWidth = 50;
  grid->aCols()[1]->cPicture = QStringLiteral("99,999.99");
  grid->aCols()[1]->nAlignment = 6;
  grid->aCols()[1]->cFooter = QStringLiteral("15.50");
  grid->aCols()[5]->lVisible = false;
  BrowseSource source{grid, nullptr, ""};
  auto visible = VisibleBrowseColumns(source);
  ASSERT_EQ(visible.size(), 5u);

  auto report = BrowsePrintReport(source, {"  Mi titulo  ", Value(), Value(), false, false});
  const std::vector<kit::XRptColumn*> columns = report->columns();
  ASSERT_EQ(columns.size(), 5u);
  struct Expected {
    int char_size, alignment, data_lines;
    bool total;
    std::vector<std::string> printed;  // what the column prints, its total included
  };
  const Expected expected[] = {
      {21, 0, 1, false, {"  corto  ", "el mas largo de todos   "}},  // "C": the longest trimmed value
      {9, 2, 1, true, {"    12.50", "     3.00", "    15.50"}},     // "N": the picture, right-aligned
      {10, 0, 1, false, {"15/01/2026", "01/02/2026"}},               // "D"
      {19, 0, 1, false, {".T.", ".F."}},                             // "L": 2, but never less than the header
      {13, 0, 1, false, {"uno\r\ndos\ntres", "x"}},                 // a text with line breaks is still "C"
  };
  for (size_t index = 0; index < columns.size(); ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(columns[index]->nCharSize, expected[index].char_size);
    EXPECT_EQ(columns[index]->nAlignment, expected[index].alignment);
    EXPECT_EQ(columns[index]->data_lines(), expected[index].data_lines);
    EXPECT_EQ(columns[index]->lTotal, expected[index].total);
    EXPECT_EQ(columns[index]->nDataFont, 2);
    EXPECT_EQ(columns[index]->nTitleFont, 1);
    // The width is not the grid's: the report fits the column to what it prints.
    EXPECT_EQ(columns[index]->nWidth, 0);
    std::vector<std::string> printed = static_cast<TRptColumn*>(columns[index])->fit_texts;
    std::vector<std::string> wanted = expected[index].printed;
    std::sort(printed.begin(), printed.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(printed, wanted);
  }
  EXPECT_EQ(kit::ReportText(kit::EvalWith(report->aHeader.array().front(), Value())), "Mi titulo");
  EXPECT_EQ(report->cJobName, "Impresi\xF3n de Vista");
  EXPECT_EQ(report->nTitleDnLine, 3);
}

// A dataset grid: a text column is as long as the first record's value; a column without a
// field prints nothing of its own; the job is the alias.
TEST_F(VBrowse2PrinterTest, DataSetGridColumnsReadTheFirstRecordAndTheFields) {
  auto dataset = GastosTable();
  auto grid = GastosGrid(dataset);
  auto calculated = std::make_shared<TDBBrwColumn>();
  calculated->cHeader = QStringLiteral("Calc");
  grid->AddCol(calculated, false);
  dataset->data_set()->GoTo(40);
  BrowseSource source = OwnerBrowseSource(Value::FromObject(owner_));
  ASSERT_EQ(source.grid, grid);
  ASSERT_EQ(source.dataset, dataset);
  auto report = BrowsePrintReport(source, {"Gastos", Value(), Value(), false, false});
  const std::vector<kit::XRptColumn*> columns = report->columns();
  ASSERT_EQ(columns.size(), 4u);
  EXPECT_EQ(columns[0]->nCharSize, 5);   // CLAVE C 4, but the header "CLAVE"
  EXPECT_EQ(columns[1]->nCharSize, 20);  // NOMBRE C 20
  EXPECT_EQ(columns[2]->nCharSize, 12);  // the picture "9,999,999.99"
  EXPECT_EQ(columns[2]->nAlignment, 2);
  EXPECT_EQ(columns[3]->nCharSize, 4);   // no field: the header
  EXPECT_EQ(report->cJobName, "GASTOS");
  EXPECT_EQ(dataset->data_set()->RecNo(), 40u);
  EXPECT_TRUE(dataset->lUpdLinked());

  // A window with a caption names the job (the preview's and the PDF's title) after it.
  owner_->SetCaption(QStringLiteral(" Gastos de Caja "));
  EXPECT_EQ(BrowsePrintReport(OwnerBrowseSource(Value::FromObject(owner_)), {"Gastos", Value(), Value(), false, false})
                ->cJobName,
            "Gastos de Caja");
}

// A general field prints one data line per line of the first record's value.
TEST_F(VBrowse2PrinterTest, GeneralFieldPrintsOneLinePerLineOfTheFirstRecord) {
  const std::string path = folder_.File("notas.dbf");
  // Made as a memo field, then marked general (type byte of the first field descriptor), as
  // other tools write it.
  ASSERT_TRUE(dbf::Table::Create(os::Env::Default(), path, {{"NOTA", dbf::FieldType::kMemo, 10, 0}}).ok());
  {
    std::unique_ptr<dbf::Table> table;
    ASSERT_TRUE(dbf::Table::Open(os::Env::Default(), path, {dbf::OpenMode::kExclusive, false}, table).ok());
    for (const char* note : {"uno\r\ndos\r\ntres", "solo"}) {
      uint32_t number = 0;
      ASSERT_TRUE(table->AppendRecord(dbf::BlankRecord(table->header()), number).ok());
      ASSERT_TRUE(table->WriteMemo(number, 0, note).ok());
    }
  }
  {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(32 + 11);
    file.put('G');
  }
  auto notes = std::make_shared<TDBFDataSet>(std::make_shared<TCdxDataSource>(folder_.path().string()), "Notas");
  ASSERT_TRUE(notes->Open().ok());
  auto grid = kit::CreateControl<TDBBrowse>(*owner_);
  grid->SetDataSet(notes);
  grid->aCols()[0]->nWidth = 70;
  notes->data_set()->GoBottom();
  BrowseSource source{grid, notes, ""};
  auto report = BrowsePrintReport(source, {"Notas", Value(), Value(), false, false});
  ASSERT_EQ(report->columns().size(), 1u);
  kit::XRptColumn& column = *report->columns().front();
  ASSERT_EQ(column.data_lines(), 3);
  EXPECT_EQ(column.nCharSize, 4);  // "uno", but the header "NOTA"
  // Fitted to every line of every record.
  std::vector<std::string> printed = static_cast<TRptColumn&>(column).fit_texts;
  std::sort(printed.begin(), printed.end());
  EXPECT_EQ(printed, (std::vector<std::string>{"dos", "solo", "tres", "uno"}));
  notes->data_set()->GoTop();
  std::vector<std::string> lines;
  for (const Value& line : column.aData.array()) lines.push_back(kit::ReportText(kit::EvalWith(line, Value())));
  EXPECT_EQ(lines, (std::vector<std::string>{"uno", "dos", "tres"}));
}

// "Generar PDF" with the name "lista": the title, the visible columns only, the amounts
// right-aligned, each page's total the grid's footer; the grid stays on its record and later
// prints go to paper again.
TEST_F(VBrowse2PrinterTest, GenerarPdfWritesThePdfFolderFileOfWhatTheGridShows) {
  auto dataset = GastosTable();
  auto grid = GastosGrid(dataset);
  dataset->data_set()->GoTo(77);
  grid->Refresh(false);
  const uint64_t key_before = grid->nKeyNo;

  auto dialog = OpenDialog();
  EXPECT_FALSE(dataset->lUpdLinked());  // the grid does not follow while the dialog is open
  dialog->oEdit1->SetText(QStringLiteral("  Lista de Gastos  "));
  dialog->oGenPDF->SetChecked(true);
  dialog->GenPDFChange();
  EXPECT_TRUE(dialog->oEdit2->enabled());
  dialog->oEdit2->SetText(QStringLiteral(" lista "));
  ASSERT_TRUE(Print(*dialog));
  const std::filesystem::path file = PdfFolder() / "lista.PDF";
  EXPECT_EQ(said, std::vector<std::string>{"El PDF se guard\xC3\xB3 en:\r\n" + file.string()});
  EXPECT_EQ(dialog->modal_result(), kit::kResultOk);
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(dialog->cPDFFile, (PdfFolder() / "lista.PDF").string());
  EXPECT_FALSE(printer_->Get("lToPDF").logical());

  const QString text = testing_support::RunTool(
      QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QString::fromStdString(file.string()), QStringLiteral("-")});
  EXPECT_TRUE(text.contains(QStringLiteral("Lista de Gastos")));
  for (const char* head : {"CLAVE", "NOMBRE", "IMPORTE"}) EXPECT_TRUE(text.contains(QLatin1String(head))) << head;
  EXPECT_FALSE(text.contains(QStringLiteral("OCULTO")));
  EXPECT_FALSE(text.contains(QStringLiteral("SECRETO")));
  for (int record = 1; record <= kRecords; ++record) {
    EXPECT_TRUE(text.contains(QStringLiteral("GASTO %1").arg(1000 + record))) << record;
  }
  const auto pages = testing_support::PdfWords(file);
  ASSERT_GE(pages.size(), 2u);
  // Every page ends with its total, the footer's amount; the amounts share their right edge.
  EXPECT_EQ(int(text.count(QStringLiteral("1,234.50"))), int(pages.size()));
  double right_edge = -1;
  for (const auto& word : pages.front()) {
    if (word.text != AmountText(1) && word.text != AmountText(99) && word.text != QStringLiteral("1,234.50")) continue;
    if (right_edge < 0) right_edge = word.x_max;
    EXPECT_NEAR(word.x_max, right_edge, 1.0) << word.text.toStdString();
  }
  EXPECT_GT(right_edge, 0);

  dialog->Close(true);
  EXPECT_EQ(dataset->data_set()->RecNo(), 77u);
  EXPECT_EQ(grid->nKeyNo, key_before);
  EXPECT_TRUE(dataset->lUpdLinked());
}

// Names that are not a plain file name are refused with their box; nothing is written and the
// dialog stays open.
TEST_F(VBrowse2PrinterTest, PdfNamesThatAreNotPlainFileNamesAreRefused) {
  auto dataset = GastosTable();
  GastosGrid(dataset);
  const std::string empty = "Ingrese el Nombre del archivo PDF a generar";
  const std::string bad = "El nombre del archivo PDF no es v\xC3\xA1lido: escriba solo un nombre, sin carpetas.";
  const std::pair<const char*, std::string> cases[] = {
      {"", empty},     {"   ", empty}, {"../x", bad}, {"a/b", bad}, {"a\\b", bad},
      {".", bad},      {"..", bad},   {"x\ty", bad},  {"/etc/x", bad},
  };
  auto dialog = OpenDialog();
  dialog->oGenPDF->SetChecked(true);
  dialog->GenPDFChange();
  for (const auto& [name, box] : cases) {
    SCOPED_TRACE(name);
    said.clear();
    dialog->oEdit2->SetText(QString::fromUtf8(name));
    EXPECT_FALSE(Print(*dialog));
    EXPECT_EQ(said, std::vector<std::string>{box});
    EXPECT_EQ(dialog->modal_result(), kit::kResultNone);
  }
  EXPECT_FALSE(std::filesystem::exists(PdfFolder()));
  EXPECT_EQ(PdfNameRefusal("lista"), "");
  EXPECT_EQ(PdfNameRefusal("lista.pdf"), "");
  // Unticked, the name empties and is no longer checked.
  dialog->oGenPDF->SetChecked(false);
  dialog->GenPDFChange();
  EXPECT_EQ(dialog->oEdit2->text(), QString());
  EXPECT_FALSE(dialog->oEdit2->enabled());
  EXPECT_TRUE(dialog->Edit2Exit());
}

// The list shows the printers with the current one; a choice is the program's printer for later
// prints, after the dialog too. A printer that fails says so and the dialog stays open.
TEST_F(VBrowse2PrinterTest, TheChosenPrinterTakesLaterPrintsAndAFailedPrintKeepsTheDialog) {
  auto dataset = GastosTable();
  GastosGrid(dataset);
  auto dialog = OpenDialog();
  EXPECT_EQ(dialog->oListbox1->items(), (QStringList{QStringLiteral("Laser"), QStringLiteral("Oficina"), QStringLiteral("Roto")}));
  EXPECT_EQ(dialog->oListbox1->selected_index(), 0);

  dialog->oListbox1->Select(2);
  dialog->Listbox1Change();
  EXPECT_FALSE(Print(*dialog));
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said.front().find("Roto"), std::string::npos) << said.front();
  EXPECT_EQ(dialog->modal_result(), kit::kResultNone);
  EXPECT_TRUE(dialog->oBtnBmp2->enabled());
  EXPECT_TRUE(dialog->oListbox1->enabled());

  said.clear();
  dialog->oListbox1->Select(1);
  dialog->Listbox1Change();
  ASSERT_TRUE(Print(*dialog));
  EXPECT_EQ(said, std::vector<std::string>());
  const auto& printers = printers_.printers();
  EXPECT_TRUE(std::filesystem::exists(printers.OutputOf(QStringLiteral("Oficina"))));
  EXPECT_FALSE(std::filesystem::exists(printers.OutputOf(QStringLiteral("Laser"))));
  dialog->Close(true);

  std::filesystem::remove(printers.OutputOf(QStringLiteral("Oficina")));
  auto next = OpenDialog();
  EXPECT_EQ(next->oListbox1->selected_index(), 1);
  ASSERT_TRUE(Print(*next));
  EXPECT_TRUE(std::filesystem::exists(printers.OutputOf(QStringLiteral("Oficina"))));
  EXPECT_FALSE(std::filesystem::exists(printers.OutputOf(QStringLiteral("Laser"))));
}

// A PDF that cannot be written is said, and the dialog stays open.
TEST_F(VBrowse2PrinterTest, APdfThatCannotBeWrittenIsSaid) {
  auto dataset = GastosTable();
  GastosGrid(dataset);
  std::ofstream(folder_.File("archivo")) << "x";
  AppData().Set("DIR_PDF", Value::Text(folder_.File("archivo") + "/"));
  auto dialog = OpenDialog();
  dialog->oGenPDF->SetChecked(true);
  dialog->GenPDFChange();
  dialog->oEdit2->SetText(QStringLiteral("lista"));
  EXPECT_FALSE(Print(*dialog));
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said.front().rfind("No se pudo generar el archivo PDF ", 0), 0u) << said.front();
  EXPECT_EQ(dialog->modal_result(), kit::kResultNone);
  EXPECT_TRUE(dialog->oEdit2->enabled());
  EXPECT_FALSE(printer_->Get("lToPDF").logical());
}

TEST_F(VBrowse2PrinterTest, ScanObjectListsTheMembersMethodsAndValues) {
  const std::string log = folder_.File("debug.log");
  os::SetDebugFile(log);
  auto object = std::make_shared<xbase::Object>();
  object->AddData("cNombre", Value::Text("Caja"));
  object->AddData("aLista", Value::NewArray());
  SCANOBJECT(Value::FromObject(object), "oCaja");
  SCANOBJECT(Value::Text("no es objeto"), "x");
  os::SetDebugFile("");
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"Object name: oCaja", "DATA name: cNombre", "DATA name: aLista",
                                             "DATA name: cNombre", "    value: Caja", "DATA name: aLista",
                                             "    value: {...} (0)"}));
}

// "Configurar Página" opens the page set-up of the printout's printer, also when no printer is
// installed (the PDF is laid out all the same); the paper, orientation and margins chosen there
// are those of the printed pages, read back with pdfinfo and pdftotext.
TEST_F(VBrowse2PrinterTest, ThePageSetUpChosenIsWhatPrints) {
  auto dataset = GastosTable();
  GastosGrid(dataset);
  constexpr double kPointsPerMm = 72 / 25.4;
  // Chosen in millimetres: left 40, top 30, right 25, bottom 20 on an A4 sheet in landscape.
  const double left = 40 * kPointsPerMm, top = 30 * kPointsPerMm;
  const double right = (297 - 25) * kPointsPerMm, bottom = (210 - 20) * kPointsPerMm;
  for (const bool with_printers : {true, false}) {
    SCOPED_TRACE(with_printers ? "printers" : "no printer");
    if (!with_printers) kit::SetPrinterCatalogue(std::make_unique<testing_support::FilePrinters>(folder_.path(), QStringList()));
    InstallPrintClasses();
    printer_ = std::static_pointer_cast<TPrinter>(kit::Printer());
    auto dialog = OpenDialog();
    dialog->Show();
    QApplication::processEvents();
    bool shown = false;
    {
      testing_support::BoxDriver driver([&](QWidget* box) {
        auto* setup = qobject_cast<QPageSetupDialog*>(box);
        if (setup == nullptr) {
          box->close();
          return;
        }
        shown = true;
        auto* sizes = box->findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
        sizes->setCurrentIndex(sizes->findText(QStringLiteral("A4")));
        box->findChild<QRadioButton*>(QStringLiteral("landscape"))->click();
        box->findChild<QComboBox*>(QStringLiteral("unitCombo"))->setCurrentIndex(0);  // millimetres
        for (const auto& [name, value] : {std::pair{"leftMargin", 40}, {"topMargin", 30}, {"rightMargin", 25}, {"bottomMargin", 20}}) {
          box->findChild<QDoubleSpinBox*>(QString::fromLatin1(name))->setValue(value);
        }
        setup->accept();
      });
      qobject_cast<QAbstractButton*>(dialog->oBtnBmp3->widget())->click();
    }
    ASSERT_TRUE(shown);
    EXPECT_EQ(dialog->oListbox1->selected_index(), with_printers ? 0 : -1);
    dialog->oGenPDF->SetChecked(true);
    dialog->GenPDFChange();
    dialog->oEdit2->SetText(QStringLiteral("apaisado"));
    ASSERT_TRUE(Print(*dialog));
    const std::filesystem::path file = PdfFolder() / "apaisado.PDF";
    EXPECT_EQ(testing_support::PdfInfo(file, QStringLiteral("Page size")), QStringLiteral("842 x 595 pts (A4)"));
    const auto pages = testing_support::PdfWords(file);
    ASSERT_GE(pages.size(), 2u);
    double leftmost = 1e9, topmost = 1e9, rightmost = 0, lowest = 0;
    for (const auto& page : pages) {
      for (const auto& word : page) {
        leftmost = std::min(leftmost, word.x_min);
        topmost = std::min(topmost, word.y_min);
        rightmost = std::max(rightmost, word.x_max);
        lowest = std::max(lowest, word.y_max);
      }
    }
    EXPECT_GE(leftmost, left);
    EXPECT_GE(topmost, top);
    EXPECT_LE(rightmost, right);
    EXPECT_LE(lowest, bottom);
    // The rows fill the page down to the bottom margin (a report laid on the whole sheet would
    // stop short of it or run past it).
    EXPECT_GT(lowest, bottom - 40);
    std::filesystem::remove(file);
    dialog->Close(true);
  }

  // Printed from the preview, the pages go on the paper chosen, not on the printer's own.
  auto laser = std::make_unique<testing_support::FilePrinters>(folder_.path(), QStringList{QStringLiteral("Laser")});
  const std::filesystem::path printed = laser->OutputOf(QStringLiteral("Laser"));
  kit::SetPrinterCatalogue(std::move(laser));
  auto dialog = OpenDialog();
  dialog->oPreliminar->SetChecked(true);
  {
    testing_support::BoxDriver driver(
        [](QWidget* box) {
          if (auto* print = box->findChild<QToolButton*>(QStringLiteral("XA_BMP_PRINTER"))) print->click();
          box->close();
        },
        [](QWidget* box) { return testing_support::Button(box, QString::fromUtf8("Parar impresión")) != nullptr; });
    ASSERT_TRUE(dialog->BtnBmp2Click());
  }
  EXPECT_EQ(testing_support::PdfInfo(printed, QStringLiteral("Page size")), QStringLiteral("842 x 595 pts (A4)"));
}

// Ticking "Generar PDF" asks for the name at once: proposed from the title as a file name, in
// focus and selected. The PDF is written under it in the PDF folder, and a box says where.
TEST_F(VBrowse2PrinterTest, GenerarPdfProposesTheNameAndSaysWhereItWroteThePdf) {
  auto dataset = GastosTable();
  GastosGrid(dataset);
  auto dialog = OpenDialog();
  dialog->Show();
  QApplication::processEvents();
  dialog->oEdit1->SetText(QStringLiteral("  Gastos: 12/2026 <Caja> ... "));
  auto* check = qobject_cast<QAbstractButton*>(dialog->oGenPDF->widget());
  ASSERT_NE(check, nullptr);
  check->click();
  QApplication::processEvents();
  auto* name = qobject_cast<QLineEdit*>(dialog->oEdit2->widget());
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), QStringLiteral("Gastos_ 12_2026 _Caja_"));
  EXPECT_EQ(dialog->widget()->focusWidget(), name);
  EXPECT_EQ(name->selectedText(), name->text());
  const std::filesystem::path shots = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(shots);
  EXPECT_TRUE(dialog->widget()->grab().save(QString::fromStdString((shots / "vbrowse2printer_pdf.png").string())));

  ASSERT_TRUE(Print(*dialog));
  const std::filesystem::path file = PdfFolder() / "Gastos_ 12_2026 _Caja_.PDF";
  EXPECT_EQ(said, std::vector<std::string>{"El PDF se guard\xC3\xB3 en:\r\n" + file.string()});
  EXPECT_TRUE(testing_support::RunTool(QStringLiteral("pdftotext"), {QString::fromStdString(file.string()), QStringLiteral("-")})
                  .contains(QStringLiteral("Gastos: 12/2026 <Caja> ...")));

  // A name emptied again is still refused before anything is printed.
  auto again = OpenDialog();
  again->oGenPDF->SetChecked(true);
  again->GenPDFChange();
  EXPECT_EQ(again->oEdit2->text(), QString::fromUtf8("Impresión de Vista"));
  again->oEdit2->SetText(QString());
  said.clear();
  EXPECT_FALSE(Print(*again));
  EXPECT_EQ(said, std::vector<std::string>{"Ingrese el Nombre del archivo PDF a generar"});
}

}  // namespace
