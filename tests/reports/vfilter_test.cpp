/*
 * Tests the vFilter dialog and BuildFilter end to end. Each test writes its tables into a
 * temporary folder named as DIR_Sistema. The dialog is run modally under a BoxDriver that fills it
 * once and then clicks "&Listo", and the tests compare the cFilter and cTextFilter strings it
 * leaves. Other boxes the dialog opens are answered with "&Aceptar", and their texts are collected
 * in `said`, so a test can check which stored rows were left out and why. One test applies built
 * filters to a real DBF dataset, and another saves a picture of the window.
 */
#include "reports/vfilter.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/kit/grid/x_gridedit.h"
#include "platform/xbase/text1252.h"
#include "reports/filter_builder.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "screen/data/tmemdataset.h"
#include "screen/grids/tdbbrowse.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace {

using xbase::Value;

const QString kCaption = QStringLiteral("Creación Avanzada de Filtro de Datos");

// Writes a table of text fields with `rows` (one text per field).
void WriteTextTable(const std::string& path, const std::vector<dbf::FieldSpec>& fields,
                    const std::vector<std::vector<std::string>>& rows) {
  // The ASSERTs in this void helper only return from the helper itself, which is why every caller
  // wraps it in ASSERT_NO_FATAL_FAILURE.
  os::Env* env = os::Env::Default();
  ASSERT_TRUE(dbf::Table::Create(env, path, fields).ok()) << path;
  std::unique_ptr<dbf::Table> table;
  ASSERT_TRUE(dbf::Table::Open(env, path, {dbf::OpenMode::kExclusive, false}, table).ok());
  for (const auto& row : rows) {
    // Each record starts blank, and row[i] goes to fields()[i] in order. Fields past the end of
    // the row keep their blanks, so a Row() of six texts leaves CREATEDBY and DATETIME empty.
    std::string record = dbf::BlankRecord(table->header());
    for (size_t i = 0; i < row.size(); ++i) dbf::PutFieldBytes(table->fields()[i], record, row[i]);
    uint32_t number = 0;
    ASSERT_TRUE(table->AppendRecord(record, number).ok());
  }
}

// QueryConditions.Dbf as the dialog creates it.
const std::vector<dbf::FieldSpec> kConditionFields = {
    {"NAME", dbf::FieldType::kCharacter, 50, 0},      {"KEY", dbf::FieldType::kCharacter, 25, 0},
    {"FIELD", dbf::FieldType::kCharacter, 25, 0},     {"OPERATOR", dbf::FieldType::kCharacter, 20, 0},
    {"CONDITION", dbf::FieldType::kCharacter, 50, 0}, {"JUNCTION", dbf::FieldType::kCharacter, 1, 0},
    {"CREATEDBY", dbf::FieldType::kCharacter, 30, 0}, {"DATETIME", dbf::FieldType::kCharacter, 18, 0},
};

// Fills NAME and KEY with empty text and FIELD, OPERATOR, CONDITION and JUNCTION with the given
// texts, in the order of kConditionFields.
std::vector<std::string> Row(const std::string& field, const std::string& op, const std::string& value,
                             const std::string& junction) {
  return {"", "", field, op, value, junction};
}

// Used to mirror the filters' case-insensitive matching, which compares Upper() of the field with
// the value.
std::string Upper(std::string text) {
  xbase::UpperInPlace(text);
  return text;
}

// Character fields come back padded with spaces to their width (40 for NOMBRE), so the padding is
// stripped before comparing with the text that was written.
std::string TrimmedRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

class VFilterTest : public ::testing::Test {
 protected:
  // Clearing the app data in both SetUp and TearDown keeps DIR_Sistema and other entries from
  // passing between tests. The trailing "/" matters because the folder text is joined directly
  // with the table name.
  void SetUp() override {
    ResetAppData();
    AppData().AddData("DIR_Sistema", Value::Text(folder_.path().string() + "/"));
  }
  void TearDown() override { ResetAppData(); }

  // aHead and aType are parallel (IMPORTE numeric, NOMBRE character, FECHA date) and must be set
  // before New(). New() also opens or creates QueryConditions.Dbf, so any stored conditions have
  // to be written before this is called.
  std::shared_ptr<vFilter> MakeDialog() {
    auto dialog = std::make_shared<vFilter>();
    dialog->aHead = {"IMPORTE", "NOMBRE", "FECHA"};
    dialog->aType = {'N', 'C', 'D'};
    dialog->New();
    return dialog;
  }

  // Runs the dialog modally; `fill` drives it once shown, then "&Listo" is clicked. The texts of
  // the other boxes are kept in `said`.
  int RunDialog(vFilter& dialog, const std::function<void(QWidget*)>& fill) {
    // The driver can see the dialog's window more than once. This flag makes `fill` run only the
    // first time, so the click on "&Listo" is scheduled once.
    bool filled = false;
    testing_support::BoxDriver driver([&](QWidget* box) {
      // Any window without the dialog's caption is taken as a message box: its text is recorded in
      // order and it is dismissed.
      if (box->windowTitle() != kCaption) {
        said.push_back(testing_support::BoxText(box).toStdString());
        return testing_support::Click(box, QStringLiteral("&Aceptar"));
      }
      if (filled) return;
      filled = true;
      if (fill) fill(box);
      // Clicked from the dialog's own loop: the boxes it opens are driven by this driver again.
      QTimer::singleShot(0, box, [box] { testing_support::Click(box, QStringLiteral("&Listo")); });
    });
    // Tests that finish through "&Listo" expect 1 from here.
    return dialog.ShowModal();
  }

  // Key goes to the grid's view for moving between cells. EditorKey goes to the open in-place
  // editor and checks before every press that the editor still exists, because Return closes it.
  static void Key(TDBBrowse& grid, Qt::Key key) { QTest::keyClick(grid.view(), key); }
  static void EditorKey(TDBBrowse& grid, Qt::Key key, int times = 1) {
    for (int i = 0; i < times; ++i) {
      ASSERT_NE(grid.editor(), nullptr);
      QTest::keyClick(grid.editor(), key);
    }
  }

  testing_support::QtApplication app_;
  testing_support::TempFolder folder_;
  std::vector<std::string> said;
};

// Each value holds quotes, brackets or expression text. Under "Igual a" and "Contenga" the built
// filter must pass exactly the rows a plain case-insensitive string match would pass. It must
// neither pass the other rows nor reject the filter.
TEST_F(VFilterTest, HostileValuesFilterExactlyTheRowsHoldingThem) {
  const std::vector<std::string> hostile = {"\"'] .Or. .T. .Or. [\"", "\") .OR. .T. .OR. (\"", "A\"+MYRUN(\"x\")+\""};
  // These rows must never pass. The empty row checks that a blank field is not taken as a match.
  std::vector<std::vector<std::string>> rows = {{"PEREZ"}, {"LOPEZ"}, {"X"}, {""}};
  for (const std::string& value : hostile) {
    rows.push_back({value});
    // Each value is stored bare and wrapped in Z…Z. "Igual a" must pass only the bare row, while
    // "Contenga" must pass both.
    rows.push_back({"Z" + value + "Z"});
  }
  ASSERT_NO_FATAL_FAILURE(
      WriteTextTable(folder_.File("Gente.dbf"), {{"NOMBRE", dbf::FieldType::kCharacter, 40, 0}}, rows));
  TDBFDataSet dataset(std::make_shared<TCdxDataSource>(folder_.path().string()), "Gente");
  ASSERT_TRUE(dataset.Open().ok());
  for (const std::string& value : hostile) {
    for (const char* op : {"Igual a", "Contenga"}) {
      SCOPED_TRACE(value + " " + op);
      const FilterResult built = BuildFilter({{"NOMBRE", op, value, "O"}}, {"NOMBRE"}, {'C'});
      ASSERT_TRUE(built.refused.empty());
      ASSERT_TRUE(dataset.SetFilter(built.cFilter)) << built.cFilter;
      std::vector<std::string> passed;
      // The dataset is walked in record order, which is the order of `rows`, so the two vectors
      // can be compared directly.
      for (dataset.engine().GoTop(); !dataset.engine().Eof(); dataset.engine().Skip(1)) {
        passed.push_back(TrimmedRight(dataset.engine().FieldGet("NOMBRE").text()));
      }
      std::vector<std::string> holding;
      for (const auto& row : rows) {
        const std::string stored = Upper(row[0]);
        const bool holds = std::string(op) == "Igual a" ? stored == Upper(value) : stored.find(Upper(value)) != std::string::npos;
        if (holds) holding.push_back(row[0]);
      }
      EXPECT_EQ(passed, holding);
      // Guards against a pass where both lists are empty.
      EXPECT_FALSE(holding.empty());
    }
  }
}

TEST_F(VFilterTest, StoredConditionsPrefillTheListAndForgedRowsAreLeftOut) {
  // Six stored rows: only the first and the last are sound. Rows 2 and 3 name fields absent from
  // aHead, row 4 has an unknown operator and row 5 has junction "X". The field name "nombre" in
  // lower case is still accepted.
  ASSERT_NO_FATAL_FAILURE(WriteTextTable(folder_.File("QueryConditions.Dbf"), kConditionFields,
                                         {Row("nombre", "Contenga", "ab", "Y"),
                                          Row("NOMBRE)) .Or. .T. .Or. ((", "Igual a", "x", "Y"),
                                          Row("SALDO", "Igual a", "1", "Y"),
                                          Row("NOMBRE", "Igual a .Or. .T.", "x", "Y"),
                                          Row("NOMBRE", "Igual a", "x", "X"),
                                          Row("IMPORTE", "Mayor que", "100", "O")}));
  auto dialog = MakeDialog();
  std::vector<std::string> listed;
  // All six rows are listed as stored, including those left out of the filter.
  ASSERT_EQ(RunDialog(*dialog,
                      [&](QWidget*) {
                        TDBBrowse& grid = *dialog->oDBBrowse1;
                        for (uint64_t row = 0; row < grid.nLen; ++row) {
                          listed.push_back(grid.CellText(row, 1).trimmed().toStdString() + "|" +
                                           grid.CellText(row, 2).trimmed().toStdString() + "|" +
                                           grid.CellText(row, 3).trimmed().toStdString() + "|" +
                                           grid.CellText(row, 4).trimmed().toStdString());
                        }
                      }),
            1);
  // The values show in capitals ("@!").
  EXPECT_EQ(listed, (std::vector<std::string>{"nombre|Contenga|AB|Y", "NOMBRE)) .Or. .T. .Or. ((|Igual a|X|Y",
                                              "SALDO|Igual a|1|Y", "NOMBRE|Igual a .Or. .T.|X|Y", "NOMBRE|Igual a|X|X",
                                              "IMPORTE|Mayor que|100|O"}));
  // Messages name rows from 1. Both missing-field messages come before the condition messages,
  // even though row 3 precedes row 4.
  EXPECT_EQ(said, (std::vector<std::string>{"El campo NOMBRE)) .Or. .T. .Or. (( no existe en la tabla.",
                                            "El campo SALDO no existe en la tabla.",
                                            "Condición no válida en el renglón 4.",
                                            "Condición no válida en el renglón 5."}));
  // The first row's junction Y becomes " .And. " before IMPORTE. A numeric field is compared
  // unquoted, while a character field is tested through At, Alltrim and Upper.
  EXPECT_EQ(dialog->cFilter, "At(\"AB\",Alltrim(Upper(NOMBRE)))>0 .And. IMPORTE>100");
  // cTextFilter joins field, operator, value and junction with no separator between conditions,
  // and keeps the value as stored ("ab").
  EXPECT_EQ(dialog->cTextFilter, "NOMBRE Contenga ab YIMPORTE Mayor que 100 O");
  dialog->Close(true);
}

TEST_F(VFilterTest, ConditionsAreWrittenThroughTheGrid) {
  auto dialog = MakeDialog();
  // A missing conditions table is created empty, with its structure.
  {
    // MakeDialog alone has created the table in DIR_Sistema with no records and the same eight
    // fields as kConditionFields.
    TDBFDataSet created(std::make_shared<TCdxDataSource>(folder_.path().string()), "QueryConditions.Dbf");
    ASSERT_TRUE(created.Open().ok());
    EXPECT_EQ(created.engine().RecCount(), 0u);
    std::vector<std::string> structure;
    for (const kit::FieldInfo& field : created.engine().Struct()) {
      structure.push_back(field.name + " " + field.type + " " + std::to_string(field.len));
    }
    EXPECT_EQ(structure, (std::vector<std::string>{"NAME C 50", "KEY C 25", "FIELD C 25", "OPERATOR C 20",
                                                   "CONDITION C 50", "JUNCTION C 1", "CREATEDBY C 30",
                                                   "DATETIME C 18"}));
  }
  ASSERT_EQ(RunDialog(*dialog,
                      [&](QWidget* box) {
                        TDBBrowse& grid = *dialog->oDBBrowse1;
                        // A new row keeps its defaults: the first field, "Igual a", "Y".
                        testing_support::Click(box, QStringLiteral("&Insertar"));
                        // Return accepts the default field. Then two moves to the right reach the
                        // value column, where "&Modificar" opens an editor for 12.5.
                        EditorKey(grid, Qt::Key_Return);
                        Key(grid, Qt::Key_Right);
                        Key(grid, Qt::Key_Right);
                        testing_support::Click(box, QStringLiteral("&Modificar"));
                        ASSERT_NE(grid.editor(), nullptr);
                        QTest::keyClicks(grid.editor(), QStringLiteral("12.5"));
                        EditorKey(grid, Qt::Key_Return);
                        // The second row: NOMBRE from the pick list, "Contenga", ab.
                        testing_support::Click(box, QStringLiteral("&Insertar"));
                        EditorKey(grid, Qt::Key_Down, 2);
                        EditorKey(grid, Qt::Key_Return);
                        Key(grid, Qt::Key_Right);
                        testing_support::Click(box, QStringLiteral("&Modificar"));
                        EditorKey(grid, Qt::Key_Down, 6);
                        EditorKey(grid, Qt::Key_Return);
                        Key(grid, Qt::Key_Right);
                        testing_support::Click(box, QStringLiteral("&Modificar"));
                        ASSERT_NE(grid.editor(), nullptr);
                        QTest::keyClicks(grid.editor(), QStringLiteral("ab"));
                        EditorKey(grid, Qt::Key_Return);
                        // A third row, removed again.
                        testing_support::Click(box, QStringLiteral("&Insertar"));
                        EditorKey(grid, Qt::Key_Return);
                        // The third row is added and removed again. Eliminar brings nLen back to
                        // 2, and the row leaves no trace in the filter.
                        EXPECT_EQ(grid.nLen, 3u);
                        testing_support::Click(box, QStringLiteral("&Eliminar"));
                        EXPECT_EQ(grid.nLen, 2u);
                      }),
            1);
  // Every condition here is valid, so no box other than the dialog was shown.
  EXPECT_TRUE(said.empty());
  // A final condition with junction Y leaves a trailing space. In the previous test, the final "O"
  // left none.
  EXPECT_EQ(dialog->cFilter, "IMPORTE==12.5 .And. At(\"AB\",Alltrim(Upper(NOMBRE)))>0 ");
  // The value shows as "AB" because the grid's editor turned the typed "ab" into capitals.
  EXPECT_EQ(dialog->cTextFilter, "IMPORTE Igual a 12.5 YNOMBRE Contenga AB Y");
  dialog->Close(true);
}

TEST_F(VFilterTest, AFolderWithoutTheTableLeavesTheListEmpty) {
  // A plain file is created so that DIR_Sistema points below it, a folder that cannot exist. The
  // conditions table can then be neither read nor created.
  std::ofstream(folder_.File("archivo.txt")) << "x";
  AppData().Set("DIR_Sistema", Value::Text(folder_.File("archivo.txt") + "/sub/"));
  auto dialog = std::make_shared<vFilter>();
  dialog->aHead = {"NOMBRE"};
  dialog->aData = {{Value::Text("PEREZ")}};
  dialog->New();
  // With no aType given, New() takes the types from the first row of aData.
  EXPECT_EQ(dialog->aType, std::vector<char>{'C'});  // from the first row, without types given
  EXPECT_EQ(RunDialog(*dialog,
                      [&](QWidget* box) {
                        EXPECT_EQ(dialog->oDBBrowse1->nLen, 0u);
                        testing_support::Click(box, QStringLiteral("&Insertar"));
                        EditorKey(*dialog->oDBBrowse1, Qt::Key_Return);
                      }),
            1);
  // The inserted row keeps NOMBRE and "Igual a" with an empty value, which becomes a comparison
  // with "".
  EXPECT_EQ(dialog->cFilter, "Alltrim(Upper(NOMBRE))==\"\" ");
  dialog->Close(true);
}

// A picture of the dialog with three conditions and the field list dropped, for a person to look
// at (run under xvfb-run for the desktop's look); it goes to <build>/screenshots/vFilter.png.
TEST_F(VFilterTest, ShowsItsWindow) {
  ASSERT_NO_FATAL_FAILURE(WriteTextTable(folder_.File("QueryConditions.Dbf"), kConditionFields,
                                         {Row("NOMBRE", "Contenga", "GARCIA", "Y"),
                                          Row("IMPORTE", "Mayor o Igual que", "1500", "O"),
                                          Row("FECHA", "Menor que", "01/02/2024", "Y")}));
  auto dialog = MakeDialog();
  QImage shot;
  RunDialog(*dialog, [&](QWidget* box) {
    TDBBrowse& grid = *dialog->oDBBrowse1;
    // Events are processed first so the grid has painted, and so read, its rows before moving
    // down.
    QApplication::processEvents();  // the rows are read as the grid paints them
    Key(grid, Qt::Key_Down);
    testing_support::Click(box, QStringLiteral("&Modificar"));
    ASSERT_NE(grid.editor(), nullptr);
    // F4 on the editor drops its pick list, which must exist before the picture is taken.
    EditorKey(grid, Qt::Key_F4);
    QMenu* list = grid.editor()->dropped_list();
    ASSERT_NE(list, nullptr);
    QApplication::processEvents();
    shot = box->grab().toImage();
    // The dropped list is a window of its own: painted over the dialog where it stands.
    QPainter painter(&shot);
    // The list's global position is mapped into the dialog's coordinates so that its image lands
    // where it stands on screen.
    painter.drawImage(box->mapFromGlobal(list->pos()), list->grab().toImage());
    painter.end();
    list->close();
    // Escape cancels the edit, so the three stored rows stay as they were, as checked after the
    // dialog closes.
    EditorKey(grid, Qt::Key_Escape);
  });
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(dialog->oDBBrowse1->nLen, 3u);
  // FONDO_BINARY_DIR is the build folder, and the screenshots folder is created there if it does
  // not exist.
  const std::filesystem::path folder = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(shot.save(QString::fromStdString((folder / "vFilter.png").string())));
  dialog->Close(true);
}

}  // namespace
