// The custom filter of the list windows, through the real filter builder dialog.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include "admin/vmaintenance.h"
#include "list_window_support.h"
#include "screen/forms/toptionitem.h"
#include "support/qt_application.h"

namespace {

using admin_testing::TestCatalogue;
using xbase::Value;

// The title by which ClickFilter's driver tells the filter builder dialog from any other box.
const QString kFilterCaption = QStringLiteral("Creación Avanzada de Filtro de Datos");

class CustomFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    admin_testing::LogIn(true);
    // WriteConditions puts its table in this Sistema folder, so DIR_Sistema points here, ending
    // with a separator.
    std::filesystem::create_directory(home_.folder.path() / "Sistema");
    AppData().AddData("DIR_Sistema", Value::Text((home_.folder.path() / "Sistema").string() + "/"));
  }
  void TearDown() override {
    if (window_) (void)window_->Close(true);
  }

  // The stored conditions, in DIR_Sistema: {field, operator, value, junction} per row.
  void WriteConditions(const std::vector<std::vector<std::string>>& rows) {
    const std::string path = (home_.folder.path() / "Sistema" / "QueryConditions.Dbf").string();
    const std::vector<dbf::FieldSpec> fields = {
        {"NAME", dbf::FieldType::kCharacter, 50, 0},      {"KEY", dbf::FieldType::kCharacter, 25, 0},
        {"FIELD", dbf::FieldType::kCharacter, 25, 0},     {"OPERATOR", dbf::FieldType::kCharacter, 20, 0},
        {"CONDITION", dbf::FieldType::kCharacter, 50, 0}, {"JUNCTION", dbf::FieldType::kCharacter, 1, 0},
        {"CREATEDBY", dbf::FieldType::kCharacter, 30, 0}, {"DATETIME", dbf::FieldType::kCharacter, 18, 0}};
    // Created first, then opened exclusively to append the rows.
    ASSERT_TRUE(dbf::Table::Create(os::Env::Default(), path, fields).ok());
    std::unique_ptr<dbf::Table> table;
    ASSERT_TRUE(dbf::Table::Open(os::Env::Default(), path, {dbf::OpenMode::kExclusive, false}, table).ok());
    for (const auto& row : rows) {
      std::string record = dbf::BlankRecord(table->header());
      // Values start at field index 2: NAME and KEY stay blank, and a row of four fills FIELD,
      // OPERATOR, CONDITION and JUNCTION in that order.
      for (size_t i = 0; i < row.size(); ++i) dbf::PutFieldBytes(table->fields()[i + 2], record, row[i]);
      uint32_t number = 0;
      ASSERT_TRUE(table->AppendRecord(record, number).ok());
    }
  }

  // Ticks (or unticks) the custom-filter item; a filter dialog that opens is read and closed with
  // "&Listo", any other box is answered "&Aceptar" and kept in `said`.
  void ClickFilter(TOptionItem& item) {
    testing_support::BoxDriver driver([this](QWidget* box) {
      if (box->windowTitle() != kFilterCaption) {
        said.push_back(admin_testing::BoxText(box));
        return testing_support::Click(box, QStringLiteral("&Aceptar"));
      }
      // The driver can meet the same dialog more than once; the "read" property makes each dialog
      // count and close only once.
      if (box->property("read").toBool()) return;
      box->setProperty("read", true);
      ++dialogs;
      // Lets the dialog fill its tables before their rows are added to listed.
      QApplication::processEvents();
      for (auto* view : box->findChildren<QTableView*>()) listed += view->model()->rowCount();
      // The click is queued on the event loop, so it runs after this callback has returned.
      QTimer::singleShot(0, box, [box] { testing_support::Click(box, QStringLiteral("&Listo")); });
    });
    item.Click();
  }

  testing_support::QtApplication app_;
  admin_testing::Home home_;
  std::shared_ptr<TestCatalogue> window_;
  std::vector<std::string> said;
  int dialogs = 0;
  int listed = 0;  // rows the dialogs listed
};

// 1000 rows: keys "00001" to "01000"; NOMBRE is "Nombre " plus i*37 mod 1000, so row 1 gets
// "Nombre 37"; STATUS is "B" on multiples of 3, else "A"; every 50th row is deleted. The two
// stored conditions must list as two rows and become one filter.
TEST_F(CustomFilterTest, TheStoredConditionsFilterTheListAsADirectScanWould) {
  std::vector<admin_testing::CatalogueRow> rows;
  for (int i = 1; i <= 1000; ++i) {
    char clave[6];
    std::snprintf(clave, sizeof clave, "%05d", i);
    rows.push_back({clave, "Nombre " + std::to_string(i * 37 % 1000), i % 3 == 0 ? "B" : "A", i % 50 == 0});
  }
  admin_testing::WriteCatalogue(home_.Data(), rows);
  WriteConditions({{"nombre", "Contenga", "7", "Y"}, {"STATUS", "Igual a", "a", "O"}});
  window_ = admin_testing::OpenWindow<TestCatalogue>();
  auto item = window_->AddOption(QStringLiteral("Filtro"), 4, "FilterCustom");
  item->SetCheckItem(true);

  ClickFilter(*item);
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(listed, 2);
  EXPECT_TRUE(said.empty());
  // The field names are upper-cased, the value "a" is compared as "A", and the first row's
  // junction "Y" joins the two parts with .And.
  EXPECT_EQ(window_->oDataSet->engine().FilterText(),
            "At(\"7\",Alltrim(Upper(NOMBRE)))>0 .And. Alltrim(Upper(STATUS))==\"A\"");
  uint64_t scanned = 0;
  // Counts the rows a direct scan keeps: not deleted, a '7' in NOMBRE and STATUS "A"; the grid's
  // length must equal it.
  for (const auto& row : rows) scanned += !row.deleted && row.nombre.find('7') != std::string::npos && row.status == "A";
  ASSERT_GT(scanned, 0u);
  EXPECT_EQ(window_->oDBBrowse1->nLen, scanned);

  ClickFilter(*item);  // the mark off clears it, without the dialog
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(window_->oDataSet->engine().FilterText(), "");
  // 980 is the 1000 rows less the 20 deleted ones.
  EXPECT_EQ(window_->oDBBrowse1->nLen, 980u);
}

// With no rows at all the field types are still known, so "Empiece por" on CLAVE becomes
// Left(...,3) over the three characters of "001", no type error box appears, and the item stays
// ticked.
TEST_F(CustomFilterTest, AnEmptyTableStillGivesItsTypes) {
  admin_testing::WriteCatalogue(home_.Data(), {});
  WriteConditions({{"CLAVE", "Empiece por", "001", "O"}});
  window_ = admin_testing::OpenWindow<TestCatalogue>();
  auto item = window_->AddOption(QStringLiteral("Filtro"), 4, "FilterCustom");
  item->SetCheckItem(true);
  ClickFilter(*item);
  EXPECT_EQ(dialogs, 1);
  EXPECT_TRUE(said.empty());  // no type error
  EXPECT_EQ(window_->oDataSet->engine().FilterText(), "Left(Alltrim(Upper(CLAVE)),3)=\"001\"");
  EXPECT_TRUE(item->checked());
}

}  // namespace
