// Grid to spreadsheet: the dialog "Exportar datos a Excel" over a dataset grid, the workbook it
// shows read back with python3-openpyxl; without a spreadsheet program, the workbook kept.

#include "reports/vbrowse2excel.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/kit/forms/x_form.h"
#include "reports/browse_sheet_export.h"
#include "screen/controls/tedit.h"
#include "screen/data/tmemdataset.h"
#include "screen/data/vexcel.h"
#include "screen/grids/tbrwcolumn.h"
#include "screen/grids/tdbbrowse.h"
#include "support/environment.h"
#include "support/fake_opener.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"
#include "support/workbook_probe.h"

namespace {

using xbase::Value;

// 40 characters, three of them refused in sheet names.
constexpr const char* kLongAlias = "GASTOS_DEL_PERIODO[2026]:REVISADO_CAJA_1";

class VBrowse2ExcelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAppData();
    // The folder is made with the trailing-slash path stored in DIR_Temp. The first export is
    // expected to leave exactly one .xlsx file there.
    AppData().AddData("DIR_Temp", Value::Text((folder_.path() / "temp").string() + "/"));
    std::filesystem::create_directories(folder_.path() / "temp");
    // The name is given as single-byte escapes. Cell A1 is compared against its UTF-8 form, so the
    // export has to convert it.
    AppData().AddData("EMPRESA_Nombre", Value::Text("Comercial N\xFA\xF1" "ez"));
    owner_ = std::make_shared<kit::XForm>();
    owner_->New();
    // CLAVE, FORMULA, IMPORTE, FECHA, PAGADO; a column of its own (no field) and a hidden one.
    rows_ = std::make_shared<TMemDataSet>(kLongAlias);
    EXPECT_TRUE(rows_->Field("CLAVE", Value::Text(""), 'C', 4));
    EXPECT_TRUE(rows_->Field("FORMULA", Value::Text(""), 'C', 10));
    EXPECT_TRUE(rows_->Field("IMPORTE", Value::Number(0, 2), 'N', 12, 2));
    EXPECT_TRUE(rows_->Field("FECHA", Value::FromDate(xbase::Date{}), 'D'));
    EXPECT_TRUE(rows_->Field("PAGADO", Value::Logical(false), 'L'));
    EXPECT_TRUE(rows_->Field("OCULTO", Value::Text(""), 'C', 8));
    const struct {
      const char* clave;
      const char* formula;
      double importe;
      int32_t julian;
      bool pagado;
    } records[] = {{"007", "=1+1", 1234.5, 2461056, true}, {"008", "@SUM(A1)", 2.25, 2461057, false}};
    for (const auto& record : records) {
      // Each record is appended with FastAddNew, filled with FieldPut and committed with
      // FastUpdate. OCULTO is always "SECRETO", so any cell holding that word would mean the
      // hidden column was exported.
      EXPECT_TRUE(rows_->engine().FastAddNew());
      rows_->engine().FieldPut("CLAVE", Value::Text(record.clave));
      rows_->engine().FieldPut("FORMULA", Value::Text(record.formula));
      rows_->engine().FieldPut("IMPORTE", Value::Number(record.importe, 2));
      rows_->engine().FieldPut("FECHA", Value::FromDate(xbase::Date{record.julian}));
      rows_->engine().FieldPut("PAGADO", Value::Logical(record.pagado));
      rows_->engine().FieldPut("OCULTO", Value::Text("SECRETO"));
      EXPECT_TRUE(rows_->engine().FastUpdate());
    }
    grid_ = kit::CreateControl<TDBBrowse>(*owner_);
    grid_->SetDataSet(rows_);
    // Index 5 is OCULTO, the sixth field; it is hidden in the grid.
    grid_->aCols()[5]->lVisible = false;
    // The added column has a header but no field. It is visible in the grid yet exports nothing,
    // which is why only five columns reach the sheet.
    auto own = std::make_shared<TDBBrwColumn>();
    own->cHeader = QStringLiteral("Propia");
    grid_->AddCol(own, false);
    // The grid and the dataset are registered on the owner under these names before any dialog is
    // created from it.
    owner_->AddData("oDBBrowse1", Value::FromObject(grid_));
    owner_->AddData("oDataSet", Value::FromObject(rows_));
  }
  void TearDown() override {
    owner_->Close(true);
    ResetAppData();
  }

  // Lists the entries directly inside the temp folder, without descending into subfolders.
  std::vector<std::filesystem::path> TempFiles() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path() / "temp")) files.push_back(entry.path());
    return files;
  }

  testing_support::QtApplication application_;
  testing_support::TempFolder folder_;
  std::shared_ptr<kit::XForm> owner_;
  std::shared_ptr<TMemDataSet> rows_;
  std::shared_ptr<TDBBrowse> grid_;
};

TEST_F(VBrowse2ExcelTest, ExportarShowsAWorkbookOfTypedCellsUnderTheHeading) {
  // The opener records the paths the export asks to open; each export here expects exactly one.
  testing_support::FakeOpener opener;
  // GoBottom makes record 2 current. After the dialog closes, RecNo must still be 2, so the export
  // gives back the grid's position.
  rows_->data_set()->GoBottom();
  auto dialog = std::make_shared<VBrowse2Excel>();
  dialog->New(owner_);
  // The dataset stays unlinked while the dialog is open and is linked again once it closes.
  EXPECT_FALSE(rows_->lUpdLinked());
  dialog->oTitlExcelBook->SetText(QStringLiteral("  Gastos de enero  "));
  ASSERT_TRUE(dialog->ExportarClick());
  EXPECT_EQ(dialog->modal_result(), kit::kResultOk);
  ASSERT_EQ(opener.opened().size(), 1);
  const std::vector<std::filesystem::path> files = TempFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files.front().extension(), ".xlsx");

  const QJsonObject book = testing_support::ProbeWorkbook(opener.opened().front());
  // Dropping "[", "]" and ":" from the 40-character alias leaves 37 characters, and the first 31
  // of those are kept.
  EXPECT_EQ(book["active"].toString(), QStringLiteral("GASTOS_DEL_PERIODO2026REVISADO_"));
  // The pane is frozen at A5. Rows 1 and 2 hold the merged headings, row 4 the column heads, and
  // data starts in row 5.
  EXPECT_EQ(book["freeze"].toString(), QStringLiteral("A5"));
  // Six visible columns, five of them exported (the one without a field shows nothing): the
  // headings merged across those five.
  EXPECT_EQ(book["merges"].toArray(), (QJsonArray{QStringLiteral("A1:E1"), QStringLiteral("A2:E2")}));
  const QJsonObject cells = book["cells"].toObject();
  auto cell = [&cells](const char* at) { return cells[QLatin1String(at)].toObject(); };
  EXPECT_EQ(cell("A1")["v"].toString(), QString::fromUtf8("Comercial Núñez"));
  EXPECT_TRUE(cell("A1")["bold"].toBool());
  EXPECT_EQ(cell("A1")["size"].toDouble(), 14);
  EXPECT_EQ(cell("A1")["h"].toString(), QStringLiteral("center"));
  EXPECT_EQ(cell("A2")["v"].toString(), QStringLiteral("Gastos de enero"));
  EXPECT_EQ(cell("A2")["size"].toDouble(), 12);
  const char* heads[] = {"CLAVE", "FORMULA", "IMPORTE", "FECHA", "PAGADO"};
  const char* head_cells[] = {"A4", "B4", "C4", "D4", "E4"};
  for (size_t index = 0; index < 5; ++index) {
    SCOPED_TRACE(heads[index]);
    EXPECT_EQ(cell(head_cells[index])["v"].toString(), QLatin1String(heads[index]));
    EXPECT_TRUE(cell(head_cells[index])["bold"].toBool());
    EXPECT_EQ(cell(head_cells[index])["fill"].toString(), QStringLiteral("FFC0C0C0"));
    EXPECT_EQ(cell(head_cells[index])["h"].toString(), QStringLiteral("center"));
  }
  EXPECT_FALSE(cells.contains(QStringLiteral("F4")));
  EXPECT_FALSE(cells.contains(QStringLiteral("F5")));
  // Typed data cells from row 5 (texts without the field's padding, what they begin with kept),
  // the format on data cells only.
  EXPECT_EQ(cell("A5")["v"].toString(), QStringLiteral("007"));
  EXPECT_EQ(cell("A5")["t"].toString(), QStringLiteral("s"));
  EXPECT_EQ(cell("B5")["v"].toString(), QStringLiteral("=1+1"));
  EXPECT_EQ(cell("B5")["t"].toString(), QStringLiteral("s"));
  EXPECT_EQ(cell("C5")["v"].toDouble(), 1234.5);
  EXPECT_EQ(cell("C5")["fmt"].toString(), QStringLiteral("#,##0.00"));
  EXPECT_EQ(cell("C5")["h"].toString(), QStringLiteral("right"));
  EXPECT_EQ(cell("C6")["v"].toDouble(), 2.25);
  // The head cell above the amounts gets neither the number format nor the right alignment of the
  // cells below it.
  EXPECT_NE(cell("C4")["fmt"].toString(), QStringLiteral("#,##0.00"));
  EXPECT_NE(cell("C4")["h"].toString(), QStringLiteral("right"));
  EXPECT_EQ(cell("D5")["t"].toString(), QStringLiteral("d"));
  EXPECT_EQ(cell("D5")["v"].toString(), QStringLiteral("2026-01-15T00:00:00"));
  EXPECT_EQ(cell("D5")["h"].toString(), QStringLiteral("center"));
  EXPECT_EQ(cell("D5")["fmt"].toString(), QStringLiteral("dd/mm/yyyy")) << "the day first, as the program shows it";
  EXPECT_EQ(cell("E5")["v"].toBool(), true);
  EXPECT_EQ(cell("E5")["t"].toString(), QStringLiteral("b"));
  // No cell anywhere in the workbook may hold the hidden column's value.
  for (const auto& [at, value] : cells.toVariantMap().toStdMap()) {
    EXPECT_NE(value.toMap()["v"].toString(), QStringLiteral("SECRETO")) << at.toStdString();
  }

  dialog->Close(true);
  EXPECT_EQ(rows_->data_set()->RecNo(), 2u);
  EXPECT_TRUE(rows_->lUpdLinked());
}

// The sheet is named after the window's caption, as the user knows the window.
TEST_F(VBrowse2ExcelTest, TheSheetCarriesTheWindowsCaption) {
  testing_support::FakeOpener opener;
  // A caption on the owner takes the place of the alias as the sheet name.
  owner_->SetCaption(QStringLiteral("Conceptos"));
  auto dialog = std::make_shared<VBrowse2Excel>();
  dialog->New(owner_);
  ASSERT_TRUE(dialog->ExportarClick());
  ASSERT_EQ(opener.opened().size(), 1);
  EXPECT_EQ(testing_support::ProbeWorkbook(opener.opened().front())["active"].toString(), QStringLiteral("Conceptos"));
  dialog->Close(true);
}

// The desktop's own answer with nothing registered: xdg-mime over empty data and configuration
// folders finds no program for .xlsx. The workbook is written all the same, under the name of
// "Archivo Destino" in "Excel" beside the PDF folder, and one box names it.
TEST_F(VBrowse2ExcelTest, WithoutASpreadsheetProgramTheWorkbookIsKeptWhereTheBoxSays) {
  const std::filesystem::path empty = folder_.path() / "xdg";
  std::filesystem::create_directories(empty);
  testing_support::EnvironmentInPlace xdg({{"XDG_DATA_HOME", empty.string()}, {"XDG_DATA_DIRS", empty.string()},
                                           {"XDG_CONFIG_HOME", empty.string()}, {"XDG_CONFIG_DIRS", empty.string()}});
  // DIR_PDF points to folder/PDF/, and the kept workbook is expected in folder/Excel beside it.
  AppData().AddData("DIR_PDF", Value::Text((folder_.path() / "PDF").string() + "/"));
  std::vector<QString> said;
  // The export dialog, recognised by its title, is left alone. Any other box is recorded and
  // closed, so the export is not held up waiting for an answer.
  testing_support::BoxDriver driver([&said](QWidget* box) {
    if (box->windowTitle() == QStringLiteral("Exportar datos a Excel")) return;
    said.push_back(testing_support::BoxText(box));
    box->close();
  });
  auto dialog = std::make_shared<VBrowse2Excel>();
  dialog->New(owner_);
  dialog->oExcelFileName->SetText(QStringLiteral("Gastos"));
  ASSERT_TRUE(dialog->ExportarClick());
  const std::filesystem::path kept = folder_.path() / "Excel" / "Gastos.xlsx";
  // Exactly one box appears: it starts with the saved-to phrase, names the full kept path and
  // contains no "Error".
  ASSERT_EQ(said.size(), 1u);
  EXPECT_TRUE(said[0].startsWith(QString::fromUtf8("El libro se guardó en:")) && !said[0].contains(QStringLiteral("Error")))
      << said[0].toStdString();
  EXPECT_TRUE(said[0].contains(QString::fromStdString(kept.string()))) << said[0].toStdString();
  ASSERT_TRUE(std::filesystem::exists(kept));
  const QJsonObject cells = testing_support::ProbeWorkbook(QString::fromStdString(kept.string()))["cells"].toObject();
  EXPECT_EQ(cells[QStringLiteral("A1")].toObject()["v"].toString(), QString::fromUtf8("Comercial Núñez"));
  EXPECT_EQ(cells[QStringLiteral("A5")].toObject()["v"].toString(), QStringLiteral("007"));
  EXPECT_EQ(cells[QStringLiteral("C6")].toObject()["v"].toDouble(), 2.25);
  // Once the workbook is kept, nothing is left in the temp folder.
  EXPECT_TRUE(TempFiles().empty());
  // A second export keeps the first workbook and takes the next free name.
  auto again = std::make_shared<VBrowse2Excel>();
  again->New(owner_);
  again->oExcelFileName->SetText(QStringLiteral("Gastos"));
  ASSERT_TRUE(again->ExportarClick());
  // Since "Gastos.xlsx" already exists, the second export writes "Gastos (2).xlsx" instead of
  // overwriting it.
  EXPECT_TRUE(std::filesystem::exists(folder_.path() / "Excel" / "Gastos (2).xlsx"));
  dialog->Close(true);
  again->Close(true);
}

TEST(BrowseSheetNameTest, AliasesBecomeValidSheetNames) {
  // An empty name, or one made only of refused characters, falls back to "Exportados". A
  // 40-character name is cut to 31.
  EXPECT_EQ(BrowseSheetName(""), "Exportados");
  EXPECT_EQ(BrowseSheetName("[]:*?/\\"), "Exportados");
  EXPECT_EQ(BrowseSheetName("GASTOS"), "GASTOS");
  EXPECT_EQ(BrowseSheetName(std::string(40, 'X')), std::string(31, 'X'));
}

}  // namespace
