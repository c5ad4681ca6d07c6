// Rows of a workbook (written by openpyxl, and by xlwt as .xls) appended to a real DBF table
// with a tag, or updating it; confirmed after reopening.

#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include <gtest/gtest.h>

#include "helpers/vmessagehook.h"
#include "platform/dbf/indexed_table.h"
#include "platform/dbf/table.h"
#include "platform/kit/app/event_binding.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "screen/data/vexcel.h"
#include "screen/data/xls_application.h"
#include "support/temp_folder.h"
#include "support/workbook_probe.h"

namespace {

using xbase::Value;

// The rows every workbook of these tests holds, in Python.
constexpr char kRows[] = R"PY(
import datetime
rows = [
    ['CLAVE*', 'NOMBRE<', 'IMPORTE<', 'ACTIVO', 'ALTA', 'NOTA', 'OTRO'],
    ['007', 'Nuevo nombre', 99.5, True, datetime.date(2024, 2, 29), 'memo', 'x'],
    [' 0 08 ', "O'Brien", 1234567.5, True, datetime.date(2024, 1, 2), 'memo', 'x'],
    ['', 'Sin clave', 1, True, None, None, None],
    ['009', 'N\u00fa\u00f1ez', 5, False, '15/03/2024', None, None],
]
)PY";

// Fixture where each test starts from a fresh claves.dbf with a CLAVE tag and one seeded record
// keyed "007". It collects the text of every stop box shown once the seeding is done.
class AppendFromXlsTest : public ::testing::Test {
 public:
  // NOMBRE is 10 wide and IMPORTE is 8 wide with 2 decimals. The import checks rely on these
  // sizes: "Nuevo nombre" is cut to "NUEVO NOMB", and 1234567.5 does not fit.
  void SetUp() override {
    os::Env* env = os::Env::Default();
    const std::vector<dbf::FieldSpec> fields = {
        {"CLAVE", dbf::FieldType::kCharacter, 15, 0}, {"NOMBRE", dbf::FieldType::kCharacter, 10, 0},
        {"IMPORTE", dbf::FieldType::kNumeric, 8, 2},  {"ACTIVO", dbf::FieldType::kLogical, 1, 0},
        {"ALTA", dbf::FieldType::kDate, 8, 0},        {"NOTA", dbf::FieldType::kMemo, 10, 0},
    };
    const std::string path = folder_.File("claves.dbf");
    ASSERT_TRUE(dbf::Table::Create(env, path, fields).ok());
    // The table is reopened exclusively through IndexedTable only to add the tag, and that handle
    // is released by reset() before the data source opens the same file.
    dbf::IndexedOpenOptions options;
    options.table.mode = dbf::OpenMode::kExclusive;
    std::unique_ptr<dbf::IndexedTable> table;
    ASSERT_TRUE(dbf::IndexedTable::Open(env, path, options, table).ok());
    ASSERT_TRUE(table->AddTag({"CLAVE", "Clave", "", false, false}).ok());
    table.reset();
    source_ = std::make_shared<TCdxDataSource>(folder_.path().string());
    source_->kit_source().nTimeOut = 5;
    auto dataset = Open();
    // The seed record is "007" with name VIEJO, IMPORTE 1 and ACTIVO false, and its ALTA is left
    // blank. This blank date is what reads back as "  /  /    " after an update leaves ALTA
    // unchanged.
    ASSERT_TRUE(dataset->engine().FastAddNew());
    dataset->engine().FieldPut("CLAVE", Value::Text("007"));
    dataset->engine().FieldPut("NOMBRE", Value::Text("VIEJO"));
    dataset->engine().FieldPut("IMPORTE", Value::Number(1, 2));
    dataset->engine().FieldPut("ACTIVO", Value::Logical(false));
    ASSERT_TRUE(dataset->engine().FastUpdate());
    dataset->Close();
    // The hook goes in after seeding, so only boxes from the test bodies are collected. TearDown
    // clears it so that no later test writes into this fixture's vector.
    helpers::SetStopBoxHook([this](std::string_view text, std::string_view) { stop_boxes_.emplace_back(text); });
  }
  void TearDown() override { helpers::SetStopBoxHook({}); }

  // Each call makes a new dataset on the shared data source. A failed open is recorded as a test
  // failure, but the dataset is still returned.
  std::shared_ptr<TDBFDataSet> Open() {
    auto dataset = std::make_shared<TDBFDataSet>(source_, "Claves");
    EXPECT_TRUE(dataset->Open().ok());
    return dataset;
  }
  // Prepends kRows to the writer script, so the script sees the variable rows. The path is
  // returned even when the script fails; that failure is already recorded.
  QString Workbook(const char* name, const char* writer) {
    const QString path = QString::fromStdString(folder_.File(name));
    EXPECT_TRUE(testing_support::MakeWorkbookWithPython(QString::fromUtf8(kRows) + QString::fromUtf8(writer), path));
    return path;
  }
  // The records after reopening, by key: {NOMBRE, IMPORTE, ACTIVO, ALTA as dd/mm/yyyy}.
  std::map<std::string, std::vector<std::string>> Records() {
    // Walks every record from GoTop to Eof through a fresh dataset. Only trailing blanks are
    // trimmed, so a key "0 08" keeps its inner blank. IMPORTE goes through std::to_string, which
    // gives six decimals: 99.5 becomes "99.500000".
    auto dataset = Open();
    std::map<std::string, std::vector<std::string>> records;
    for (dataset->engine().GoTop(); !dataset->engine().Eof(); dataset->engine().Skip()) {
      auto text = [&](const char* field) { return dataset->engine().FieldGet(field); };
      std::string key = text("CLAVE").text();
      key.erase(key.find_last_not_of(' ') + 1);
      std::string name = text("NOMBRE").text();
      name.erase(name.find_last_not_of(' ') + 1);
      records[key] = {name, std::to_string(text("IMPORTE").number()), text("ACTIVO").logical() ? "T" : "F",
                      xbase::DateToText(text("ALTA").date())};
    }
    return records;
  }

  testing_support::TempFolder folder_;
  std::shared_ptr<TCdxDataSource> source_;
  // Text of each stop box, in the order the boxes were shown.
  std::vector<std::string> stop_boxes_;
};

// Appends each row to the active sheet, so the header lands in row 1 and None leaves an empty
// cell. The book is saved to the first script argument.
constexpr char kOpenpyxl[] = R"PY(
import sys, openpyxl
book = openpyxl.Workbook()
for row in rows:
    book.active.append(row)
book.save(sys.argv[1])
)PY";

// Writes cell by cell and skips None, so those cells stay empty. Date objects get a DD/MM/YYYY
// number format, while the '15/03/2024' of the last row stays text in both writers.
constexpr char kXlwt[] = R"PY(
import sys, xlwt
book = xlwt.Workbook()
ws = book.add_sheet('Hoja1')
for r, row in enumerate(rows):
    for c, value in enumerate(row):
        if value is None:
            continue
        if isinstance(value, datetime.date):
            ws.write(r, c, value, xlwt.easyxf(num_format_str='DD/MM/YYYY'))
        else:
            ws.write(r, c, value)
book.save(sys.argv[1])
)PY";

// Imports with updates, upper case and blanks removed from the key, then checks the table.
void CheckFullImport(AppendFromXlsTest& test, const QString& path) {
  // Records the key of each row the import appends. args[1] holds the column names and args[2] the
  // row's values. The expected "CLAVE" shows that the '*' marker of the header is gone from the
  // name.
  auto dataset = test.Open();
  std::vector<std::string> posted;
  dataset->SetEvent("OnPostAppendXLS", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock(
                                           [&](std::span<const Value> args) {
                                             EXPECT_EQ(args.size(), 3u);
                                             if (args.size() == 3 && args[1].is_array() && args[2].is_array()) {
                                               EXPECT_EQ(args[1].array()[0].text(), "CLAVE");
                                               posted.push_back(args[2].array()[0].text());
                                             }
                                             return Value();
                                           }))));
  // Unlike the single-argument call in WithoutUpdatesAFoundRowIsSkipped, these flags make "007"
  // update in place and " 0 08 " land as "008".
  ASSERT_TRUE(dataset->AppendFromXLS(path.toStdString(), nullptr, true, true, true));
  dataset->Close();
  // Only appended rows reach OnPostAppendXLS. "007" is updated and the blank-key row is skipped,
  // so two keys are posted, as read from the cell before blanks are removed.
  EXPECT_EQ(posted, (std::vector<std::string>{" 0 08 ", "009"}));
  const auto records = test.Records();
  // Three records: the seeded "007" plus "008" and "009"; the row with an empty CLAVE adds
  // nothing.
  ASSERT_EQ(records.size(), 3u);
  // Found: only the "<" columns change; the name is cut to its field.
  EXPECT_EQ(records.at("007"), (std::vector<std::string>{"NUEVO NOMB", "99.500000", "F", "  /  /    "}));
  // Appended: the key without blanks, the quote gone, upper case; a number too wide stays 0.
  EXPECT_EQ(records.at("008"), (std::vector<std::string>{"OBRIEN", "0.000000", "T", "02/01/2024"}));
  // The text '15/03/2024' is read as a date; IMPORTE 5 and ACTIVO False come through as given. The
  // expected name is a byte string compared directly with the stored text.
  EXPECT_EQ(records.at("009"), (std::vector<std::string>{"N\xDA\xD1" "EZ", "5.000000", "F", "15/03/2024"}));
  // A complete import shows no stop box at all.
  EXPECT_TRUE(test.stop_boxes_.empty());
}

// Both tests run the same rows through different writers, so the .xlsx and .xls readers must give
// one result.
TEST_F(AppendFromXlsTest, AppendsSkipsAndUpdatesFromXlsx) { CheckFullImport(*this, Workbook("claves.xlsx", kOpenpyxl)); }

TEST_F(AppendFromXlsTest, AppendsSkipsAndUpdatesFromXls) { CheckFullImport(*this, Workbook("claves.xls", kXlwt)); }

// With only the path, found rows are not updated and keys are not cleaned. So "007" keeps VIEJO.
TEST_F(AppendFromXlsTest, WithoutUpdatesAFoundRowIsSkipped) {
  const QString path = Workbook("claves.xlsx", kOpenpyxl);
  auto dataset = Open();
  ASSERT_TRUE(dataset->AppendFromXLS(path.toStdString()));
  dataset->Close();
  const auto records = Records();
  EXPECT_EQ(records.at("007")[0], "VIEJO");
  // Without lNoSpace the key keeps its inner blanks.
  EXPECT_EQ(records.count("0 08"), 1u);
}

TEST_F(AppendFromXlsTest, NoKeyOrABrokenWorkbookWritesNothing) {
  const QString no_key = QString::fromStdString(folder_.File("sinclave.xlsx"));
  ASSERT_TRUE(testing_support::MakeWorkbookWithPython(QStringLiteral(R"PY(
import sys, openpyxl
book = openpyxl.Workbook()
book.active.append(['CLAVE', 'NOMBRE'])
book.active.append(['010', 'X'])
book.save(sys.argv[1])
)PY"),
                                                 no_key));
  auto dataset = Open();
  // No header carries "*", so there is no key column. AppendFromXLS answers false and shows
  // exactly one stop box.
  EXPECT_FALSE(dataset->AppendFromXLS(no_key.toStdString()));
  ASSERT_EQ(stop_boxes_.size(), 1u);
  EXPECT_EQ(stop_boxes_[0], "No se encontraron datos suficientes para procesar.\r\nCompruebe la informaci\xF3n.");

  const QString good = Workbook("claves.xlsx", kOpenpyxl);
  std::ifstream in(good.toStdString(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const std::string cut = folder_.File("cortado.xlsx");
  // Keeps only the first half of a valid .xlsx, so reading fails partway. The failure arrives as a
  // thrown xbase::Error, not as a false result.
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  try {
    dataset->AppendFromXLS(cut);
    ADD_FAILURE() << "a truncated workbook was read";
  } catch (const xbase::Error& error) {
    EXPECT_TRUE(std::string(error.what()).find("No se pudo leer el libro ") != std::string::npos) << error.what();
  }
  dataset->Close();
  // Only the seeded record remains after both failed attempts.
  EXPECT_EQ(Records().size(), 1u);
}

// Workbooks from outside, through every way the program reads one: a sheet that names far cells
// imports only the rows it has; .xls files that make the .xls library write past its buffers
// or fault (found by fuzzing it over generated workbooks) end only the reader program, and the
// user reads the message while the table stays as it was.
TEST_F(AppendFromXlsTest, FarCellsAndDamagedWorkbooksLeaveTheTableWholeAndTheProgramRunning) {
  // appended is how many records the workbook must add; zero marks a workbook whose reading must
  // fail.
  struct Case {
    const char* name;
    QString path;
    size_t appended;
  };
  const QString far = QString::fromStdString(folder_.File("lejos.xlsx"));
  // The header reaches column XFD and the second data row sits on the last row, 1048576. The
  // import must still add exactly the two rows "010" and "011".
  ASSERT_TRUE(testing_support::MakeWorkbookWithPython(testing_support::SheetXlsxScript(QStringLiteral(R"(
'<row r="1"><c r="A1" t="inlineStr"><is><t>CLAVE*</t></is></c><c r="B1" t="inlineStr"><is><t>NOMBRE</t></is></c>'
'<c r="XFD1" t="inlineStr"><is><t>LEJOS</t></is></c></row>'
'<row r="2"><c r="A2" t="inlineStr"><is><t>010</t></is></c><c r="B2" t="inlineStr"><is><t>Cerca</t></is></c></row>'
'<row r="1048576"><c r="A1048576" t="inlineStr"><is><t>011</t></is></c><c r="XFD1048576"><v>5</v></c></row>'
)")),
                                                     far));
  const QString fixtures = QStringLiteral(FONDO_SOURCE_DIR "/tests/screen/data/fixtures/");
  const Case cases[] = {
      {"celdas lejanas", far, 2},
      {"desborde en libfreexl", fixtures + QStringLiteral("freexl_overflow.xls"), 0},
      {"fallo de segmento en libfreexl", fixtures + QStringLiteral("freexl_segfault.xls"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The count is taken anew for each case. A damaged workbook is thus checked to add nothing on
    // top of what earlier cases appended.
    const size_t before = Records().size();
    auto dataset = Open();
    std::string failure;
    try {
      EXPECT_TRUE(dataset->AppendFromXLS(c.path.toStdString()));
    } catch (const xbase::Error& error) {
      failure = error.what();
    }
    dataset->Close();
    EXPECT_EQ(Records().size(), before + c.appended);
    if (c.appended > 0) {
      EXPECT_EQ(failure, "");
      continue;
    }
    // The prefix carries the full path and ": "; the reader's own detail after it is not compared.
    const std::string message = "No se pudo leer el libro " + c.path.toStdString() + ": ";
    EXPECT_EQ(failure.substr(0, message.size()), message);
    // The spreadsheet function and the workbook object read through the same reader.
    for (const auto& read : std::initializer_list<std::function<void()>>{
             [&] { XLSGETCELL(c.path.toStdString()); },
             [&] { XlsApplication::Running()->OpenBook(c.path); }}) {
      // Each reader must throw with the same prefix; returning normally counts as a failure.
      try {
        read();
        ADD_FAILURE() << "the damaged workbook was read";
      } catch (const xbase::Error& error) {
        EXPECT_EQ(std::string(error.what()).substr(0, message.size()), message);
      }
    }
  }
}

}  // namespace
