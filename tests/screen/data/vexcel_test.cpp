// The spreadsheet wrapper over the workbook model: column letters, books and sheets, cells
// driven through their members, SaveCell, and showing the workbook through a fake desktop
// program; what openpyxl reads back is what was set.

#include <filesystem>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/xbase/error.h"
#include "screen/data/vexcel.h"
#include "screen/data/xls_application.h"
#include "support/fake_opener.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"
#include "support/workbook_probe.h"

namespace {

using testing_support::BoxDriver;
using xbase::Value;

// Shortens Value::Number for the many numeric arguments below.
Value Num(double number) { return Value::Number(number); }

// Fixture that points DIR_Temp at a temp folder, where Show writes the workbook it opens. Set, Get
// and Send reach the members of a script object held in a Value.
class VExcelTest : public ::testing::Test {
 protected:
  void SetUp() override { AppData().AddData("DIR_Temp", Value::Text(folder_.path().string() + "/")); }
  void TearDown() override { ResetAppData(); }
  // Makes a wrapper and calls New, which attaches to the running program when there is one, as
  // BooksAndSheets checks.
  std::shared_ptr<vExcel> Excel() {
    auto excel = std::make_shared<vExcel>();
    excel->New();
    return excel;
  }
  static void Set(const Value& object, std::string_view member, const Value& value) { object.object().Set(member, value); }
  static Value Get(const Value& object, std::string_view member) { return object.object().Get(member); }
  static Value Send(const Value& object, std::string_view message, std::initializer_list<Value> args = {}) {
    std::vector<Value> list(args);
    return object.object().Send(message, list);
  }

  testing_support::QtApplication application_;
  testing_support::TempFolder folder_;
};

TEST_F(VExcelTest, ColumnLettersAndTheRangeMessage) {
  // Letters count in base 26 with no zero digit, so 27 is AA, 52 is AZ and 53 is BA; 256, IV, is
  // the last accepted.
  const std::pair<int, const char*> cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {256, "IV"}};
  for (const auto& [col, letters] : cases) EXPECT_EQ(EXCELCOLUMN(col), letters) << col;
  QStringList shown;
  BoxDriver driver([&](QWidget* box) {
    shown << testing_support::BoxText(box);
    testing_support::Click(box, QStringLiteral("&Aceptar"));
  });
  // Columns 0 and 257 answer "A1" after a box naming the range 1-256; the driver presses Aceptar
  // on each box.
  EXPECT_EQ(EXCELCOLUMN(0), "A1");
  EXPECT_EQ(EXCELCOLUMN(257), "A1");
  ASSERT_EQ(shown.size(), 2);
  EXPECT_TRUE(shown[0].contains(QStringLiteral("Valor de columna 0 fuera de rango 1-256"))) << shown[0].toStdString();
  EXPECT_TRUE(shown[1].contains(QStringLiteral("Valor de columna 257 fuera de rango 1-256")));
}

TEST_F(VExcelTest, BooksAndSheets) {
  // FakeOpener records the files Show hands to the desktop for opening.
  testing_support::FakeOpener opener;
  auto excel = Excel();
  ASSERT_NE(excel->application(), nullptr);
  // Without a name the sheet keeps the program's own; with one it takes it.
  EXPECT_EQ(Get(excel->BookNew(), "Name").text(), "Hoja1");
  EXPECT_EQ(Get(excel->BookNew("Exportados"), "Name").text(), "Exportados");
  // A new sheet goes first, so SheetList shows Segunda before Exportados.
  excel->SheetNew("Segunda");
  EXPECT_EQ(excel->SheetList(), (std::vector<std::string>{"Segunda", "Exportados"}));
  // A name no sheet has leaves the last one selected and answers it.
  EXPECT_EQ(Get(excel->SheetActivate("exportados"), "Name").text(), "Exportados");
  // The lookup is case-sensitive, so "exportados" finds no sheet and cSheet stays empty.
  EXPECT_EQ(excel->cSheet, "");
  EXPECT_EQ(Get(excel->SheetActivate("Segunda"), "Name").text(), "Segunda");
  EXPECT_EQ(excel->cSheet, "Segunda");
  // Adding a sheet under a name already in use throws.
  EXPECT_THROW(excel->SheetNew("Segunda"), xbase::Error);
  // A second wrapper attaches to the running program and adds its book there.
  auto other = Excel();
  EXPECT_EQ(other->application(), excel->application());
  other->BookNew();
  // Three books: two made through excel and one through other, all in the one program.
  EXPECT_EQ(excel->application()->book_count(), 3u);
  excel->End();
  EXPECT_TRUE(excel->oExcel.is_nil());
  EXPECT_TRUE(excel->oAS.is_nil());
}

// Without a program for .xlsx the workbook is still made and Show keeps it in "Excel" beside the
// PDF folder (a name of its own, the folder made), with one box that says where; the name is
// made plain, so a folder part in it does not lead elsewhere.
TEST_F(VExcelTest, WithoutAProgramShowKeepsTheWorkbookAndSaysWhere) {
  testing_support::FakeOpener opener(false);
  AppData().AddData("DIR_PDF", Value::Text((folder_.path() / "salida" / "PDF").string() + "/"));
  QStringList shown;
  BoxDriver driver([&](QWidget* box) {
    shown << testing_support::BoxText(box);
    testing_support::Click(box, QStringLiteral("&Aceptar"));
  });
  auto excel = Excel();
  ASSERT_FALSE(excel->oExcel.is_nil());
  EXPECT_TRUE(shown.isEmpty());
  excel->BookNew("Datos");
  Set(excel->Cell(1, 1), "Value", Value::Text("Guardado"));
  // The target has folder parts. The kept name turns them into one plain name: "../fuera/Cuentas"
  // becomes "_fuera_Cuentas.xlsx" under salida/Excel.
  excel->cBookTarget = "../fuera/Cuentas";
  ASSERT_TRUE(excel->Show());
  const std::filesystem::path kept = folder_.path() / "salida" / "Excel" / "_fuera_Cuentas.xlsx";
  EXPECT_EQ(excel->shown_file(), kept.string());
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].startsWith(QStringLiteral("El libro se guardó en:"))) << shown[0].toStdString();
  EXPECT_FALSE(shown[0].contains(QStringLiteral("Error")));
  EXPECT_TRUE(shown[0].contains(QString::fromStdString(kept.string()))) << shown[0].toStdString();
  EXPECT_TRUE(opener.opened().isEmpty());
  const QJsonObject cells = testing_support::ProbeWorkbook(QString::fromStdString(kept.string()))["cells"].toObject();
  EXPECT_EQ(cells[QStringLiteral("A1")].toObject()["v"].toString(), QStringLiteral("Guardado"));
}

TEST_F(VExcelTest, CellsSetThroughTheirMembersReadBack) {
  testing_support::FakeOpener opener;
  auto excel = Excel();
  excel->BookNew("Datos");
  const Value title = excel->Cell(1, 1);
  Set(title, "Value", Value::Text("Encabezado"));
  Set(Get(title, "Font"), "Size", Num(14));
  Set(Get(title, "Font"), "Bold", Value::Logical(true));
  // This value is expected to read back as centered alignment, checked as "center" below.
  Set(title, "HorizontalAlignment", Num(-4108));
  // Merging goes through the active sheet object oAS, with A1:C1 taken as a Range.
  Send(excel->oAS, "Range", {Value::Text("A1:C1")}).object().Set("MergeCells", Value::Logical(true));
  const Value text = excel->Cell(4, 1);
  // A text starting with "=" set as Value stays text, type "s", while Formula on B4 makes a real
  // formula, type "f".
  Set(text, "Value", Value::Text("=1+1"));
  Set(Get(text, "Interior"), "ColorIndex", Num(15));
  // The test expects border 9 with weight -4138 to read back as a medium bottom edge, and
  // ColorIndex 15 as fill FFC0C0C0.
  Set(Send(text, "Borders", {Num(9)}), "LineStyle", Num(1));
  Set(Send(text, "Borders", {Num(9)}), "Weight", Num(-4138));
  Set(text, "WrapText", Value::Logical(true));
  const Value formula = excel->Cell(4, 2);
  Set(formula, "Formula", Value::Text("=1+1"));
  const Value amount = excel->Cell(5, 2);
  Set(amount, "Value", Num(1234.5));
  Set(amount, "NumberFormat", Value::Text("#,##0.00"));
  Set(Get(amount, "Font"), "ColorIndex", Num(3));
  Set(Get(amount, "Font"), "Italic", Value::Logical(true));
  Set(Get(amount, "Font"), "Underline", Num(2));
  // SaveCell copies edges and format, and makes a formula of a text beginning "=".
  vExcel::SaveCell(text, excel->Cell(6, 1), Value::Text("=2*3"));
  // Copies the number format and font color from amount to B6 and writes the new value 5.
  vExcel::SaveCell(amount, excel->Cell(6, 2), Num(5));
  // FreezePanel(5, 1) is expected to read back as a freeze at A5.
  excel->FreezePanel(5, 1);
  excel->ColsAutoFit();
  EXPECT_EQ(Get(excel->Cell(6, 1), "Formula").text(), "=2*3");
  EXPECT_EQ(Get(Get(excel->Cell(6, 2), "Font"), "ColorIndex").number(), 3);

  ASSERT_TRUE(excel->Show());
  ASSERT_EQ(opener.opened().size(), 1);
  const QString shown = opener.opened().front();
  // Show writes into DIR_Temp and hands exactly that one file to the opener.
  EXPECT_EQ(QFileInfo(shown).absolutePath(), QString::fromStdString(folder_.path().string()));
  // No permission bits for group or others may be set on the written workbook.
  EXPECT_EQ(QFile::permissions(shown) & 0x0077, 0);  // the owner's only
  const QJsonObject found = testing_support::ProbeWorkbook(shown);
  EXPECT_EQ(found["active"].toString(), "Datos");
  EXPECT_EQ(found["freeze"].toString(), "A5");
  EXPECT_TRUE(found["merges"].toArray().contains(QStringLiteral("A1:C1")));
  const QJsonObject cells = found["cells"].toObject();
  auto cell = [&](const char* ref) { return cells[ref].toObject(); };
  EXPECT_EQ(cell("A1")["v"].toString(), "Encabezado");
  EXPECT_EQ(cell("A1")["size"].toDouble(), 14);
  EXPECT_TRUE(cell("A1")["bold"].toBool());
  EXPECT_EQ(cell("A1")["h"].toString(), "center");
  EXPECT_EQ(cell("A4")["v"].toString(), "=1+1");
  EXPECT_EQ(cell("A4")["t"].toString(), "s");
  EXPECT_EQ(cell("A4")["fill"].toString(), "FFC0C0C0");
  EXPECT_EQ(cell("A4")["bottom"].toString(), "medium");
  EXPECT_TRUE(cell("A4")["wrap"].toBool());
  EXPECT_EQ(cell("B4")["t"].toString(), "f");
  EXPECT_EQ(cell("B5")["fmt"].toString(), "#,##0.00");
  EXPECT_EQ(cell("B5")["color"].toString(), "FFFF0000");
  EXPECT_TRUE(cell("B5")["italic"].toBool());
  EXPECT_EQ(cell("B5")["underline"].toString(), "single");
  EXPECT_EQ(cell("A6")["t"].toString(), "f");
  EXPECT_EQ(cell("A6")["bottom"].toString(), "medium");
  EXPECT_EQ(cell("A6")["fill"].toString(), "FFC0C0C0");
  EXPECT_DOUBLE_EQ(cell("B6")["v"].toDouble(), 5);
  EXPECT_EQ(cell("B6")["fmt"].toString(), "#,##0.00");
  EXPECT_EQ(cell("B6")["color"].toString(), "FFFF0000");
}

TEST_F(VExcelTest, AFolderThatCannotTakeTheWorkbookShowsTheFailure) {
  testing_support::FakeOpener opener;
  // DIR_Temp points at a missing folder. Show fails with one box, and nothing is written, not even
  // the folder.
  AppData().AddData("DIR_Temp", Value::Text(folder_.path().string() + "/falta/"));
  QStringList shown;
  BoxDriver driver([&](QWidget* box) {
    shown << testing_support::BoxText(box);
    testing_support::Click(box, QStringLiteral("&Aceptar"));
  });
  auto excel = Excel();
  excel->BookNew();
  Set(excel->Cell(1, 1), "Value", Value::Text("x"));
  EXPECT_FALSE(excel->Show());
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].startsWith(QStringLiteral("No se pudo escribir el libro "))) << shown[0].toStdString();
  EXPECT_TRUE(opener.opened().isEmpty());
  EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
}

TEST_F(VExcelTest, FreezeOutsideTheSheetIsOnlyADebugLine) {
  // Without New there is no sheet: FreezePanel does not throw, but Cell does, and XLSGETCELL on a
  // missing file throws too.
  auto excel = std::make_shared<vExcel>();
  EXPECT_NO_THROW(excel->FreezePanel(1, 1));
  EXPECT_THROW(excel->Cell(1, 1), xbase::Error);
  EXPECT_THROW(XLSGETCELL(folder_.File("falta.xlsx")), xbase::Error);
}

}  // namespace
