/*
 * Tests the spreadsheet layer from references and dates through the in-memory Workbook, the
 * whole-file and streamed xlsx writers, and the xlsx and xls readers. Saved files are checked from
 * two sides: ProbeWorkbook returns a JSON object of what it finds in the file, and
 * kit::sheet::ReadWorkbook loads the file back into a Workbook. Foreign files are made by running
 * Python scripts through MakeWorkbookWithPython, which lets the reader tests build well-formed,
 * damaged and oversized workbooks. Every test writes inside its own TempFolder.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "platform/kit/sheet/workbook.h"
#include "platform/kit/sheet/workbook_files.h"
#include "platform/kit/sheet/xls_reader.h"
#include "platform/kit/sheet/xlsx_reader.h"
#include "platform/kit/sheet/xlsx_writer.h"
#include "platform/xbase/dates.h"
#include "support/temp_folder.h"
#include "support/workbook_probe.h"

namespace {

using kit::sheet::Cell;
using kit::sheet::Edge;
using kit::sheet::Format;
using kit::sheet::HAlign;
using kit::sheet::LineStyle;
using kit::sheet::LineWeight;
using kit::sheet::Workbook;
using testing_support::ProbeWorkbook;
using testing_support::TempFolder;

// Converts std::string paths from TempFolder into the QString form the saving and reading calls
// take.
QString Q(const std::string& path) { return QString::fromStdString(path); }

TEST(SheetReferenceTest, LettersAndReferences) {
  // Columns count in base 26 with no zero digit: 26 is Z, 27 is AA, 53 is BA and 16384 is XFD, the
  // last column. Both 0 and 16385 fall outside and give the empty string.
  const std::pair<int, const char*> letters[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"},
                                                  {256, "IV"}, {16384, "XFD"}, {0, ""}, {16385, ""}};
  for (const auto& [col, text] : letters) EXPECT_EQ(kit::sheet::ColumnLetters(col), text) << col;
  // Dollar signs and lower case are accepted, and the corners are put in order. "$B$3:a1" becomes
  // rows 1 to 3 and columns 1 to 2, with the fields ordered first row, first column, last row,
  // last column.
  EXPECT_EQ(kit::sheet::ParseAreaRef("$B$3:a1"), (kit::sheet::Area{1, 1, 3, 2}));
  EXPECT_EQ(kit::sheet::ParseAreaRef("C7"), (kit::sheet::Area{7, 3, 7, 3}));
  // Refused: empty text, a row without letters, letters without a row, row 0, a trailing colon,
  // digits before letters, and letters after the row.
  for (const char* bad : {"", "7", "A", "A0", "A1:", "1A", "A1B"}) EXPECT_FALSE(kit::sheet::ParseAreaRef(bad)) << bad;
  // Without an extension ".xlsx" is appended. ".XLS" gains a lower-case x and keeps its case,
  // ".xlsx" is kept, and a path that already ends in another extension such as ".csv" comes back
  // unchanged.
  EXPECT_EQ(kit::sheet::XlsxFileName("/t/libro"), "/t/libro.xlsx");
  EXPECT_EQ(kit::sheet::XlsxFileName("/t/libro.XLS"), "/t/libro.XLSx");
  EXPECT_EQ(kit::sheet::XlsxFileName("/t/libro.xlsx"), "/t/libro.xlsx");
  EXPECT_EQ(kit::sheet::XlsxFileName("/t.d/libro.csv"), "/t.d/libro.csv");
}

// Serials counted from 30 December 1899 as Python's date arithmetic counts them (the year 0, which
// Python lacks, is the 366 days before 1 January 1).
TEST(SheetDateTest, DatesAndSerialsBothWays) {
  // Each pair is checked in both directions, date to serial and serial to date.
  const struct {
    xbase::Date date;
    double serial;
  } days[] = {{xbase::MakeDate(1899, 12, 30), 0},      {xbase::MakeDate(1900, 3, 1), 61},
              {xbase::MakeDate(2026, 3, 15), 46096},   {xbase::MakeDate(0, 1, 1), -693959},
              {xbase::MakeDate(9999, 12, 31), 2958465}};
  for (const auto& day : days) {
    EXPECT_EQ(kit::sheet::DateSerial(day.date), std::optional<double>(day.serial)) << day.serial;
    EXPECT_EQ(kit::sheet::SerialDate(day.serial), day.date) << day.serial;
  }
  // The empty Date has no serial at all, rather than serial 0.
  EXPECT_EQ(kit::sheet::DateSerial(xbase::Date{}), std::nullopt);
  // The time of day is dropped; what no date can be is the empty date.
  EXPECT_EQ(kit::sheet::SerialDate(46096.75), xbase::MakeDate(2026, 3, 15));
  // One day before the first serial, one day past the last, NaN and infinity all give the empty
  // date.
  for (const double outside : {-693960.0, 2958466.0, std::nan(""), HUGE_VAL}) {
    EXPECT_TRUE(kit::sheet::SerialDate(outside).empty()) << outside;
  }
}

TEST(SheetModelTest, ColumnFormatsReachOldAndNewCellsAndAutoFitMeasuresShownText) {
  Workbook book;
  // Sheets added without a name are called Hoja1, Hoja2, ... in the order they are added.
  auto& sheet = book.AddSheet();
  EXPECT_EQ(sheet.name(), "Hoja1");
  EXPECT_EQ(book.AddSheet().name(), "Hoja2");
  sheet.SetNumber(1, 2, 1234567.5);
  // The column format is set after cell (1,2) exists. It must reach both that cell and (2,2),
  // which is set later.
  sheet.ChangeColumnFormat(2, [](Format& f) {
    f.number_format = "#,##0.00";
    f.horizontal = HAlign::kRight;
  });
  sheet.SetNumber(2, 2, 1);
  EXPECT_EQ(sheet.FormatOf(2, 2).number_format, "#,##0.00");
  // DisplayText applies the number format, so 1234567.5 shows with grouping and two decimals.
  EXPECT_EQ(sheet.DisplayText(*sheet.Find(1, 2)), "1,234,567.50");
  sheet.AutoFit(2);
  // The width follows the shown text, not the raw number: "1,234,567.50" has 12 characters, so 12
  // * 1.1 + 1 = 14.2.
  EXPECT_DOUBLE_EQ(*sheet.ColumnWidth(2), 12 * 1.1 + 1);
  sheet.SetText(3, 3, std::string(300, 'x'));
  sheet.AutoFit(3);
  // 300 characters would measure 331, so the width is held at 100.
  EXPECT_DOUBLE_EQ(*sheet.ColumnWidth(3), 100);
  sheet.SetText(4, 4, "largo y unido");
  // The text lies in a merge spanning columns 4 to 6 of row 4, so AutoFit leaves column 4 with no
  // width set.
  sheet.Merge({4, 4, 4, 6});
  sheet.AutoFit(4);
  EXPECT_FALSE(sheet.ColumnWidth(4));
  EXPECT_TRUE(book.ValidSheetName("Datos"));
  // Refused: the empty name, "hoja1" (the existing Hoja1 in other case), a slash, brackets, and a
  // name of 32 characters.
  for (const char* bad : {"", "hoja1", "a/b", "[x]", "1234567890123456789012345678901x"}) {
    EXPECT_FALSE(book.ValidSheetName(bad)) << bad;
  }
}

// Writes one cell of each kind and a fully styled cell, then checks the file both through the
// probe and through ReadWorkbook.
TEST(XlsxWriterTest, TypedCellsAndFormatsReadBackByOpenpyxl) {
  TempFolder folder;
  Workbook book;
  auto& first = book.AddSheet("Primera");
  auto& sheet = book.AddSheet("Datos");
  first.SetText(1, 1, "otra");
  // Texts that could be misread on reading: leading zeros, a leading "=", a tab, a CR LF pair and
  // non-ASCII letters. Only C1 is a real formula.
  sheet.SetText(1, 1, "007");
  sheet.SetText(1, 2, "=1+1");
  sheet.SetFormula(1, 3, "=2+3");
  sheet.SetText(1, 4, "a\tb");
  sheet.SetText(1, 5, "uno\r\ndos");
  sheet.SetText(1, 6, "Núñez");
  sheet.SetNumber(2, 1, 1234.5);
  sheet.ChangeFormat(2, 1, [](Format& f) { f.number_format = "#,##0.00"; });
  sheet.SetBool(2, 2, true);
  // 45000 is a date serial, and the probe reads it as 2023-03-15.
  sheet.SetDate(2, 3, 45000);
  sheet.ChangeFormat(3, 2, [](Format& f) {
    // Two edges with different styles and weights, so each edge is checked on its own.
    f.border(Edge::kLeft) = {LineStyle::kContinuous, LineWeight::kThin};
    f.border(Edge::kBottom) = {LineStyle::kDouble, LineWeight::kThick};
    f.fill = 0xC0C0C0;
    f.wrap = true;
    f.font.bold = true;
    f.font.italic = true;
    f.font.size = 8;
    f.font.name = "Arial";
    f.font.color = 0xFF0000;
    f.horizontal = HAlign::kCenter;
  });
  // Row 4, columns 1 to 3, which the probe reports as A4:C4.
  sheet.Merge({4, 1, 4, 3});
  sheet.SetColumnWidth(5, 20.5);
  sheet.SetRowHeight(3, 30);
  // Freezing at row 5 and column 1 shows in the file as the top-left cell A5.
  sheet.Freeze(5, 1);
  // Makes the second sheet, "Datos", the active one, which the probe and the reader both report.
  book.set_active(1);
  const std::string path = folder.File("libro.xlsx");
  QString reason;
  ASSERT_TRUE(kit::sheet::SaveWorkbook(book, Q(path), &reason)) << reason.toStdString();
  // Exactly one file in the folder (hidden ones counted), so saving leaves no side file behind.
  EXPECT_EQ(QDir(Q(folder.path().string())).entryList(QDir::Files | QDir::Hidden).size(), 1);

  const QJsonObject found = ProbeWorkbook(Q(path));
  EXPECT_EQ(found["active"].toString(), "Datos");
  EXPECT_EQ(found["freeze"].toString(), "A5");
  const QJsonObject cells = found["cells"].toObject();
  auto cell = [&](const char* ref) { return cells[ref].toObject(); };
  EXPECT_EQ(cell("A1")["v"].toString(), "007");
  // "=1+1" given through SetText stays a shared text of type "s". Only SetFormula yields type "f".
  EXPECT_EQ(cell("A1")["t"].toString(), "s");
  EXPECT_EQ(cell("B1")["v"].toString(), "=1+1");
  EXPECT_EQ(cell("B1")["t"].toString(), "s");
  EXPECT_EQ(cell("C1")["v"].toString(), "=2+3");
  EXPECT_EQ(cell("C1")["t"].toString(), "f");
  EXPECT_EQ(cell("D1")["v"].toString(), "a\tb");
  // Only checks that both lines are present, not how the line break between them is stored.
  EXPECT_TRUE(cell("E1")["v"].toString().contains("uno")) << cell("E1")["v"].toString().toStdString();
  EXPECT_TRUE(cell("E1")["v"].toString().contains("dos"));
  EXPECT_EQ(cell("F1")["v"].toString(), "Núñez");
  EXPECT_DOUBLE_EQ(cell("A2")["v"].toDouble(), 1234.5);
  EXPECT_EQ(cell("A2")["fmt"].toString(), "#,##0.00");
  EXPECT_EQ(cell("B2")["v"].toBool(), true);
  EXPECT_TRUE(cell("C2")["v"].toString().startsWith("2023-03-15")) << cell("C2")["v"].toString().toStdString();
  const QJsonObject styled = cell("B3");
  EXPECT_EQ(styled["left"].toString(), "thin");
  EXPECT_EQ(styled["bottom"].toString(), "double");
  // Colors come back as ARGB with an opaque FF prefix, so 0xC0C0C0 reads as FFC0C0C0.
  EXPECT_EQ(styled["fill"].toString(), "FFC0C0C0");
  EXPECT_TRUE(styled["wrap"].toBool());
  EXPECT_TRUE(styled["bold"].toBool());
  EXPECT_TRUE(styled["italic"].toBool());
  EXPECT_EQ(styled["size"].toDouble(), 8);
  EXPECT_EQ(styled["font"].toString(), "Arial");
  EXPECT_EQ(styled["color"].toString(), "FFFF0000");
  EXPECT_EQ(styled["h"].toString(), "center");
  EXPECT_EQ(found["merges"].toArray().first().toString(), "A4:C4");
  // The file holds the width with the cell padding added.
  EXPECT_NEAR(found["widths"].toObject()["E"].toDouble(), 20.5, 1.0);
  EXPECT_DOUBLE_EQ(found["heights"].toObject()["3"].toDouble(), 30);

  // Our own reader gives the values of the active sheet back.
  auto read = kit::sheet::ReadWorkbook(Q(path), &reason);
  ASSERT_NE(read, nullptr) << reason.toStdString();
  const auto& back = read->sheet(0);
  EXPECT_EQ(back.name(), "Datos");
  EXPECT_EQ(back.Find(1, 1)->text, "007");
  EXPECT_EQ(back.Find(1, 2)->kind, Cell::Kind::kText);
  EXPECT_EQ(back.Find(1, 6)->text, "Núñez");
  EXPECT_EQ(back.Find(2, 1)->number, 1234.5);
  EXPECT_EQ(back.Find(2, 2)->kind, Cell::Kind::kBool);
  EXPECT_EQ(back.Find(2, 3)->kind, Cell::Kind::kDate);
  EXPECT_EQ(back.Find(2, 3)->number, 45000);
}

TEST(XlsxWriterTest, StreamedColumnsFitAsTheModelFitsThem) {
  // Each column takes its cells in an order where measuring less would show: a smaller number
  // of the other sign (B, and minus zero in E) or under a format with more decimals (C) that
  // is longer, a shorter general number with more digits shown (D), texts of more bytes than
  // characters and of several lines (F).
  using Entry = std::pair<std::variant<double, std::string>, std::string>;
  const std::vector<std::vector<Entry>> columns = {
      {{50000.0, "#,##0.00"}, {-40000.0, "#,##0.00"}, {7.0, "#,##0.00"}},
      {{1000.0, "0"}, {1.5, "0.000000"}, {20.0, "0"}},
      {{100.0, ""}, {0.123456, ""}},
      {{5.0, "0.00"}, {-0.0, "0.00"}, {1.0, "0.00"}},
      {{std::string("ññññ"), ""}, {std::string("abcdef"), ""}, {std::string("ñññññññ"), ""},
       {std::string("línea\nla más larga de todas"), ""}, {std::string("xyz"), ""}},
  };
  TempFolder folder;
  Workbook book;
  auto& model = book.AddSheet();
  const std::string streamed = folder.File("streamed.xlsx");
  kit::sheet::XlsxStream stream;
  std::string why;
  ASSERT_TRUE(stream.Open(streamed, &why)) << why;
  // Asks for fitting of columns 2 to 6 before any cell is streamed.
  for (size_t index = 0; index < columns.size(); ++index) stream.FitToContents(int(index) + 2);
  for (int row = 1; row <= 5; ++row) {
    for (size_t index = 0; index < columns.size(); ++index) {
      // Columns have two to five entries. Rows past a column's length are skipped, so each column
      // gets its entries in list order.
      if (size_t(row) > columns[index].size()) continue;
      const int col = int(index) + 2;
      const auto& [value, number_format] = columns[index][size_t(row - 1)];
      Format format;
      format.number_format = number_format;
      // The stream takes a cell's format by the id that Intern gives for that Format.
      const uint32_t id = stream.formats().Intern(format);
      if (const double* number = std::get_if<double>(&value)) {
        model.SetNumber(row, col, *number);
        // The model cell gets the same number format, so both sides measure the same shown text.
        model.ChangeFormat(row, col, [&](Format& f) { f.number_format = number_format; });
        stream.SetNumber(row, col, *number, id);
      } else {
        model.SetText(row, col, std::get<std::string>(value));
        stream.SetText(row, col, std::get<std::string>(value), id);
      }
    }
  }
  ASSERT_TRUE(stream.Close(&why)) << why;
  // The model is fitted only after all its cells are set, so it measures every value at once. The
  // stream must reach the same widths while seeing cells one at a time.
  for (size_t index = 0; index < columns.size(); ++index) model.AutoFit(int(index) + 2);
  const std::string whole = folder.File("whole.xlsx");
  QString reason;
  ASSERT_TRUE(kit::sheet::SaveWorkbook(book, Q(whole), &reason)) << reason.toStdString();

  const QJsonObject expected = ProbeWorkbook(Q(whole))["widths"].toObject();
  const QJsonObject found = ProbeWorkbook(Q(streamed))["widths"].toObject();
  // All five columns must have a width in the whole-model file, or the loop below would compare
  // fewer.
  EXPECT_EQ(expected.size(), int(columns.size()));
  for (const QString& letter : expected.keys()) {
    // Widths must match exactly, not just roughly.
    EXPECT_DOUBLE_EQ(found[letter].toDouble(), expected[letter].toDouble()) << letter.toStdString();
  }
}

TEST(XlsxWriterTest, AFolderThatCannotTakeTheFileLeavesNothing) {
  TempFolder folder;
  Workbook book;
  book.AddSheet().SetText(1, 1, "x");
  QString reason;
  // The folder "falta" does not exist, so the save fails with a non-empty reason.
  EXPECT_FALSE(kit::sheet::SaveWorkbook(book, Q(folder.File("falta/libro.xlsx")), &reason));
  EXPECT_FALSE(reason.isEmpty());
  const auto locked = folder.path() / "cerrada";
  std::filesystem::create_directory(locked);
  // A folder that can be read and entered but not written to.
  std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // Root ignores these permissions, so this check only runs for other users.
  if (::geteuid() != 0) {
    EXPECT_FALSE(kit::sheet::SaveWorkbook(book, Q((locked / "libro.xlsx").string()), &reason));
    // The failed save must leave nothing in the folder, not even a partial or temporary file.
    EXPECT_TRUE(std::filesystem::is_empty(locked));
  }
  // Gives write permission back, so the folder can be removed afterwards.
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

TEST(WorkbookReaderTest, ReadsWhatOtherProgramsWrite) {
  TempFolder folder;
  const QString xlsx = Q(folder.File("ajeno.xlsx"));
  // Writes with openpyxl, making "Uno" active and leaving a second sheet "Dos" that must not be
  // read.
  ASSERT_TRUE(testing_support::MakeWorkbookWithPython(QStringLiteral(R"PY(
import sys, datetime, openpyxl
book = openpyxl.Workbook()
ws = book.active
ws.title = 'Uno'
ws.append(['CLAVE*', 'NOMBRE<', 'FECHA', 'SI'])
ws.append(['007', 'Núñez', datetime.date(2024, 2, 29), True])
ws['E2'] = '=1+1'
second = book.create_sheet('Dos')
second['A1'] = 'no'
book.active = 0
book.save(sys.argv[1])
)PY"),
                                                 xlsx));
  QString reason;
  auto book = kit::sheet::ReadWorkbook(xlsx, &reason);
  ASSERT_NE(book, nullptr) << reason.toStdString();
  const auto& sheet = book->sheet(0);
  EXPECT_EQ(sheet.name(), "Uno");
  EXPECT_EQ(sheet.Find(1, 1)->text, "CLAVE*");
  EXPECT_EQ(sheet.Find(2, 1)->text, "007");
  EXPECT_EQ(sheet.Find(2, 2)->text, "Núñez");
  EXPECT_EQ(sheet.Find(2, 3)->kind, Cell::Kind::kDate);
  // The cell is a real date, 29 February of a leap year, and it shows as dd/mm/yyyy.
  EXPECT_EQ(sheet.DisplayText(*sheet.Find(2, 3)), "29/02/2024");
  EXPECT_EQ(sheet.Find(2, 4)->kind, Cell::Kind::kBool);
  // A formula without a stored result gives nothing: nothing is run.
  EXPECT_TRUE(sheet.Find(2, 5) == nullptr || sheet.Find(2, 5)->kind == Cell::Kind::kEmpty);

  // An .xls written by xlwt. Its rows and columns count from 0, so ws.write(1, 0) is Find(2, 1)
  // here.
  const QString xls = Q(folder.File("viejo.xls"));
  ASSERT_TRUE(testing_support::MakeWorkbookWithPython(QStringLiteral(R"PY(
import sys, datetime, xlwt
book = xlwt.Workbook()
ws = book.add_sheet('Viejo')
ws.write(0, 0, 'CLAVE*')
ws.write(1, 0, '007')
ws.write(1, 1, 12.5)
ws.write(1, 2, datetime.date(2024, 2, 29), xlwt.easyxf(num_format_str='DD/MM/YYYY'))
ws.write(1, 3, 'Núñez')
book.save(sys.argv[1])
)PY"),
                                                 xls));
  auto old = kit::sheet::ReadWorkbook(xls, &reason);
  ASSERT_NE(old, nullptr) << reason.toStdString();
  const auto& legacy = old->sheet(0);
  EXPECT_EQ(legacy.name(), "Viejo");
  EXPECT_EQ(legacy.Find(2, 1)->text, "007");
  EXPECT_EQ(legacy.Find(2, 2)->number, 12.5);
  EXPECT_EQ(legacy.Find(2, 3)->kind, Cell::Kind::kDate);
  // The DD/MM/YYYY format marks the number as a date, so it reads as kDate like the xlsx date.
  EXPECT_EQ(legacy.DisplayText(*legacy.Find(2, 3)), "29/02/2024");
  EXPECT_EQ(legacy.Find(2, 4)->text, "Núñez");
}

TEST(WorkbookReaderTest, BrokenFilesAreRefusedWithTheirReason) {
  TempFolder folder;
  Workbook book;
  book.AddSheet().SetText(1, 1, "dato");
  const QString good = Q(folder.File("bueno.xlsx"));
  QString reason;
  ASSERT_TRUE(kit::sheet::SaveWorkbook(book, good, &reason));
  QFile file(good);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  file.close();

  const QString cut = Q(folder.File("cortado.xlsx"));
  QFile cut_file(cut);
  ASSERT_TRUE(cut_file.open(QIODevice::WriteOnly));
  // Keeps only the first half of a valid file's bytes.
  cut_file.write(bytes.left(bytes.size() / 2));
  cut_file.close();
  EXPECT_EQ(kit::sheet::ReadWorkbook(cut, &reason), nullptr);
  EXPECT_FALSE(reason.isEmpty());

  const QString bad_index = Q(folder.File("indice.xlsx"));
  // Copies the good file, changing "<v>0</v>" in its first sheet to "<v>99</v>". The reader must
  // refuse the result with a reason that names the index.
  ASSERT_TRUE(testing_support::MakeWorkbookWithPython(QStringLiteral(R"PY(
import sys, zipfile
src = zipfile.ZipFile(sys.argv[1].replace('indice.xlsx', 'bueno.xlsx'))
out = zipfile.ZipFile(sys.argv[1], 'w')
for item in src.infolist():
    data = src.read(item.filename)
    if item.filename == 'xl/worksheets/sheet1.xml':
        data = data.replace(b'<v>0</v>', b'<v>99</v>')
    if item.filename == 'xl/workbook.xml':
        pass
    out.writestr(item, data)
out.close()
)PY"),
                                                 bad_index));
  EXPECT_EQ(kit::sheet::ReadWorkbook(bad_index, &reason), nullptr);
  EXPECT_TRUE(reason.contains(QStringLiteral("índice"))) << reason.toStdString();

  const QString broken_xml = Q(folder.File("xml.xlsx"));
  // Copies the good file with its sheet XML cut in half; the reason must mention XML.
  ASSERT_TRUE(testing_support::MakeWorkbookWithPython(QStringLiteral(R"PY(
import sys, zipfile
src = zipfile.ZipFile(sys.argv[1].replace('xml.xlsx', 'bueno.xlsx'))
out = zipfile.ZipFile(sys.argv[1], 'w')
for item in src.infolist():
    data = src.read(item.filename)
    if item.filename == 'xl/worksheets/sheet1.xml':
        data = data[:len(data) // 2]
    out.writestr(item, data)
out.close()
)PY"),
                                                 broken_xml));
  EXPECT_EQ(kit::sheet::ReadWorkbook(broken_xml, &reason), nullptr);
  EXPECT_TRUE(reason.contains(QStringLiteral("XML"))) << reason.toStdString();

  const QString text = Q(folder.File("texto.xlsx"));
  // A text file named .xlsx and a file that does not exist are both refused.
  std::ofstream(text.toStdString()) << "no soy un libro";
  EXPECT_EQ(kit::sheet::ReadWorkbook(text, &reason), nullptr);
  EXPECT_EQ(kit::sheet::ReadWorkbook(Q(folder.File("falta.xlsx")), &reason), nullptr);
  // Failure messages put the file name before the reason.
  EXPECT_EQ(kit::sheet::ReadFailureText("a.xlsx", "b"), "No se pudo leer el libro a.xlsx: b");
  EXPECT_EQ(kit::sheet::WriteFailureText("a.xlsx", "b"), "No se pudo escribir el libro a.xlsx: b");
}

// Workbooks that name far cells take the room and time of the cells they have; more cells than
// allowed, or rows that go back, are refused before anything is handed out.
TEST(WorkbookReaderTest, CellsFarAwayCostOnlyWhatIsThereAndTheCapIsSaid) {
  struct Case {
    const char* name;
    const char* sheet_data;  // a Python expression
    size_t max_cells;
    size_t cells;  // 0: refused
    int last_row, last_col;
    const char* reason;
  };
  // "lejana" puts cells at A1, XFD1 and XFD1048576, the last possible cell. "mil lejanas" has 1000
  // cells spread over a million rows, exactly at a cap of 1000. "tope" has 50 rows of 2 cells, 100
  // in all, against a cap of 99. "desorden" lists row 5 before row 3.
  const Case cases[] = {
      {"lejana", R"('<row r="1"><c r="A1" t="inlineStr"><is><t>CLAVE*</t></is></c><c r="XFD1"><v>1</v></c></row>'
                    '<row r="1048576"><c r="XFD1048576"><v>2</v></c></row>')",
       100, 3, 1048576, 16384, ""},
      {"mil lejanas", R"(''.join('<row r="%d"><c r="XFD%d"><v>%d</v></c></row>' % (r * 1000, r * 1000, r) for r in range(1, 1001)))",
       1000, 1000, 1000000, 16384, ""},
      {"tope", R"(''.join('<row r="%d"><c r="A%d"><v>1</v></c><c r="B%d"><v>2</v></c></row>' % (r, r, r) for r in range(1, 51)))",
       99, 0, 0, 0, "la hoja tiene más de 99 celdas"},
      {"desorden", R"('<row r="5"><c r="A5"><v>1</v></c></row><row r="3"><c r="A3"><v>2</v></c></row>')", 100, 0, 0, 0,
       "la fila 3 no sigue a la fila 5"},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Q(folder.File(std::string(c.name) + ".xlsx"));
    ASSERT_TRUE(testing_support::MakeWorkbookWithPython(testing_support::SheetXlsxScript(QString::fromUtf8(c.sheet_data)), path));
    QString reason;
    auto book = kit::sheet::ReadWorkbook(path, &reason, c.max_cells);
    // A case with zero cells expects refusal with exactly the stated reason and no workbook.
    if (c.cells == 0) {
      EXPECT_EQ(book, nullptr);
      EXPECT_EQ(reason, QString::fromUtf8(c.reason));
      continue;
    }
    ASSERT_NE(book, nullptr) << reason.toStdString();
    const kit::sheet::Sheet& sheet = book->sheet(0);
    // Only the cells present are counted, while the last row and column reach the far cell.
    EXPECT_EQ(sheet.cell_count(), c.cells);
    EXPECT_EQ(sheet.last_row(), c.last_row);
    EXPECT_EQ(sheet.last_col(), c.last_col);
  }
}

// A Python script that writes, to the path it is given, an .xlsx of two sheets with zipfile: the
// active one holds one cell that shows shared text 0, the other `cells` cells that show shared
// texts 0, 1, ...; its shared texts are the `texts` texts the Python expression `text` answers
// (`i` the text's number).
QString TwoSheetScript(int texts, const char* text, int cells) {
  // The three arg calls fill %1 (the number of texts), %2 (the Python expression for each text)
  // and %3 (the cell count of the other sheet) in that order. Python's own %d markers are not
  // QString placeholders, so they pass through unchanged.
  return QStringLiteral(R"PY(
import sys, zipfile
ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
rel = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
def sheet(cells):
    rows = ''.join('<row r="%d"><c r="A%d" t="s"><v>%d</v></c></row>' % (i + 1, i + 1, i) for i in range(cells))
    return '<?xml version="1.0"?><worksheet ' + ns + '><sheetData>' + rows + '</sheetData></worksheet>'
texts = b''.join(('<si><t>' + (%2) + '</t></si>').encode() for i in range(%1))
parts = {
    '_rels/.rels': '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="' + rel + '/officeDocument" Target="xl/workbook.xml"/></Relationships>',
    'xl/workbook.xml': '<?xml version="1.0"?><workbook ' + ns + ' xmlns:r="' + rel + '"><sheets>'
        '<sheet name="Activa" sheetId="1" r:id="rId1"/><sheet name="Otra" sheetId="2" r:id="rId2"/></sheets></workbook>',
    'xl/_rels/workbook.xml.rels': '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="' + rel + '/worksheet" Target="worksheets/sheet1.xml"/>'
        '<Relationship Id="rId2" Type="' + rel + '/worksheet" Target="worksheets/sheet2.xml"/></Relationships>',
    'xl/worksheets/sheet1.xml': sheet(1),
    'xl/worksheets/sheet2.xml': sheet(%3),
    'xl/sharedStrings.xml': b'<?xml version="1.0"?><sst ' + ns.encode() + b'>' + texts + b'</sst>',
}
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as book:
    for name, data in parts.items():
        book.writestr(name, data)
)PY")
      .arg(texts)
      .arg(QString::fromLatin1(text))
      .arg(cells);
}

// The shared texts are held for the whole read: a table larger in bytes than allowed, or of more
// texts than the workbook has cells, is refused while it is read, and a table that serves the
// cells of another sheet is read.
TEST(WorkbookReaderTest, SharedTextsAreBoundedByBytesAndByTheCells) {
  struct Case {
    const char* name;
    int texts;
    const char* text;
    int other_cells;
    const char* reason;  // "": read
  };
  // First case: one text of 80 MB passes the 64 MB limit. Second: 300,000 texts against only the
  // active sheet's single cell. Third: 70,000 texts against 70,001 cells across both sheets, so it
  // must be read.
  const Case cases[] = {
      {"one text of 80 MB", 1, "'a' * (80 << 20)", 0, "los textos compartidos del libro pasan de 64 MB"},
      {"300,000 texts of one letter", 300'000, "'a'", 0, "el libro tiene más textos compartidos que celdas"},
      {"texts of the other sheet", 70'000, "'texto %d' % i", 70'000, ""},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Q(folder.File("libro.xlsx"));
    ASSERT_TRUE(testing_support::MakeWorkbookWithPython(TwoSheetScript(c.texts, c.text, c.other_cells), path));
    QString reason;
    auto book = kit::sheet::ReadWorkbook(path, &reason);
    // An empty reason marks a case that must read.
    if (*c.reason != '\0') {
      EXPECT_EQ(book, nullptr);
      EXPECT_EQ(reason, QString::fromUtf8(c.reason));
      continue;
    }
    ASSERT_NE(book, nullptr) << reason.toStdString();
    EXPECT_EQ(book->sheet(0).name(), "Activa");
    // The active sheet's only cell shows shared text 0, so the table was read even though most of
    // it serves the other sheet.
    EXPECT_EQ(book->sheet(0).Find(1, 1)->text, "texto 0");
  }
}

}  // namespace
