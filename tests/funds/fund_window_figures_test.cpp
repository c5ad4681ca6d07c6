// The fund window's figures as an accountant reads them, on real tables, through the window's own
// handlers: column totals and filters by what a column shows, the running balance of monthly
// periods, tabs that span several periods, verifying after a header sort, a damaged header, and
// the record panel after another station's save.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "admin/install_tables.h"
#include "fund_tables.h"
#include "funds/fund_entry.h"
#include "funds/fund_period.h"
#include "funds/tfondosfijos.h"
#include "platform/dbf/table.h"
#include "platform/kit/app/qt_text.h"
#include "platform/os/env.h"
#include "screen/controls/tglassbtn.h"
#include "screen/controls/tmaskedit.h"
#include "screen/data/tdbfdataset.h"
#include "screen/forms/toptionitem.h"
#include "screen/forms/tstatusbar.h"
#include "screen/forms/ttabctrl.h"
#include "screen/grids/tbrwcolumn.h"
#include "screen/grids/tdbbrowse.h"
#include "screen/grids/theader.h"
#include "stored_rows.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"

namespace {

using funds_testing::FundTables;
using funds_testing::StoredRow;
using xbase::Date;
using xbase::Value;

Date On(int year, int month, int day) { return xbase::MakeDate(year, month, day); }

funds::FundEntry FiguresEntry(Date date, bool opening, bool income, int64_t cents, const char* concept_text = "") {
  funds::FundEntry entry;
  entry.date = date;
  entry.opening = opening;
  entry.income = income;
  entry.amount_cents = cents;
  entry.concept_text = concept_text;
  return entry;
}

// The item of the next pop-up menu that shows `wanted` is chosen; `offered` receives what the
// pop-up offered (a disabled item with " (no)").
void ChooseInNextPopUp(const QString& wanted, QStringList* offered = nullptr) {
  QTimer::singleShot(0, [wanted, offered] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    if (offered != nullptr) offered->clear();
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions()) {
      if (offered != nullptr) *offered << action->text() + (action->isEnabled() ? "" : " (no)");
      if (action->text() == wanted && action->isEnabled()) chosen = action;
    }
    if (chosen == nullptr) {
      menu->close();
      return;
    }
    menu->setActiveAction(chosen);
    QTest::keyClick(menu, Qt::Key_Return);
  });
}

// Every box the window shows is read and answered with its first button.
class FiguresBoxes {
 public:
  FiguresBoxes()
      : driver_([this](QWidget* box) {
          QString text;
          for (auto* label : box->findChildren<QLabel*>()) text += label->text();
          said.push_back(text.trimmed().toStdString());
          auto buttons = box->findChildren<QPushButton*>();
          if (!buttons.empty()) buttons.front()->click();
        },
                [](QWidget* box) { return box->windowTitle() == QStringLiteral("Movimiento de Fondo Fijo"); }) {}
  std::vector<std::string> said;

 private:
  testing_support::BoxDriver driver_;
};

class FundFiguresTest : public ::testing::Test {
 protected:
  FundFiguresTest() {
    tables_.AddConcept("01", "REPOSICION", 'I');
    tables_.AddConcept("10", "PAPELERIA", 'E');
  }
  ~FundFiguresTest() override {
    if (window_) window_->Close(true);
    window_.reset();
  }

  TFondosFijos& Open() {
    window_ = TFondosFijos::OpenWindow();
    EXPECT_TRUE(window_ != nullptr);
    window_->Show();
    window_->widget()->resize(1200, 600);
    QApplication::processEvents();
    return *window_;
  }

  // Clicks the tab with `caption`, as the user does.
  void ClickTab(const std::string& caption) {
    for (int i = 0; i < window_->oTabIndexs->count(); ++i) {
      if (window_->oTabIndexs->item(i)->text().toStdString() == caption) {
        QTabBar* bar = window_->oTabIndexs->tab_bar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
        QApplication::processEvents();
        ASSERT_EQ(window_->oTabIndexs->current_index(), i) << caption;
        return;
      }
    }
    ADD_FAILURE() << "no tab " << caption;
  }
  // Clicks "Cerrar Caja" answering `answer` to its question, which must be `question` (its lines
  // ended either way).
  void CloseAnswering(const char* answer, const char* question) {
    std::vector<QString> asked;
    testing_support::BoxDriver boxes([&](QWidget* box) {
      asked.push_back(testing_support::BoxText(box));
      testing_support::Click(box, QString::fromUtf8(answer));
    });
    QTest::mouseClick(window_->oGBtnCerrarCaja->widget(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].contains(QString::fromUtf8(question).replace(QStringLiteral("\n"), QStringLiteral("\r\n"))) ||
                asked[0].contains(QString::fromUtf8(question)))
        << asked[0].toStdString();
  }
  // A period that "Cerrar Caja" offers from a tab of several periods: the mode, the working date,
  // the tab, the period's header record and the question asked about it.
  struct CloseFromTab {
    const char* name;
    bool monthly;
    Date working;
    const char* tab;
    uint32_t header;
    const char* question;
  };
  // Opens the window in the case's mode and date, clicks its tab and "Cerrar Caja" once for each
  // answer: the period is closed only after "&Si", and the button is off once it is.
  void ExpectClosesFromTab(const CloseFromTab& c, std::initializer_list<const char*> answers) {
    SCOPED_TRACE(c.name);
    tables_.SetMonthly(c.monthly);
    tables_.SetWorkingDate(c.working);
    Open();
    ClickTab(c.tab);
    ASSERT_TRUE(window_->SpansPeriods());
    ASSERT_TRUE(window_->oGBtnCerrarCaja->widget()->isEnabled());
    for (const char* answer : answers) {
      CloseAnswering(answer, c.question);
      EXPECT_EQ(tables_.Stored("FondFijo", c.header, "CIERRE").logical(), std::string(answer) == "&Si");
    }
    EXPECT_FALSE(window_->oGBtnCerrarCaja->widget()->isEnabled());
    window_->Close(true);
    window_.reset();
  }
  std::vector<std::string> TabCaptions() {
    std::vector<std::string> captions;
    for (int i = 0; i < window_->oTabIndexs->count(); ++i) captions.push_back(window_->oTabIndexs->item(i)->text().toStdString());
    return captions;
  }

  // The panel's four edits as shown, trimmed.
  std::vector<std::string> Panel() {
    std::vector<std::string> texts;
    for (int edit = 1; edit <= 4; ++edit) {
      std::string text = window_->PanelText(edit);
      text.erase(0, text.find_first_not_of(' '));
      texts.push_back(text);
    }
    return texts;
  }

  // The texts of column `column` (1-based) as the grid shows them, top to bottom.
  std::vector<std::string> ColumnTexts(int column) {
    QTableView* view = window_->oDBBrowse1->view();
    std::vector<std::string> texts;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
      texts.push_back(view->model()->index(row, column - 1).data().toString().trimmed().toStdString());
    }
    return texts;
  }

  QPoint HeaderPoint(int column) {
    QHeaderView* header = window_->oDBBrowse1->view()->horizontalHeader();
    return QPoint(header->sectionViewportPosition(column - 1) + 10, header->height() / 2);
  }
  // A right click on the title of column `column`, choosing `wanted` in its pop-up.
  QStringList HeaderPopUp(int column, const QString& wanted) {
    QStringList offered;
    ChooseInNextPopUp(wanted, &offered);
    QTest::mouseClick(window_->oDBBrowse1->view()->horizontalHeader()->viewport(), Qt::RightButton, {}, HeaderPoint(column));
    QApplication::processEvents();
    return offered;
  }
  std::string Footer(int column) {
    return window_->oDBBrowse1->aCols()[size_t(column - 1)]->cFooter.trimmed().toStdString();
  }

  // A right click on grid row `row` (0-based), choosing `wanted` in the pop-up.
  void RowPopUp(int row, const QString& wanted) {
    QTableView* view = window_->oDBBrowse1->view();
    const QRect cell = view->visualRect(view->model()->index(row, 3));
    ChooseInNextPopUp(wanted);
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, cell.center());
    QApplication::processEvents();
  }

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

  std::string MovementPath() const { return admin::TablePathIn(*os::Env::Default(), tables_.folder(), "FondFMov"); }

  testing_support::QtApplication application_;
  FundTables tables_;
  std::shared_ptr<TFondosFijos> window_;
  int number_ = 0;
};

TEST_F(FundFiguresTest, TotalsAndFiltersAddAndMatchWhatEachColumnShows) {
  tables_.SetWorkingDate(On(2026, 3, 15));
  tables_.AddHeader(On(2026, 3, 15), 100000, 200040000, 15050);
  Movement(On(2026, 3, 15), 'I', 40000, 140000, "01");
  Movement(On(2026, 3, 15), 'E', 15050, 124950, "10");
  Movement(On(2026, 3, 15), 'I', 200000000, 200124950, "01");
  Open();
  // Amounts of a million and more show whole.
  EXPECT_EQ(ColumnTexts(8), (std::vector<std::string>{"400.00", "0.00", "2,000,000.00"}));
  EXPECT_EQ(ColumnTexts(10), (std::vector<std::string>{"1,400.00", "1,249.50", "2,001,249.50"}));

  EXPECT_EQ(HeaderPopUp(8, QStringLiteral("Contabilizar Columna Ingreso $")),
            (QStringList{"Contabilizar Columna Ingreso $", "Columna Normal (no)"}));
  EXPECT_EQ(Footer(8), "2,000,400.00");
  HeaderPopUp(8, QStringLiteral("Columna Normal"));
  HeaderPopUp(9, QStringLiteral("Contabilizar Columna Egreso $"));
  EXPECT_EQ(Footer(9), "150.50");
  HeaderPopUp(9, QStringLiteral("Columna Normal"));
  // A running balance offers no total.
  EXPECT_EQ(HeaderPopUp(10, QStringLiteral("Contabilizar Columna Saldo $")),
            (QStringList{"Contabilizar Columna Saldo $ (no)", "Columna Normal (no)"}));
  EXPECT_FALSE(window_->oDBBrowse1->lFooter);

  // The filter bar reads what the column shows: an expense is 0 under "Ingreso $".
  window_->Filter();
  ASSERT_TRUE(window_->oDBBrowse1->lFilterBar);
  struct Case {
    int column;
    const char* typed;
    std::vector<std::string> income_shown;  // the "Ingreso $" texts of the rows left
  };
  const Case cases[] = {
      {8, "150.50", {}},
      {9, "150.50", {"0.00"}},
      {8, "0", {"0.00"}},
      {8, ">1000", {"2,000,000.00"}},
      {9, "0", {"400.00", "2,000,000.00"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::to_string(test.column) + " " + test.typed);
    QLineEdit* cell = window_->oDBBrowse1->header()->FilterCell(test.column);
    ASSERT_NE(cell, nullptr);
    cell->setFocus();
    QTest::keyClicks(cell, QString::fromLatin1(test.typed));
    QTest::keyClick(cell, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(ColumnTexts(8), test.income_shown) << window_->oDataSet->engine().FilterText();
    cell->clear();
    QTest::keyClick(cell, Qt::Key_Return);
    QApplication::processEvents();
  }
  EXPECT_EQ(ColumnTexts(8).size(), 3u);
}

TEST_F(FundFiguresTest, AnEntryFromAnEarlierMonthKeepsTheRunningBalanceInOrder) {
  tables_.SetMonthly(true);
  tables_.SetWorkingDate(On(2026, 3, 15));
  auto headers = tables_.Open("FondFijo");
  auto movements = tables_.Open("FondFMov");
  const funds::FundEntry opening = FiguresEntry(On(2026, 2, 1), true, true, 100000);
  ASSERT_EQ(funds::SaveFundEntry(*headers, *movements, opening).outcome, funds::SaveOutcome::kSaved);
  for (auto [day, cents] : {std::pair{5, 10000}, std::pair{25, 50000}}) {
    const funds::FundEntry expense = FiguresEntry(On(2026, 2, day), false, false, cents, "10");
    ASSERT_EQ(funds::SaveFundEntry(*headers, *movements, expense).outcome, funds::SaveOutcome::kSaved);
  }
  headers->Close();
  movements->Close();

  Open();
  EXPECT_EQ(TabCaptions(), (std::vector<std::string>{"Marzo", "Febrero", "2026"}));
  ClickTab("Febrero");
  EXPECT_EQ(window_->dFechaCaja, On(2026, 2, 15));
  // "Nuevo" from the February tab: the dialog shows the date it will store.
  std::string shown_date;
  testing_support::BoxDriver dialog(
      [&](QWidget* box) {
        if (auto* date = box->findChild<QWidget*>(QStringLiteral("oFecha"))) {
          if (auto* edit = qobject_cast<QLineEdit*>(date)) shown_date = edit->text().toStdString();
        }
        auto* amount = box->findChild<QLineEdit*>(QStringLiteral("oMonto"));
        ASSERT_NE(amount, nullptr);
        amount->setFocus();
        amount->selectAll();
        QTest::keyClicks(amount, QStringLiteral("300"));
        box->findChild<QWidget*>(QStringLiteral("oMemo1"))->setFocus();
        QApplication::processEvents();
        qobject_cast<QAbstractButton*>(box->findChild<QWidget*>(QStringLiteral("oBtnGrabar")))->click();
      },
      [](QWidget* box) { return box->windowTitle() != QStringLiteral("Movimiento de Fondo Fijo"); });
  window_->oMnntoNewItem->Click();
  EXPECT_EQ(shown_date, "25/02/2026");

  const std::vector<StoredRow> rows = funds_testing::LiveRows(MovementPath());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2]["FECHA"], "20260225");
  EXPECT_EQ(ColumnTexts(10), (std::vector<std::string>{"900.00", "400.00", "700.00"}));
  EXPECT_EQ(Panel(), (std::vector<std::string>{"1,000.00", "300.00", "600.00", "700.00"}));
}

TEST_F(FundFiguresTest, TabsOfSeveralPeriodsShowTheirSumsAndOpenNothing) {
  tables_.SetWorkingDate(On(2026, 3, 15));
  // Closed: on the tabs of several periods the closing button follows the first row's period.
  tables_.AddHeader(On(2026, 2, 20), 30000, 2000, 1000, true);
  tables_.AddHeader(On(2026, 3, 3), 50000, 10000, 5000);
  tables_.AddHeader(On(2026, 3, 15), 100000, 40000, 15050);
  Movement(On(2026, 2, 20), 'I', 2000, 32000, "01");
  Movement(On(2026, 2, 20), 'E', 1000, 31000, "10");
  Movement(On(2026, 3, 3), 'I', 10000, 60000, "01");
  Movement(On(2026, 3, 15), 'I', 40000, 140000, "01");
  FiguresBoxes boxes;
  TFondosFijos& window = Open();
  EXPECT_EQ(TabCaptions(), (std::vector<std::string>{"Hoy", "3", "Febrero", "2026"}));
  struct Case {
    const char* tab;
    std::vector<std::string> panel;
    bool one_period;
  };
  const Case cases[] = {
      {"Febrero", {"", "20.00", "10.00", ""}, false},
      {"2026", {"", "520.00", "210.50", ""}, false},
      {"3", {"500.00", "100.00", "50.00", "550.00"}, true},
      {"Hoy", {"1,000.00", "400.00", "150.50", "1,249.50"}, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.tab);
    ClickTab(test.tab);
    EXPECT_EQ(Panel(), test.panel);
    window.OptionsChecks();
    EXPECT_EQ(window.oMnntoNewItem->enabled(), test.one_period);
    EXPECT_EQ(window.oGBtnCerrarCaja->widget()->isEnabled(), test.one_period);
    EXPECT_EQ(window.SpansPeriods(), !test.one_period);
  }
  // A picture of the year tab with the income total, for a person to look at.
  ClickTab("2026");
  HeaderPopUp(8, QStringLiteral("Contabilizar Columna Ingreso $"));
  EXPECT_EQ(Footer(8), "520.00");
  const std::filesystem::path shots = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(shots);
  EXPECT_TRUE(window.widget()->grab().save(QString::fromStdString((shots / "fund_year_tab.png").string())));
  HeaderPopUp(8, QStringLiteral("Columna Normal"));

  // Insert on a month tab opens no period on a day nobody chose.
  ClickTab("Febrero");
  window.DocNew();
  QApplication::processEvents();
  EXPECT_TRUE(boxes.said.empty());
  EXPECT_EQ(funds_testing::LiveRows(admin::TablePathIn(*os::Env::Default(), tables_.folder(), "FondFijo")).size(), 3u);
}

// A period with no tab of its own (a day of an earlier month, last year's December in monthly
// periods) closes from a tab that shows several periods: "Cerrar Caja" asks about the current
// row's period, "&No" leaves it open, "&Si" closes it.
TEST_F(FundFiguresTest, AnOpenPeriodWithoutATabOfItsOwnClosesFromItsRowAfterAsking) {
  const uint32_t day = tables_.AddHeader(On(2026, 2, 20), 30000, 2000, 1000);
  Movement(On(2026, 2, 20), 'I', 2000, 32000, "01");
  Movement(On(2026, 2, 20), 'E', 1000, 31000, "10");
  const uint32_t month = tables_.AddHeader(On(2025, 12, 5), 50000, 0, 2500);
  Movement(On(2025, 12, 5), 'E', 2500, 47500, "10");
  const CloseFromTab cases[] = {
      {"an earlier month's day", false, On(2026, 3, 15), "Febrero", day,
       "\u00BFCerrar la Caja del 20/02/2026?\nInicial $: 300.00\nIngresos $: 20.00\nEgresos $: 10.00\nFinal $: 310.00"},
      {"last year's December", true, On(2026, 1, 10), "2025", month,
       "\u00BFCerrar la Caja de Diciembre 2025?\nInicial $: 500.00\nIngresos $: 0.00\nEgresos $: 25.00\nFinal $: 475.00"},
  };
  for (const CloseFromTab& c : cases) ExpectClosesFromTab(c, {"&No", "&Si"});
}

// A period opened with its amount and no movement has no row to stand on: on a row whose period
// is closed, "Cerrar Caja" offers the tab's first open period that holds only its opening amount,
// and asks about it before closing it.
TEST_F(FundFiguresTest, APeriodWithoutMovementsClosesFromATabOfSeveralPeriods) {
  tables_.AddHeader(On(2026, 2, 20), 30000, 2000, 1000, true);
  Movement(On(2026, 2, 20), 'I', 2000, 32000, "01");
  Movement(On(2026, 2, 20), 'E', 1000, 31000, "10");
  const uint32_t day = tables_.AddHeader(On(2026, 2, 24), 31000);
  tables_.AddHeader(On(2025, 12, 1), 50000, 0, 2500, true);
  Movement(On(2025, 12, 1), 'E', 2500, 47500, "10");
  const uint32_t month = tables_.AddHeader(On(2025, 11, 1), 47500);
  const CloseFromTab cases[] = {
      {"a day after the month's last movement", false, On(2026, 3, 15), "Febrero", day,
       "\u00BFCerrar la Caja del 24/02/2026?\nInicial $: 310.00\nIngresos $: 0.00\nEgresos $: 0.00\nFinal $: 310.00"},
      {"a month before last year's movements", true, On(2026, 1, 10), "2025", month,
       "\u00BFCerrar la Caja de Noviembre 2025?\nInicial $: 475.00\nIngresos $: 0.00\nEgresos $: 0.00\nFinal $: 475.00"},
  };
  for (const CloseFromTab& c : cases) ExpectClosesFromTab(c, {"&Si"});
}

TEST_F(FundFiguresTest, MonthTabsForDecemberAndJanuaryInBothModes) {
  tables_.SetMonthly(true);
  tables_.SetWorkingDate(On(2026, 12, 15));
  Movement(On(2026, 11, 3), 'I', 100, 100, "01");
  Open();
  EXPECT_EQ(TabCaptions(), (std::vector<std::string>{"Diciembre", "Noviembre", "2026"}));
  EXPECT_EQ(window_->dFechaCaja, On(2026, 12, 15));
  EXPECT_FALSE(window_->SpansPeriods());
}

TEST_F(FundFiguresTest, VerifyingThroughARowAfterAHeaderSortWalksInDateOrder) {
  tables_.SetWorkingDate(On(2026, 3, 15));
  tables_.AddHeader(On(2026, 3, 15), 100000, 60000, 5000);
  Movement(On(2026, 3, 15), 'I', 30000, 130000, "01");  // record 1
  Movement(On(2026, 3, 15), 'E', 5000, 125000, "10");   // record 2
  Movement(On(2026, 3, 15), 'I', 10000, 135000, "01");  // record 3
  Movement(On(2026, 3, 15), 'I', 20000, 155000, "01");  // record 4
  Open();
  // A click on the title of "Ingreso $" sorts the grid by MONTO: records 2, 3, 4, 1.
  QTest::mouseClick(window_->oDBBrowse1->view()->horizontalHeader()->viewport(), Qt::LeftButton, {}, HeaderPoint(8));
  QApplication::processEvents();
  ASSERT_EQ(ColumnTexts(10), (std::vector<std::string>{"1,250.00", "1,350.00", "1,550.00", "1,300.00"}));
  window_->oDBBrowse1->widget()->setFocus();
  RowPopUp(1, QStringLiteral("Verificar hasta posición actual"));  // record 3
  for (uint32_t record : {1u, 2u, 3u}) EXPECT_TRUE(tables_.Stored("FondFMov", record, "VERIFICADO").logical()) << record;
  EXPECT_FALSE(tables_.Stored("FondFMov", 4, "VERIFICADO").logical());
  EXPECT_EQ(ColumnTexts(10).size(), 4u);
}

TEST_F(FundFiguresTest, ADamagedHeaderIsToldAndOffersNoOpening) {
  tables_.SetWorkingDate(On(2026, 3, 15));
  const uint32_t header = tables_.AddHeader(On(2026, 3, 15), 100000, 40000, 15050);
  {
    std::unique_ptr<dbf::Table> table;
    ASSERT_TRUE(dbf::Table::Open(os::Env::Default(), admin::TablePathIn(*os::Env::Default(), tables_.folder(), "FondFijo"),
                                 {}, table)
                    .ok());
    ASSERT_TRUE(table->LockRecord(header).ok());
    const dbf::Field* field = table->FindField("INGRESOS");
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(table->WriteField(header, size_t(table->FieldIndex("INGRESOS")), std::string(field->length, '*')).ok());
  }
  const std::string told = "El encabezado del periodo 15/03/2026 está dañado (campo INGRESOS).\r\nUse Normalización de Datos.";
  FiguresBoxes boxes;
  TFondosFijos& window = Open();
  ASSERT_EQ(boxes.said.size(), 1u);
  EXPECT_EQ(boxes.said[0], told);
  EXPECT_FALSE(window.oGBtnCerrarCaja->widget()->isEnabled());
  // "Nuevo" tells it again and opens nothing.
  window.oMnntoNewItem->Click();
  QApplication::processEvents();
  ASSERT_EQ(boxes.said.size(), 2u);
  EXPECT_EQ(boxes.said[1], told);
  EXPECT_EQ(funds_testing::LiveRows(admin::TablePathIn(*os::Env::Default(), tables_.folder(), "FondFijo")).size(), 1u);
}

// "Filtrar" clicked again takes the bar's filter away with the bar; the record panel counts the
// rows shown. Clicked once more, the bar filters by what its cells kept.
TEST_F(FundFiguresTest, TheFilterBarSwitchedOffShowsEveryRowAgainAndThePanelCountsTheRowsShown) {
  tables_.SetWorkingDate(On(2026, 3, 15));
  tables_.AddHeader(On(2026, 3, 15), 100000, 40000, 32000);
  Movement(On(2026, 3, 15), 'I', 40000, 140000, "01");
  Movement(On(2026, 3, 15), 'E', 32000, 108000, "10");
  Open();
  auto record_panel = [&] { return window_->oStatusBar1->panels()[3].text.trimmed(); };
  auto click_filtrar = [&] {
    window_->oDBBrowse1->view()->setFocus();
    window_->OptionsChecks();
    ASSERT_TRUE(window_->oMnntoFilterItem->enabled());
    QTest::mouseClick(window_->oMnntoFilterItem->button(), Qt::LeftButton);
    QApplication::processEvents();
  };
  click_filtrar();
  ASSERT_TRUE(window_->oDBBrowse1->lFilterBar);
  QLineEdit* cell = window_->oDBBrowse1->header()->FilterCell(9);
  ASSERT_NE(cell, nullptr);
  cell->setFocus();
  QTest::keyClicks(cell, QStringLiteral("320"));
  QTest::keyClick(cell, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(ColumnTexts(9), (std::vector<std::string>{"320.00"}));
  EXPECT_EQ(record_panel(), QStringLiteral("Registro: 1/1"));

  click_filtrar();
  EXPECT_FALSE(window_->oDBBrowse1->lFilterBar);
  EXPECT_EQ(ColumnTexts(9), (std::vector<std::string>{"0.00", "320.00"}));
  EXPECT_EQ(record_panel(), QStringLiteral("Registro: 1/2"));
  EXPECT_EQ(window_->oDataSet->engine().FilterText(), "");

  click_filtrar();
  EXPECT_EQ(window_->oDBBrowse1->header()->FilterCell(9)->text(), QStringLiteral("320"));
  EXPECT_EQ(ColumnTexts(9), (std::vector<std::string>{"320.00"}));
  EXPECT_EQ(record_panel(), QStringLiteral("Registro: 1/1"));
}

TEST_F(FundFiguresTest, TheRecordPanelFollowsAnotherStationsSaveAtTheNextTab) {
  tables_.SetWorkingDate(On(2026, 3, 15));
  tables_.AddHeader(On(2026, 3, 15), 100000);
  Movement(On(2026, 3, 10), 'I', 100, 100, "01");
  Open();
  EXPECT_EQ(window_->oStatusBar1->panels()[3].text.trimmed(), QStringLiteral("Registro: 0/0"));
  // Another station records into today's period.
  auto headers = tables_.Open("FondFijo");
  auto movements = tables_.Open("FondFMov");
  for (int64_t cents : {1000, 2000}) {
    const funds::FundEntry entry = FiguresEntry(On(2026, 3, 15), false, true, cents, "01");
    ASSERT_EQ(funds::SaveFundEntry(*headers, *movements, entry).outcome, funds::SaveOutcome::kSaved);
  }
  ClickTab("10");
  ClickTab("Hoy");
  EXPECT_EQ(ColumnTexts(8).size(), 2u);
  EXPECT_EQ(window_->oStatusBar1->panels()[3].text.trimmed(), QStringLiteral("Registro: 1/2"));
  EXPECT_EQ(Panel(), (std::vector<std::string>{"1,000.00", "30.00", "0.00", "1,030.00"}));
}

}  // namespace
