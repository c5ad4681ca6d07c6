#include "funds/tcajamovimiento.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "admin/install_tables.h"
#include "admin/table_dictionary.h"
#include "funds/fondofijo.h"
#include "funds_test_support.h"
#include "helpers/vappdata.h"
#include "platform/kit/app/qt_text.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "screen/controls/tcheckbox.h"
#include "screen/controls/tcombobox.h"
#include "screen/controls/tdatepicker.h"
#include "screen/controls/tglassbtn.h"
#include "screen/controls/tmaskedit.h"
#include "screen/controls/tmemo.h"
#include "screen/controls/tradiomenu.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "screen/data/vdbuse.h"
#include "shell/vuser.h"
#include "support/cut_texts.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace {

using testing_support::BoxDriver;
using testing_support::BoxText;
using testing_support::Click;
using xbase::Value;

const xbase::Date kMovementDay = xbase::MakeDate(2026, 3, 15);

[[maybe_unused]] std::string Text(const Value& value) { return value.is_text() ? value.text() : std::string(); }

// The fund window as the dialog sees it: the product's tables installed in a temporary folder and
// opened shared, and a record of what the dialog asked of the window.
class TestHost : public funds::MovementDialogHost {
 public:
  explicit TestHost(const std::string& folder) {
    admin::Dictionary dictionary;
    int bad_line = 0;
    EXPECT_EQ(admin::ReadDictionary(*os::Env::Default(), FONDO_SOURCE_DIR "/share/Instalar.Velko", {}, dictionary,
                                    bad_line),
              admin::DictionaryRead::kOk);
    admin::InstallHooks hooks;
    hooks.log = [](std::string_view) {};
    hooks.process_events = [] {};
    EXPECT_TRUE(admin::InstallTables(dictionary, folder, CARGAINDICES(), os::Env::Default(), hooks).complete());
    source_ = std::make_shared<TCdxDataSource>(folder);
    movements_ = VDBUSE(nullptr, "FondFMov", true, source_, true);
    concepts_ = VDBUSE(nullptr, "Concepto", true, source_, true);
    headers_ = VDBUSE(nullptr, "FondFijo", true, source_, true);
    lists_ = VDBUSE(nullptr, "MultOpcs", true, source_, true);
  }
  ~TestHost() override { source_->CloseAllProcess(); }

  std::shared_ptr<TDBFDataSet> MovementsDataSet() override { return movements_; }
  std::shared_ptr<TDBFDataSet> ConceptsDataSet() override { return concepts_; }
  std::shared_ptr<TDBFDataSet> HeadersDataSet() override { return headers_; }
  std::shared_ptr<TDBFDataSet> ListsDataSet() override { return lists_; }
  xbase::Date PeriodDate() const override { return date_; }
  std::string FundCode() const override { return "  "; }
  void RefreshGrid() override { calls.push_back("RefreshGrid"); }
  void RaiseBrwChange() override { calls.push_back("OnBrwChange"); }
  void ShowTotals(xbase::Date date) override {
    calls.push_back("Saldos " + xbase::DateToText(date));
    if (!totals_failure.empty()) xbase::Raise(xbase::ErrorCode::kUnsupported, totals_failure, "Saldos");
  }
  void PrintVoucher(uint32_t record) override {
    calls.push_back("PrintVoucher " + std::to_string(record));
    if (!print_failure.empty()) xbase::Raise(xbase::ErrorCode::kUnsupported, print_failure, "PrintVoucher");
  }
  std::string print_failure;

  // Rows added straight to the tables.
  void AddConcept(const char* clave, const char* descrip, const char* movto, const char* status = "A",
                  const char* tipo = "H") {
    Append(*concepts_, {{"TIPO", Value::Text(tipo)},
                        {"CLAVE", Value::Text(clave)},
                        {"DESCRIP", Value::Text(descrip)},
                        {"MOVTO", Value::Text(movto)},
                        {"STATUS", Value::Text(status)}});
  }
  void AddListEntry(const char* tipo, const char* descrip, const char* concepto) {
    Append(*lists_,
           {{"TIPO", Value::Text(tipo)}, {"DESCRIP", Value::Text(descrip)}, {"CONCEPTO", Value::Text(concepto)}});
  }
  // Another station's expense, straight into the header.
  void SetHeaderExpense(double expense) {
    kit::XDataSet& engine = headers_->engine();
    engine.GoTop();
    ASSERT_TRUE(engine.Edit(true));
    engine.FieldPut("EGRESOS", Value::Number(expense, 2));
    ASSERT_TRUE(engine.Update()) << engine.last_error();
  }
  void AddHeader(double opening, double income, double expense, bool closed = false) {
    Append(*headers_, {{"FECHA", Value::FromDate(date_)},
                       {"ABREHORA", Value::Text("08:00:00")},
                       {"ABREMONTO", Value::Number(opening, 2)},
                       {"INGRESOS", Value::Number(income, 2)},
                       {"EGRESOS", Value::Number(expense, 2)},
                       {"CIERRE", Value::Logical(closed)}});
  }

  // Every row of a table in natural order, as the named fields' values.
  std::vector<std::vector<Value>> Rows(TDBFDataSet& table, const std::vector<std::string>& fields) {
    table.OrdSetFocus(Value::Integer(0));
    std::vector<std::vector<Value>> rows = table.engine().SaveToArray(fields);
    return rows;
  }

  std::vector<std::string> calls;
  // When set, ShowTotals fails with this description.
  std::string totals_failure;

 private:
  static void Append(TDBFDataSet& table, const std::vector<std::pair<const char*, Value>>& fields) {
    kit::XDataSet& engine = table.engine();
    ASSERT_TRUE(engine.AddNew());
    for (const auto& [name, value] : fields) engine.FieldPut(name, value);
    ASSERT_TRUE(engine.Update()) << engine.last_error();
  }

  xbase::Date date_ = kMovementDay;
  std::shared_ptr<TCdxDataSource> source_;
  std::shared_ptr<TDBFDataSet> movements_, concepts_, headers_, lists_;
};

class TCajaMovimientoTest : public ::testing::Test {
 protected:
  TCajaMovimientoTest() {
    AppData().AddData("CONFIG_TipoCaja", Value::Integer(1));
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
  }
  ~TCajaMovimientoTest() override { QLocale::setDefault(saved_locale_); }

  // The dialog built (not shown) over the host's tables.
  std::shared_ptr<TCajaMovimiento> Build() {
    auto dialog = std::make_shared<TCajaMovimiento>();
    dialog->SetParent(host_);
    dialog->New();
    return dialog;
  }

  // The dialog shown (not modal) and active, the focus in `control`.
  std::shared_ptr<TCajaMovimiento> ShowFocused(kit::XControl& (*control)(TCajaMovimiento&)) {
    auto dialog = Build();
    dialog->Show();
    QApplication::setActiveWindow(dialog->widget());
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog->widget()));
    Focus(control(*dialog));
    return dialog;
  }
  static void Focus(const kit::XControl& control) {
    control.widget()->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(QTest::qWaitFor([&] { return control.widget()->hasFocus(); }));
  }

  QLocale saved_locale_;
  testing_support::QtApplication app_;
  funds_testing::ProductSettings settings_;
  testing_support::TempFolder folder_;
  TestHost host_{folder_.path().string()};
};

TEST_F(TCajaMovimientoTest, ControlsCarryTheirComponentNames) {
  auto dialog = Build();
  const char* names[] = {"oFecha",    "oRMMovimiento", "oMaskEdit1", "oCBxConcepto", "oImprimir",
                         "oCombobox1", "oGlassBtn1",   "oCombobox3", "oGlassBtn3",   "oMonto",
                         "oMemo1",    "oBtnGrabar",    "oButton2",   "oPanel1"};
  for (const char* name : names) {
    EXPECT_NE(dialog->widget()->findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
  }
  EXPECT_EQ(dialog->caption(), QStringLiteral("Movimiento de Fondo Fijo"));
}

// Without a header the entry opens the period: "Ingreso", balance 0, nothing to choose.
TEST_F(TCajaMovimientoTest, WithoutAHeaderTheEntryOnlyOpensThePeriod) {
  host_.AddConcept("01", "REPOSICION", "I");
  auto dialog = Build();
  EXPECT_TRUE(dialog->lInicio);
  EXPECT_TRUE(dialog->IsIncome());
  EXPECT_EQ(dialog->BalanceCents(), 0);
  EXPECT_FALSE(dialog->oCBxConcepto->enabled());
  EXPECT_FALSE(dialog->oCombobox1->enabled());
  EXPECT_FALSE(dialog->oCombobox3->enabled());
  EXPECT_FALSE(dialog->oGlassBtn1->enabled());
  EXPECT_FALSE(dialog->oGlassBtn3->enabled());
  EXPECT_TRUE(dialog->oMonto->enabled());
  EXPECT_EQ(dialog->oFecha->date(), kMovementDay);
  EXPECT_EQ(dialog->oRMMovimiento->selected(), 1);
  EXPECT_FALSE(dialog->oRMMovimiento->enabled());
}

TEST_F(TCajaMovimientoTest, WithAHeaderTheBalanceIsOpeningPlusIncomeMinusExpense) {
  host_.AddHeader(1000.00, 400.00, 150.50);
  auto dialog = Build();
  EXPECT_FALSE(dialog->lInicio);
  EXPECT_EQ(dialog->BalanceCents(), 124950);
  EXPECT_TRUE(dialog->oCBxConcepto->enabled());
  EXPECT_TRUE(dialog->oGlassBtn1->enabled());
}

// Concepts of the chosen kind in key order, whatever their status; other kinds and other types
// are left out. Receipt types and beneficiaries follow the chosen concept.
TEST_F(TCajaMovimientoTest, ListsFollowTheKindAndTheConcept) {
  host_.AddHeader(1000, 0, 0);
  host_.AddConcept("10", "PAPELERIA", "E");
  host_.AddConcept("02", "PRESTAMO", "I", "S");
  host_.AddConcept("01", "REPOSICION", "I", "B");
  host_.AddConcept("03", "OTRO SISTEMA", "I", "A", "X");
  host_.AddListEntry("B", "FACTURA", "01");
  host_.AddListEntry("B", "NOTA", "02");
  host_.AddListEntry("C", "JUAN PEREZ", "01");
  host_.AddListEntry("B", "RECIBO", "01");
  auto dialog = Build();
  EXPECT_EQ(dialog->oCBxConcepto->items(),
            QStringList({QStringLiteral("01: REPOSICION          "), QStringLiteral("02: PRESTAMO            ")}));
  EXPECT_EQ(dialog->oCBxConcepto->selected_index(), 0);
  EXPECT_EQ(dialog->oCombobox1->items(), QStringList({QString(), QStringLiteral("FACTURA"), QStringLiteral("RECIBO")}));
  EXPECT_EQ(dialog->oCombobox1->selected_index(), 0);
  EXPECT_EQ(dialog->oCombobox3->items(), QStringList({QString(), QStringLiteral("JUAN PEREZ")}));

  dialog->oCBxConcepto->Select(1);
  dialog->CBxConceptoChange();
  EXPECT_EQ(dialog->oCombobox1->items(), QStringList({QString(), QStringLiteral("NOTA")}));
  EXPECT_EQ(dialog->oCombobox3->items(), QStringList({QString()}));

  // The user chooses "Egreso".
  QList<QRadioButton*> choices = dialog->oRMMovimiento->widget()->findChildren<QRadioButton*>();
  ASSERT_EQ(choices.size(), 2);
  QTest::mouseClick(choices[1], Qt::LeftButton);
  EXPECT_EQ(dialog->oCBxConcepto->items(), QStringList({QStringLiteral("10: PAPELERIA           ")}));
  EXPECT_EQ(dialog->oCombobox1->items(), QStringList({QString()}));
}

// "Imprimir Comprobante" starts unticked, and only a user above the general level may tick it.
TEST_F(TCajaMovimientoTest, OnlyAUserAboveTheGeneralLevelMayTickTheVoucher) {
  host_.AddHeader(1000, 0, 0);
  auto dialog = Build();
  EXPECT_FALSE(dialog->oImprimir->checked());
  EXPECT_TRUE(dialog->oImprimir->enabled());
  dialog->oImprimir->SetChecked(true);
  dialog->ImprimirCheckState();
  EXPECT_TRUE(dialog->oImprimir->checked());
  auto general = std::make_shared<VUser>();
  general->Set("nLevel", Value::Integer(1));
  AppData().AddData("TAppUser", Value::FromObject(general));
  dialog->ImprimirCheckState();
  EXPECT_FALSE(dialog->oImprimir->enabled());
  EXPECT_FALSE(dialog->oImprimir->checked());
  AppData().AddData("TAppUser", Value());
}

// The focus starts on the first control that can be used, and Tab walks every enabled control
// in reading order, the buttons included, back to the first.
// The dialog opens with its focus shown on the kind chosen (on the amount when it opens the
// period); Tab walks every enabled control in reading order, row by row, and ends on "Aceptar"
// and "Cancelar"; every control it stops on looks different while it has the focus.
TEST_F(TCajaMovimientoTest, TabWalksEveryEnabledControlInReadingOrderAndTheFocusShows) {
  host_.AddConcept("01", "REPOSICION", "I");
  const struct {
    const char* name;
    bool opening;
    std::vector<QString> walk;
  } cases[] = {
      {"opening", true, {"oMonto", "oMemo1", "oBtnGrabar", "oButton2", "oImprimir", "oMonto"}},
      {"movement",
       false,
       {"Ingreso", "oCBxConcepto", "oImprimir", "oCombobox1", "oGlassBtn1", "oCombobox3", "oGlassBtn3", "oMonto",
        "oMemo1", "oBtnGrabar", "oButton2", "Ingreso"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.opening) host_.AddHeader(1000, 0, 0);
    auto dialog = Build();
    dialog->Show();
    QApplication::setActiveWindow(dialog->widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog->widget()));
    auto control = [] {
      QWidget* widget = QApplication::focusWidget();
      // A control's inner window (a list's edit) stands for the control.
      while (widget != nullptr && qobject_cast<QRadioButton*>(widget) == nullptr && widget->objectName().isEmpty() &&
             widget->parentWidget() != nullptr) {
        widget = widget->parentWidget();
      }
      return widget;
    };
    auto name = [](QWidget* widget) {
      if (widget == nullptr) return QStringLiteral("<none>");
      if (auto* choice = qobject_cast<QRadioButton*>(widget)) return choice->text();
      return widget->objectName();
    };
    std::vector<QString> walk{name(control())};
    for (size_t step = 1; step < c.walk.size(); ++step) {
      QWidget* left = control();
      ASSERT_NE(left, nullptr);
      const QImage with_focus = left->grab().toImage();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      EXPECT_NE(left->grab().toImage(), with_focus) << "no focus shown on " << name(left).toStdString();
      walk.push_back(name(control()));
    }
    EXPECT_EQ(walk, c.walk);
    dialog->Close(true);
  }
}

// Leaving the amount: an expense above the balance shown, or a negative amount, is refused and
// the focus stays; an expense equal to the balance and any income pass.
TEST_F(TCajaMovimientoTest, LeavingTheAmountChecksItAgainstTheBalance) {
  host_.AddHeader(1000.00, 0, 0);
  struct Case {
    const char* name;
    int kind;  // 1 Ingreso, 2 Egreso
    double amount;
    bool refused;
  };
  const Case cases[] = {
      {"ingreso sobre el saldo", 1, 5000.00, false},
      {"egreso igual al saldo", 2, 1000.00, false},
      {"egreso un centavo mayor", 2, 1000.01, true},
      {"egreso cero", 2, 0, false},
      {"negativo", 1, -1.00, true},
  };
  auto dialog = ShowFocused([](TCajaMovimiento& d) -> kit::XControl& { return *d.oCombobox1; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialog->oRMMovimiento->Select(c.kind);
    dialog->oMonto->SetValue(Value::Number(c.amount, 2));
    Focus(*dialog->oMonto);
    std::vector<QString> boxes;
    {
      BoxDriver driver([&](QWidget* box) {
        boxes.push_back(BoxText(box));
        Click(box, QStringLiteral("&Aceptar"));
      });
      Focus(*dialog->oCombobox1);
      QTest::qWait(0);
      // The dialog's focus widget is the one that has the focus once the box has gone and the
      // dialog is active again.
      if (c.refused) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->widget()->focusWidget() == dialog->oMonto->widget(); }));
      }
    }
    EXPECT_EQ(boxes, c.refused ? std::vector<QString>{QStringLiteral("El Monto no es Válido.")} : std::vector<QString>{});
    EXPECT_EQ(dialog->widget()->focusWidget() == dialog->oMonto->widget(), c.refused);
    QApplication::setActiveWindow(dialog->widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog->widget()));
  }
  dialog->Close(true);
}

// The dialog's entry as the tables hold it after "&Aceptar".
struct SavedMovement {
  std::vector<std::vector<Value>> headers, movements, lists;
};

class TCajaMovimientoSaveTest : public TCajaMovimientoTest {
 protected:
  SavedMovement Tables() {
    return {host_.Rows(*host_.HeadersDataSet(), {"ABREMONTO", "INGRESOS", "EGRESOS", "NUMEROMOV"}),
            host_.Rows(*host_.MovementsDataSet(), {"CAJA", "NUMEROMOV", "MONTO", "MOVTO", "CONCEPTO", "COMPROBANT",
                                                   "BNEFICIARI", "COMENTARIO", "SALDO", "STATUS", "HORA"}),
            host_.Rows(*host_.ListsDataSet(), {"TIPO", "DESCRIP", "CONCEPTO"})};
  }
  // Types `amount` into the amount edit.
  static void TypeAmount(TCajaMovimiento& dialog, double amount) { dialog.oMonto->SetValue(Value::Number(amount, 2)); }
  // Clicks "&Aceptar" and answers the texts of the boxes it showed (each accepted).
  static std::vector<QString> Accept(TCajaMovimiento& dialog, int clicks = 1) {
    std::vector<QString> boxes;
    BoxDriver driver([&](QWidget* box) {
      boxes.push_back(BoxText(box));
      Click(box, QStringLiteral("&Aceptar"));
    });
    for (int i = 0; i < clicks; ++i) dialog.oBtnGrabar->Click();
    return boxes;
  }
};

TEST_F(TCajaMovimientoSaveTest, TheFirstEntryOpensThePeriodAndAppendsNoMovement) {
  auto dialog = Build();
  dialog->Show();
  TypeAmount(*dialog, 1000.00);
  EXPECT_TRUE(Accept(*dialog).empty());
  const SavedMovement saved = Tables();
  ASSERT_EQ(saved.headers.size(), 1u);
  EXPECT_EQ(saved.headers[0][0].number(), 1000.00);
  EXPECT_EQ(saved.headers[0][3].number(), 0);
  EXPECT_TRUE(saved.movements.empty());
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"RefreshGrid", "OnBrwChange", "Saldos 15/03/2026"}));
  EXPECT_EQ(dialog->modal_result(), kit::kResultOk);
  EXPECT_FALSE(dialog->widget()->isVisible());
}

// An expense on a concept with a receipt type and a beneficiary chosen and a comment: the
// movement row holds them, numbered 1 with the balance after it; a second click saves nothing.
TEST_F(TCajaMovimientoSaveTest, AMovementIsSavedOnceWithWhatTheDialogShows) {
  host_.AddHeader(1000.00, 400.00, 0);
  host_.AddConcept("10", "PAPELERIA", "E");
  host_.AddListEntry("B", "FACTURA", "10");
  host_.AddListEntry("C", "PAPELERA SA", "10");
  auto dialog = Build();
  dialog->Show();
  dialog->oRMMovimiento->Select(2);
  dialog->RMMovimientoChange();
  dialog->oCombobox1->Select(1);
  dialog->oCombobox3->Select(1);
  dialog->oMemo1->SetText(QStringLiteral("HOJAS"));
  TypeAmount(*dialog, 150.50);
  EXPECT_TRUE(Accept(*dialog, 2).empty());
  const SavedMovement saved = Tables();
  ASSERT_EQ(saved.movements.size(), 1u);
  const std::vector<Value>& row = saved.movements[0];
  EXPECT_EQ(Text(row[0]), "  ");
  EXPECT_EQ(row[1].number(), 1);
  EXPECT_EQ(row[2].number(), 150.50);
  EXPECT_EQ(Text(row[3]), "E");
  EXPECT_EQ(Text(row[4]), "10");
  EXPECT_EQ(Text(row[5]).substr(0, 8), "FACTURA ");
  EXPECT_EQ(Text(row[6]).substr(0, 12), "PAPELERA SA ");
  EXPECT_EQ(Text(row[7]), "HOJAS");
  EXPECT_EQ(row[8].number(), 1249.50);
  EXPECT_EQ(Text(row[9]), "A");
  const std::string hora = Text(row[10]);
  EXPECT_TRUE(hora.size() == 8 && hora[2] == ':' && hora[5] == ':') << hora;
  EXPECT_EQ(saved.headers[0][2].number(), 150.50);
  EXPECT_EQ(saved.headers[0][3].number(), 1);
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"RefreshGrid", "OnBrwChange", "Saldos 15/03/2026"}));
}

// "&Aceptar" checks the amount as leaving it does, and the save checks it again against the
// balance as stored: another station's expense since the dialog opened shows in the balance,
// and the dialog stays open for a new amount.
TEST_F(TCajaMovimientoSaveTest, AnAmountAboveTheBalanceIsRefusedAndTheDialogStaysOpen) {
  host_.AddHeader(1000.00, 0, 0);
  host_.AddConcept("10", "PAPELERIA", "E");
  auto dialog = Build();
  dialog->Show();
  dialog->oRMMovimiento->Select(2);
  dialog->RMMovimientoChange();

  TypeAmount(*dialog, 1000.01);
  EXPECT_EQ(Accept(*dialog), std::vector<QString>{QStringLiteral("El Monto no es Válido.")});
  EXPECT_TRUE(Tables().movements.empty());

  host_.SetHeaderExpense(500.00);
  TypeAmount(*dialog, 800.00);
  EXPECT_EQ(Accept(*dialog), std::vector<QString>{QStringLiteral("El Monto no es Válido.")});
  EXPECT_TRUE(Tables().movements.empty());
  EXPECT_EQ(dialog->BalanceCents(), 50000);
  EXPECT_EQ(dialog->oMaskEdit1->text().trimmed(), QStringLiteral("500.00"));
  EXPECT_TRUE(dialog->widget()->isVisible());
  EXPECT_FALSE(dialog->lGrabando);
  EXPECT_TRUE(dialog->oBtnGrabar->enabled());

  TypeAmount(*dialog, 500.00);
  EXPECT_TRUE(Accept(*dialog).empty());
  ASSERT_EQ(Tables().movements.size(), 1u);
  EXPECT_EQ(Tables().movements[0][8].number(), 0);
}

TEST_F(TCajaMovimientoSaveTest, AClosedPeriodIsRefusedBeforeAnyInput) {
  host_.AddHeader(1000.00, 0, 0, true);
  auto dialog = Build();
  std::vector<QString> boxes;
  {
    BoxDriver driver([&](QWidget* box) {
      boxes.push_back(BoxText(box));
      Click(box, QStringLiteral("&Aceptar"));
    });
    dialog->ShowModal();
  }
  EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("La Caja ya se encuentra Cerrada.")});
  EXPECT_TRUE(Tables().movements.empty());
  EXPECT_TRUE(host_.calls.empty());
}

// "+" appends the typed entry for the chosen concept at once and chooses it; blanks append
// nothing. "&Cancelar" then writes nothing else.
TEST_F(TCajaMovimientoSaveTest, PlusAppendsAtOnceAndCancelWritesNothingElse) {
  host_.AddHeader(1000.00, 0, 0);
  host_.AddConcept("01", "REPOSICION", "I");
  host_.AddConcept("02", "PRESTAMO", "I");
  host_.AddListEntry("B", "NOTA", "01");
  auto dialog = Build();
  dialog->oCBxConcepto->Select(1);
  dialog->CBxConceptoChange();

  struct Case {
    const char* name;
    QString typed;
    bool accept;
  };
  const Case cases[] = {
      {"aceptado", QStringLiteral("factura"), true},
      {"solo blancos", QStringLiteral("   "), true},
      {"cancelado", QStringLiteral("RECIBO"), false},
  };
  std::vector<QString> prompts;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoxDriver driver([&](QWidget* box) {
      prompts.push_back(box->windowTitle() + "|" + BoxText(box));
      auto* line = box->findChild<QLineEdit*>();
      ASSERT_NE(line, nullptr);
      line->clear();
      QTest::keyClicks(line, c.typed);
      Click(box, c.accept ? QStringLiteral("&Aceptar") : QStringLiteral("&Cancelar"));
    });
    dialog->GlassBtn1Click();
  }
  EXPECT_EQ(prompts.size(), 3u);
  EXPECT_TRUE(prompts[0].startsWith(QStringLiteral("Fondo Fijo|"))) << prompts[0].toStdString();
  EXPECT_TRUE(prompts[0].contains(QStringLiteral("Ingrese Nuevo Tipo de Comprobante:"))) << prompts[0].toStdString();
  EXPECT_EQ(dialog->oCombobox1->items(), QStringList({QString(), QStringLiteral("FACTURA")}));
  EXPECT_EQ(dialog->oCombobox1->selected_index(), 0);  // after the cancelled one: the empty entry

  BoxDriver driver([&](QWidget* box) {
    auto* line = box->findChild<QLineEdit*>();
    line->clear();
    QTest::keyClicks(line, QStringLiteral("juan"));
    Click(box, QStringLiteral("&Aceptar"));
  });
  dialog->GlassBtn3Click();
  EXPECT_EQ(dialog->oCombobox3->items(), QStringList({QString(), QStringLiteral("JUAN")}));
  EXPECT_EQ(dialog->oCombobox3->selected_index(), 1);

  dialog->oButton2->Click();
  const SavedMovement saved = Tables();
  EXPECT_EQ(saved.headers.size(), 1u);
  EXPECT_EQ(saved.headers[0][3].number(), 0);
  EXPECT_TRUE(saved.movements.empty());
  ASSERT_EQ(saved.lists.size(), 3u);
  EXPECT_EQ(Text(saved.lists[1][0]), "B");
  EXPECT_EQ(Text(saved.lists[1][1]), "FACTURA" + std::string(43, ' '));
  EXPECT_EQ(Text(saved.lists[1][2]), "02");
  EXPECT_EQ(Text(saved.lists[2][0]), "C");
  EXPECT_EQ(Text(saved.lists[2][2]), "02");
  EXPECT_TRUE(host_.calls.empty());
  EXPECT_EQ(dialog->modal_result(), kit::kResultCancel);
}

// A receipt type and a beneficiary added with "+" before the concept is chosen stay chosen when
// the concept changes, and are kept for the concept chosen.
TEST_F(TCajaMovimientoSaveTest, WhatPlusAddedStaysWhenTheConceptChanges) {
  host_.AddHeader(1000.00, 0, 0);
  host_.AddConcept("01", "REPOSICION", "I");
  host_.AddConcept("02", "PRESTAMO", "I");
  auto dialog = Build();
  ASSERT_EQ(dialog->oCBxConcepto->selected_index(), 0);
  for (const QString& typed : {QStringLiteral("factura"), QStringLiteral("juan")}) {
    BoxDriver driver([&](QWidget* box) {
      auto* line = box->findChild<QLineEdit*>();
      line->clear();
      QTest::keyClicks(line, typed);
      Click(box, QStringLiteral("&Aceptar"));
    });
    typed == QStringLiteral("factura") ? dialog->GlassBtn1Click() : dialog->GlassBtn3Click();
  }
  // The user now chooses the concept from the keyboard.
  auto* concepts = qobject_cast<QComboBox*>(dialog->oCBxConcepto->widget());
  ASSERT_NE(concepts, nullptr);
  QTest::keyClick(concepts, Qt::Key_Down);
  QApplication::processEvents();
  ASSERT_EQ(dialog->oCBxConcepto->selected_index(), 1);
  EXPECT_EQ(dialog->oCombobox1->selected_text(), QStringLiteral("FACTURA"));
  EXPECT_EQ(dialog->oCombobox3->selected_text(), QStringLiteral("JUAN"));
  dialog->oButton2->Click();
  const SavedMovement saved = Tables();
  ASSERT_EQ(saved.lists.size(), 2u);
  for (const auto& row : saved.lists) EXPECT_EQ(Text(row[2]), "02") << Text(row[1]);
}

// A window that cannot show the saved entry says so, with the error's text as plain text, and
// does not call it aborted: the entry is in the tables.
// A ticked voucher prints the movement just appended, by its record, before the refresh; the
// opening prints none; a failed print says the entry was saved and the window still refreshes.
TEST_F(TCajaMovimientoSaveTest, ATickedVoucherPrintsTheNewMovementAndAFailureKeepsTheSave) {
  auto opening = Build();
  opening->Show();
  TypeAmount(*opening, 1000.00);
  opening->oImprimir->SetChecked(true);
  EXPECT_TRUE(Accept(*opening).empty());
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"RefreshGrid", "OnBrwChange", "Saldos 15/03/2026"}));

  host_.AddConcept("01", "REPOSICION", "I");
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails);
    host_.calls.clear();
    host_.print_failure = fails ? "sin impresora" : "";
    auto dialog = Build();
    dialog->Show();
    TypeAmount(*dialog, 10.00);
    // Ticked as a screen reader does, through the box's accessibility action.
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(dialog->oImprimir->widget());
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->actionInterface(), nullptr);
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(dialog->oImprimir->checked());
    const std::vector<QString> boxes = Accept(*dialog);
    const uint32_t record = uint32_t(Tables().movements.size());
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"PrintVoucher " + std::to_string(record), "RefreshGrid",
                                                     "OnBrwChange", "Saldos 15/03/2026"}));
    if (fails) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_TRUE(boxes[0].startsWith(
          QStringLiteral("El movimiento se grabó, pero no se pudo imprimir el comprobante:\r\n")));
      EXPECT_TRUE(boxes[0].contains(QStringLiteral("sin impresora")));
      EXPECT_FALSE(boxes[0].contains(QStringLiteral("Proceso Abortado.")));
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    EXPECT_EQ(dialog->modal_result(), kit::kResultOk);
  }
  EXPECT_EQ(Tables().movements.size(), 2u);
}

TEST_F(TCajaMovimientoSaveTest, AFailedRefreshAfterASaveSaysTheEntryWasSaved) {
  host_.AddHeader(1000.00, 0, 0);
  host_.AddConcept("01", "REPOSICION", "I");
  host_.totals_failure = "<b>sin totales</b>";
  auto dialog = Build();
  dialog->Show();
  TypeAmount(*dialog, 10.00);
  QString text;
  Qt::TextFormat format = Qt::RichText;
  {
    BoxDriver driver([&](QWidget* box) {
      text = BoxText(box);
      for (auto* label : box->findChildren<QLabel*>()) {
        if (label->text().contains(QStringLiteral("<b>"))) format = label->textFormat();
      }
      Click(box, QStringLiteral("&Aceptar"));
    });
    dialog->oBtnGrabar->Click();
  }
  EXPECT_TRUE(text.startsWith(QStringLiteral("El movimiento se grabó, pero no se pudo actualizar la ventana:\r\n")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("<b>sin totales</b>"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("Proceso Abortado.")));
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_EQ(Tables().movements.size(), 1u);
  EXPECT_FALSE(dialog->widget()->isVisible());
}

// A picture of the dialog for a person to look at (run under xvfb-run with QT_QPA_PLATFORM=xcb,
// or offscreen): <build>/screenshots/TCajaMovimiento.png.
TEST_F(TCajaMovimientoTest, Screenshot) {
  host_.AddHeader(1000.00, 400.00, 150.50);
  host_.AddConcept("10", "PAPELERIA", "E");
  host_.AddConcept("01", "REPOSICION", "I");
  host_.AddListEntry("B", "FACTURA", "01");
  auto dialog = Build();
  dialog->Show();
  QApplication::processEvents();
  const std::filesystem::path folder = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "TCajaMovimiento.png";
  EXPECT_EQ(testing_support::CutTexts(dialog->widget()), std::vector<std::string>());
  ASSERT_TRUE(dialog->widget()->grab().save(QString::fromStdString(file.string()), "PNG")) << file;
  dialog->Close(true);
}

}  // namespace
