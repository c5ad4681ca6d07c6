// A concept that movements use keeps its key: the catalogue refuses to change it or to delete the
// concept, while its description, kind and status still change; a concept without movements
// changes and goes freely.

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "fund_tables.h"
#include "funds/concept_rules.h"
#include "funds/fondofijo.h"
#include "funds/tconceptos.h"
#include "helpers/vappdata.h"
#include "platform/kit/data/dbf_dataset.h"
#include "screen/data/tdbfdataset.h"
#include "screen/grids/tdbbrowse.h"
#include "shell/vuser.h"
#include "support/file_bytes.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"

namespace {

using xbase::Value;

class ConceptInUseTest : public ::testing::Test {
 protected:
  ConceptInUseTest() {
    funds::RegisterFundsFunctions();
    funds_testing::SetUpCatalogueForASupervisor(tables_);
    funds_testing::FundTables::Movement used;
    used.date = xbase::MakeDate(2026, 3, 2);
    used.amount = 500;
    used.concept_key = "01";
    used.number = 1;
    tables_.AddMovement(used);
  }
  ~ConceptInUseTest() override {
    if (window_) (void)window_->Close(true);
  }

  TConceptos& Open() {
    window_ = std::make_shared<TConceptos>();
    window_->New();
    window_->Show();
    QApplication::processEvents();
    window_->oDBBrowse1->widget()->setFocus();
    QApplication::processEvents();
    return *window_;
  }

  std::vector<std::string> Stored(const char* field) {
    auto reader = tables_.Open("Concepto");
    (void)reader->OrdSetFocus(Value::Text("FondoFijo"), {}, false, false);
    std::vector<std::string> values;
    for (reader->engine().GoTop(); !reader->engine().Eof(); reader->engine().Skip(1)) {
      values.push_back(reader->engine().FieldGet(field).text());
    }
    reader->Close();
    return values;
  }

  // Edits the current concept: types `key` and `description` and presses "Grabar"; a refusal is
  // answered and the dialog left with "Cancelar". Answers the boxes shown.
  std::vector<std::string> EditCurrent(const QString& key, const QString& description) {
    std::vector<std::string> said;
    QTimer::singleShot(0, [&] {
      auto* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      auto* clave = dialog->findChild<QLineEdit*>(QStringLiteral("oClave"));
      auto* descrip = dialog->findChild<QLineEdit*>(QStringLiteral("oDescrip"));
      clave->setFocus();
      clave->selectAll();
      QTest::keyClicks(clave, key);
      descrip->setFocus();
      descrip->selectAll();
      QTest::keyClicks(descrip, description);
      testing_support::BoxDriver boxes(
          [&](QWidget* box) {
            QString text;
            for (auto* label : box->findChildren<QLabel*>()) text += label->text();
            said.push_back(text.trimmed().toStdString());
            testing_support::Click(box, QStringLiteral("&Aceptar"));
          },
          [dialog](QWidget* box) { return box == dialog; });
      dialog->findChild<QPushButton*>(QStringLiteral("oButtGraba"))->click();
      QApplication::processEvents();
      if (QApplication::activeModalWidget() == dialog) dialog->findChild<QPushButton*>(QStringLiteral("oBtnSalir"))->click();
    });
    window_->Edit();
    return said;
  }

  // Deletes the current concept, answering the question with "Sí" (`enter` false) or with Enter;
  // answers the boxes shown, the question among them.
  std::vector<std::string> DeleteCurrent(bool enter = false) {
    std::vector<std::string> said;
    testing_support::BoxDriver boxes([&](QWidget* box) {
      said.push_back(testing_support::BoxText(box).toStdString());
      if (testing_support::Button(box, QStringLiteral("&Si")) == nullptr) {
        return testing_support::Click(box, QStringLiteral("&Aceptar"));
      }
      if (enter) return testing_support::PressEnter(box);
      testing_support::Click(box, QStringLiteral("&Si"));
    });
    (void)window_->Delete();
    return said;
  }

  testing_support::QtApplication app_;
  funds_testing::FundTables tables_;
  std::shared_ptr<TConceptos> window_;
};

const std::string kInUse = "El concepto tiene movimientos registrados; no se puede eliminar ni cambiar su clave.";

TEST_F(ConceptInUseTest, AKeyInUseNeitherChangesNorGoesWhileTheRestStillChanges) {
  EXPECT_TRUE(funds::ConceptInUse("01"));
  EXPECT_FALSE(funds::ConceptInUse("20"));
  EXPECT_FALSE(funds::ConceptInUse("0"));
  TConceptos& window = Open();

  window.oDataSet->Seek(Value::Text("01"), false);
  EXPECT_EQ(EditCurrent(QStringLiteral("02"), QStringLiteral("REPOSICION")), (std::vector<std::string>{kInUse}));
  EXPECT_EQ(Stored("CLAVE"), (std::vector<std::string>{"01", "20"}));
  window.oDataSet->Seek(Value::Text("01"), false);
  EXPECT_TRUE(EditCurrent(QStringLiteral("01"), QStringLiteral("REPOSICION CAJA")).empty());
  EXPECT_EQ(Stored("DESCRIP")[0], "REPOSICION CAJA     ");

  // A concept in use is refused before any question is asked.
  window.oDataSet->Seek(Value::Text("01"), false);
  EXPECT_EQ(DeleteCurrent(), (std::vector<std::string>{kInUse}));
  EXPECT_EQ(Stored("CLAVE"), (std::vector<std::string>{"01", "20"}));

  // Without movements the key changes and the concept goes.
  window.oDataSet->Seek(Value::Text("20"), false);
  EXPECT_TRUE(EditCurrent(QStringLiteral("21"), QStringLiteral("VARIOS")).empty());
  EXPECT_EQ(Stored("CLAVE"), (std::vector<std::string>{"01", "21"}));
  // The question's default is "No": Enter leaves the table as it was.
  const std::string table = tables_.folder() + "Concepto.dbf";
  const std::string before = testing_support::ReadWholeFile(table);
  window.oDataSet->Seek(Value::Text("21"), false);
  EXPECT_EQ(DeleteCurrent(true), (std::vector<std::string>{"Desea Eliminar el Registro Actual?"}));
  EXPECT_EQ(testing_support::ReadWholeFile(table), before);
  window.oDataSet->Seek(Value::Text("21"), false);
  EXPECT_EQ(DeleteCurrent(), (std::vector<std::string>{"Desea Eliminar el Registro Actual?"}));
  EXPECT_EQ(Stored("CLAVE"), (std::vector<std::string>{"01"}));
}

}  // namespace
