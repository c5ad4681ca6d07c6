/*
 * Google tests drive the fixed-fund window TFondosFijos under Qt. The fixture's FundTables gets a
 * working date and two concepts, and each test adds headers and movements before calling Open,
 * because the window reads them when it opens. The tests then check the tabs, panel totals,
 * closing the cash box, column-title ordering, verifying from the pop-up, the cancellation level,
 * a missing table and a screenshot. Boxes answers any modal box with its first push button and
 * records its text. The fixture's destructor closes the window before the tables and the
 * application are destroyed.
 */
#include "funds/tfondosfijos.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "fund_tables.h"
#include "helpers/vappdata.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/app/x_application.h"
#include "platform/kit/forms/x_menu.h"
#include "platform/xbase/dates.h"
#include "screen/controls/tglassbtn.h"
#include "screen/data/tdbfdataset.h"
#include "screen/forms/ttabctrl.h"
#include "screen/grids/tdbbrowse.h"
#include "shell/vuser.h"
#include "support/cut_texts.h"
#include "support/grid_clicks.h"
#include "support/file_bytes.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"

namespace {

using funds_testing::FundTables;
using xbase::Date;
using xbase::Value;

// The boxes the window shows, answered with their first button and kept.
class Boxes {
 public:
  // said is declared before driver_, so it already exists when the driver's callback first writes
  // into it, and it is destroyed only after the driver.
  Boxes()
      : driver_([this](QWidget* box) {
          QString text;
          // All label texts are joined with no separator, so a search must look for a substring of
          // the whole text.
          for (auto* label : box->findChildren<QLabel*>()) text += label->text();
          said.push_back(text.trimmed().toStdString());
          auto buttons = box->findChildren<QPushButton*>();
          // A box with no push button is still recorded, but it is left open.
          if (!buttons.empty()) buttons.front()->click();
        }) {}
  std::vector<std::string> said;

 private:
  testing_support::BoxDriver driver_;
};

class FundWindowTest : public ::testing::Test {
 protected:
  FundWindowTest() {
    // 2026-03-15 is the window's "today": movements on that date fill the "Hoy" tab.
    tables_.SetWorkingDate(xbase::MakeDate(2026, 3, 15));
    tables_.AddConcept("01", "REPOSICION", 'I');
    tables_.AddConcept("10", "PAPELERIA", 'E');
  }
  ~FundWindowTest() override {
    // The window is closed with Close(true) before the pointer is dropped; tests that never call
    // Open leave window_ null and skip this step.
    if (window_) window_->Close(true);
    window_.reset();
  }

  TFondosFijos& Open() {
    window_ = TFondosFijos::OpenWindow();
    EXPECT_TRUE(window_ != nullptr);
    window_->Show();
    // Events are processed so that Show's layout and first paint happen before the test looks at
    // the window.
    QApplication::processEvents();
    return *window_;
  }

  std::vector<std::string> TabCaptions() {
    std::vector<std::string> captions;
    // Captions are read in tab order, so a comparison checks order as well as names.
    for (int i = 0; i < window_->oTabIndexs->count(); ++i) {
      captions.push_back(window_->oTabIndexs->item(i)->text().toStdString());
    }
    return captions;
  }

  // number_ grows by one per call, so movements get numbers 1, 2, 3… in the order they are added;
  // the verifying tests rely on record numbers 1 and 3.
  void Movement(Date date, char kind, int64_t amount, int64_t balance, const char* concept_key) {
    FundTables::Movement movement{.date = date,
                                  .kind = kind,
                                  .amount = amount,
                                  .concept_key = concept_key,
                                  .verified = false,
                                  .status = "A",
                                  .number = ++number_,
                                  .balance = balance};
    tables_.AddMovement(movement);
  }

  testing_support::QtApplication application_;
  FundTables tables_;
  std::shared_ptr<TFondosFijos> window_;
  int number_ = 0;
};

TEST_F(FundWindowTest, OpensOnTodayWithItsTotals) {
  // Amounts are in cents: 100000 shows as 1,000.00, 40000 as 400.00 and 15050 as 150.50. The
  // fourth panel shows 100000 + 40000 − 15050 = 124950, that is 1,249.50.
  tables_.AddHeader(xbase::MakeDate(2026, 3, 15), 100000, 40000, 15050);
  Movement(xbase::MakeDate(2026, 3, 15), 'I', 40000, 140000, "01");
  Movement(xbase::MakeDate(2026, 3, 15), 'E', 15050, 124950, "10");
  Movement(xbase::MakeDate(2026, 3, 10), 'I', 500, 500, "01");
  Movement(xbase::MakeDate(2026, 2, 3), 'I', 500, 500, "01");
  TFondosFijos& window = Open();
  EXPECT_EQ(TabCaptions(), (std::vector<std::string>{"Hoy", "10", "Febrero", "2026"}));
  EXPECT_EQ(window.oTabIndexs->current_index(), 0);
  EXPECT_EQ(window.dFechaCaja, xbase::MakeDate(2026, 3, 15));
  EXPECT_EQ(window.PanelText(1), "      1,000.00");
  EXPECT_EQ(window.PanelText(2), "        400.00");
  EXPECT_EQ(window.PanelText(3), "        150.50");
  EXPECT_EQ(window.PanelText(4), "      1,249.50");
  EXPECT_EQ(window.oGBtnCerrarCaja->text().toStdString(), "Cerrar Caja");
  EXPECT_TRUE(window.GBtnCerrarCajaCheckState());
  // Two keys means only the two movements dated 2026-03-15 are in scope on "Hoy".
  EXPECT_EQ(window.oDataSet->engine().KeyCount(), 2u);
  EXPECT_EQ(window.oDBBrowse1->aCols().size(), 10u);
  EXPECT_EQ(kit::ToCp1252(window.oDBBrowse1->aCols()[3]->DisplayText(window.oDBBrowse1->aCols()[3]->GetValue())),
            "(01) REPOSICION          ");
  EXPECT_EQ(window.oDBBrowse1->widget()->objectName().toStdString(), "oDBBrowse1");

  // A month tab keeps the month's date; a year tab keeps the period date of the tab before.
  window.TabIndexsChange(window.oTabIndexs.get(), 3, 1);
  EXPECT_EQ(window.dFechaCaja, xbase::MakeDate(2026, 2, 15));
  EXPECT_EQ(window.oDataSet->engine().KeyCount(), 1u);
  EXPECT_EQ(window.PanelText(4), "");  // a month of days has no one balance
  EXPECT_FALSE(window.GBtnCerrarCajaCheckState());
  // Index 4 is "2026": all four movements of the year are in scope, and the date stays as the
  // February tab set it.
  window.TabIndexsChange(window.oTabIndexs.get(), 4, 3);
  EXPECT_EQ(window.dFechaCaja, xbase::MakeDate(2026, 2, 15));
  EXPECT_EQ(window.oDataSet->engine().KeyCount(), 4u);
}

TEST_F(FundWindowTest, ClosingAsksFirstThenDisablesTheButtonAndNuevoAndShowsClosedAtTheNextTab) {
  // The header's record number is kept so that its stored CIERRE fields can be read after closing.
  const uint32_t header = tables_.AddHeader(xbase::MakeDate(2026, 3, 15), 100000, 40000, 15050);
  TFondosFijos& window = Open();
  ASSERT_TRUE(window.oGBtnCerrarCaja->widget()->isEnabled());
  ASSERT_TRUE(window.oMnntoNewItem->enabled());
  // The question names the period and its figures; Enter answers "No" and nothing is written.
  const std::string headers = tables_.folder() + "FondFijo.dbf";
  // The file's bytes are taken before the "No" answer, so a byte-for-byte match proves nothing was
  // written.
  const std::string before = testing_support::ReadWholeFile(headers);
  std::vector<std::string> asked;
  auto answer = [&](bool yes) {
    // The driver lives only for one call of answer, so each click on the button meets exactly one
    // question.
    testing_support::BoxDriver driver([&](QWidget* box) {
      asked.push_back(testing_support::BoxText(box).toStdString());
      yes ? testing_support::Click(box, QStringLiteral("&Si")) : testing_support::PressEnter(box);
    });
    QTest::mouseClick(qobject_cast<QAbstractButton*>(window.oGBtnCerrarCaja->widget()), Qt::LeftButton);
    QApplication::processEvents();
  };
  answer(false);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].starts_with("¿Cerrar la Caja ")) << asked[0];
  EXPECT_EQ(testing_support::ReadWholeFile(headers), before);
  EXPECT_TRUE(window.oGBtnCerrarCaja->widget()->isEnabled());
  answer(true);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_FALSE(window.oGBtnCerrarCaja->widget()->isEnabled());
  EXPECT_FALSE(window.oMnntoNewItem->enabled());
  EXPECT_TRUE(tables_.Stored("FondFijo", header, "CIERRE").logical());
  // 124950 is the same balance the panel shows: 100000 + 40000 − 15050.
  EXPECT_EQ(funds::Cents(tables_.Stored("FondFijo", header, "CIERREMONT")), 124950);
  // Changing tabs makes the button read the stored closed state again, so its caption turns to
  // "CERRADA".
  window.TabIndexsChange(window.oTabIndexs.get(), 1, 1);
  EXPECT_EQ(window.oGBtnCerrarCaja->text().toStdString(), "CERRADA");
  // A second close from the panel changes nothing.
  const Value time = tables_.Stored("FondFijo", header, "CIERREHORA");
  // CIERREHORA is compared as text before and after; an unchanged time shows the second close
  // wrote nothing.
  window.GBtnCerrarCajaClick();
  EXPECT_EQ(tables_.Stored("FondFijo", header, "CIERREHORA").text(), time.text());
}

// "Hoy" shows today's rows; a click on a column title orders those and brings in no other day's.
TEST_F(FundWindowTest, AHeaderClickOnHoyReordersOnlyTodaysRows) {
  tables_.AddHeader(xbase::MakeDate(2026, 3, 15), 100000, 40000, 15050);
  auto add = [&](Date date, const char* receipt) {
    // Every movement has the same kind, amount and concept; only the date and the receipt tell the
    // rows apart.
    FundTables::Movement movement{.date = date, .kind = 'E', .amount = 100, .concept_key = "10"};
    movement.number = ++number_;
    movement.receipt = receipt;
    tables_.AddMovement(movement);
  };
  add(xbase::MakeDate(2026, 3, 15), "B-2");
  add(xbase::MakeDate(2026, 3, 14), "A-0");
  add(xbase::MakeDate(2026, 3, 15), "B-1");
  add(xbase::MakeDate(2026, 2, 3), "A-1");
  TFondosFijos& window = Open();
  QTableView* view = window.oDBBrowse1->view();
  const QString receipt = QStringLiteral("Comprobante");
  // Before any click, today's rows appear in the order they were added: B-2, then B-1.
  ASSERT_EQ(testing_support::ColumnTexts(view, receipt), (std::vector<std::string>{"B-2", "B-1"}));
  testing_support::ClickColumnTitle(view, receipt);
  // The first click sorts the receipts ascending, and the second click reverses that order.
  EXPECT_EQ(testing_support::ColumnTexts(view, receipt), (std::vector<std::string>{"B-1", "B-2"}));
  testing_support::ClickColumnTitle(view, receipt);
  EXPECT_EQ(testing_support::ColumnTexts(view, receipt), (std::vector<std::string>{"B-2", "B-1"}));
  // Another tab sets its own scope; its click keeps that one.
  window.TabIndexsChange(window.oTabIndexs.get(), 3, 1);
  testing_support::ClickColumnTitle(view, receipt);
  EXPECT_EQ(testing_support::ColumnTexts(view, receipt), std::vector<std::string>{"A-1"});
}

TEST_F(FundWindowTest, VerifyingFromThePopUp) {
  // Three movements numbered 1 to 3, with balances 100, 200 and 300.
  for (int i = 0; i < 3; ++i) Movement(xbase::MakeDate(2026, 3, 15), 'I', 100, 100 * (i + 1), "01");
  TFondosFijos& window = Open();
  window.oDataSet->engine().GoTop();
  // One step from the top lands on the second record, which sits between records 1 and 3.
  window.oDataSet->engine().Skip(1);
  const uint32_t middle = window.oDataSet->engine().RecNo();
  window.oDBBrowse1->widget()->setFocus();
  auto menu = window.VerifyMenu();
  ASSERT_TRUE(menu != nullptr);
  ASSERT_EQ(menu->items().size(), 2u);
  EXPECT_EQ(menu->items()[1]->text().toStdString(), "Verificar hasta posición actual");
  // "Verificar hasta posición actual" marks every row from the first through the current one:
  // records 1 and middle, but not 3. The cursor stays on middle.
  menu->items()[1]->Click();
  EXPECT_TRUE(tables_.Stored("FondFMov", 1, "VERIFICADO").logical());
  EXPECT_TRUE(tables_.Stored("FondFMov", middle, "VERIFICADO").logical());
  EXPECT_FALSE(tables_.Stored("FondFMov", 3, "VERIFICADO").logical());
  EXPECT_EQ(window.oDataSet->engine().RecNo(), middle);
  window.oDataSet->engine().GoBottom();
  // Item 0 verifies only the current row, which is the last one after GoBottom.
  window.VerifyMenu()->items()[0]->Click();
  EXPECT_TRUE(tables_.Stored("FondFMov", 3, "VERIFICADO").logical());

  // Past the last row there is nothing to verify or reprint.
  window.oDataSet->engine().Skip(1);
  EXPECT_EQ(window.VerifyMenu(), nullptr);
  Boxes boxes;
  window.DocReprint();
  EXPECT_TRUE(boxes.said.empty());
}

// As a user works: a right click on the first row makes it current, and Return in the pop-up
// chooses the highlighted "Verificar", which verifies that row, not the one current before.
TEST_F(FundWindowTest, ARightClickMakesTheRowCurrentAndReturnChoosesFromThePopUp) {
  for (int i = 0; i < 3; ++i) Movement(xbase::MakeDate(2026, 3, 15), 'I', 100, 100 * (i + 1), "01");
  // This setting is application-wide, so the test sets it back to false at its end.
  kit::Application().SetUseReturn(true);  // Return moves between edits, as in the program
  TFondosFijos& window = Open();
  window.oDataSet->engine().GoBottom();
  window.oDBBrowse1->Refresh();
  window.oDBBrowse1->widget()->setFocus();
  QApplication::processEvents();
  const uint32_t last = window.oDataSet->engine().RecNo();
  QTableView* table = window.oDBBrowse1->view();
  ASSERT_NE(table, nullptr);
  // The first record number is read here, then the cursor goes back to the bottom, so the row that
  // is current before the right click is the last one.
  window.oDataSet->engine().GoTop();
  const uint32_t first = window.oDataSet->engine().RecNo();
  window.oDataSet->engine().GoBottom();
  window.oDBBrowse1->Refresh();
  ASSERT_NE(first, last);
  bool popped = false;
  // A zero-delay timer fires inside the pop-up's own event loop, which is started by the right
  // click. It presses Down, then Return, in the active pop-up.
  QTimer::singleShot(0, [&] {
    QWidget* popup = QApplication::activePopupWidget();
    if (popup == nullptr) return;
    popped = true;
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
  });
  // Model row 0 is the top visible row; column 1 is used so the click lands inside a data cell.
  const QRect first_row = table->visualRect(table->model()->index(0, 1));
  QTest::mouseClick(table->viewport(), Qt::RightButton, Qt::NoModifier, first_row.center());
  QApplication::processEvents();
  EXPECT_TRUE(popped);
  EXPECT_TRUE(tables_.Stored("FondFMov", first, "VERIFICADO").logical());
  EXPECT_FALSE(tables_.Stored("FondFMov", last, "VERIFICADO").logical());
  kit::Application().SetUseReturn(false);
}

TEST_F(FundWindowTest, CancellationNeedsMoreThanTheGeneralLevel) {
  Movement(xbase::MakeDate(2026, 3, 15), 'I', 100, 100, "01");
  TFondosFijos& window = Open();
  auto user = std::make_shared<VUser>();
  // Level 1 is refused. The setting holds the same VUser object, so raising its level to 5 later
  // needs no second SetSetting.
  user->Set("nLevel", Value::Integer(1));
  FundTables::SetSetting("TAppUser", Value::FromObject(user));
  window.oDataSet->engine().GoTop();
  {
    // The block ends the Boxes driver before the permitted second Cancelacion runs.
    Boxes boxes;
    window.Cancelacion();
    ASSERT_EQ(boxes.said.size(), 1u);
    EXPECT_NE(boxes.said[0].find("No cuenta con permiso a esta opción."), std::string::npos);
  }
  EXPECT_EQ(tables_.Stored("FondFMov", 1, "STATUS").text(), "A");
  user->Set("nLevel", Value::Integer(5));
  window.oDataSet->engine().GoTop();
  window.Cancelacion();
  // A cancellation with enough level changes STATUS from "A" to "C".
  EXPECT_EQ(tables_.Stored("FondFMov", 1, "STATUS").text(), "C");
  EXPECT_EQ(window.DBBrowse1Column1GetData().number(), 2);
}

TEST_F(FundWindowTest, AMissingTableStopsTheWindow) {
  // With the movements table closed, OpenWindow returns null after showing a single box.
  tables_.movements().Close();
  Boxes boxes;
  EXPECT_EQ(TFondosFijos::OpenWindow(), nullptr);
  ASSERT_EQ(boxes.said.size(), 1u);
  EXPECT_NE(boxes.said[0].find("No se pudo abrir la tabla FondFMov."), std::string::npos);
  EXPECT_NE(boxes.said[0].find("Use Normalización de Datos."), std::string::npos);
}

// A picture of the window with several days of movements, for a person to look at: written to
// $FONDO_SHOT_DIR (or the temporary folder) as fondos_fijos.png.
TEST_F(FundWindowTest, Screenshot) {
  tables_.AddHeader(xbase::MakeDate(2026, 3, 15), 200000, 55000, 31075);
  Movement(xbase::MakeDate(2026, 3, 15), 'I', 50000, 250000, "01");
  Movement(xbase::MakeDate(2026, 3, 15), 'E', 12550, 237450, "10");
  Movement(xbase::MakeDate(2026, 3, 15), 'E', 18525, 218925, "10");
  Movement(xbase::MakeDate(2026, 3, 15), 'I', 5000, 223925, "01");
  Movement(xbase::MakeDate(2026, 3, 12), 'E', 4000, 96000, "10");
  Movement(xbase::MakeDate(2026, 3, 9), 'I', 10000, 110000, "01");
  Movement(xbase::MakeDate(2026, 2, 20), 'E', 3000, 97000, "10");
  TFondosFijos& window = Open();
  window.widget()->resize(1100, 560);
  QApplication::processEvents();
  // The folder is taken from FONDO_SHOT_DIR when that variable is set, and otherwise from the
  // system's temporary folder.
  const char* folder = std::getenv("FONDO_SHOT_DIR");
  const std::filesystem::path path =
      std::filesystem::path(folder != nullptr ? folder : std::filesystem::temp_directory_path().string()) /
      "fondos_fijos.png";
  EXPECT_EQ(testing_support::CutTexts(window.widget()), std::vector<std::string>());
  EXPECT_TRUE(window.widget()->grab().save(QString::fromStdString(path.string())));
}

}  // namespace
