// The main road, walked as a new user walks it, through the program's own start on an empty home
// folder: the installation, the first supervisor, the concepts, the fund window, the opening
// amount, an income, an expense with a receipt type added on the way, a refused expense, the
// verification, the closing, and what a second open of the tables finds afterwards.

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "admin/vmaintenance.h"
#include "funds/fondofijo.h"
#include "funds/startup.h"
#include "funds/tconceptos.h"
#include "funds/tfondofijomain.h"
#include "funds/tfondosfijos.h"
#include "helpers/vappdata.h"
#include "helpers/vdatabases.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/app/x_application.h"
#include "platform/kit/forms/x_explorerbar.h"
#include "platform/kit/forms/x_menu.h"
#include "screen/controls/tglassbtn.h"
#include "screen/controls/tmaskedit.h"
#include "screen/controls/toptionitem.h"
#include "screen/controls/tstatusbar.h"
#include "screen/data/tdbfdataset.h"
#include "screen/grids/tdbbrowse.h"
#include "shell/user_password.h"
#include "shell/vacercade.h"
#include "first_start.h"
#include "stored_rows.h"
#include "support/menu_items.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace {

using funds_testing::ReadRows;
using funds_testing::StoredRow;
using testing_support::BoxText;
using testing_support::Click;
using testing_support::ItemNamed;
using xbase::Value;

const QString kMovementCaption = QStringLiteral("Movimiento de Fondo Fijo");

template <typename T>
T* Named(QWidget* window, const char* name) {
  T* found = window->findChild<T*>(QLatin1String(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// Selects everything in the edit and types `keys`, as a user replaces a value.
void TypeInto(QWidget* window, const char* name, const QString& keys) {
  auto* edit = Named<QLineEdit>(window, name);
  if (edit == nullptr) return;
  edit->setFocus(Qt::TabFocusReason);
  edit->selectAll();
  QTest::keyClicks(edit, keys);
}

// Moves the focus to the named control, as a Tab or a click elsewhere does.
void FocusOn(QWidget* window, const char* name) {
  if (auto* widget = Named<QWidget>(window, name)) {
    widget->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
  }
}

void ClickNamed(QWidget* window, const char* name) {
  if (auto* button = Named<QAbstractButton>(window, name)) button->click();
}

// Chooses the first entry of the named list that starts with `text`.
void Choose(QWidget* window, const char* name, const QString& text) {
  auto* list = Named<QComboBox>(window, name);
  if (list == nullptr) return;
  for (int i = 0; i < list->count(); ++i) {
    if (list->itemText(i).startsWith(text)) {
      // As a user does with the keyboard: to the first entry, then down to it.
      list->setFocus(Qt::TabFocusReason);
      QTest::keyClick(list, Qt::Key_Home);
      for (int step = 0; step < i; ++step) QTest::keyClick(list, Qt::Key_Down);
      EXPECT_EQ(list->currentIndex(), i) << name;
      return;
    }
  }
  ADD_FAILURE() << "no entry " << text.toStdString() << " in " << name;
}

// The user of the road: the dialogs of the windows are filled by the scene set for them; any
// other box is read and accepted (a text box gets the receipt type typed first).
class User {
 public:
  User()
      : dialogs_([this](QWidget* dialog) { ActOnDialog(dialog); }, [this](QWidget* box) { return !IsDialog(box); }),
        boxes_([this](QWidget* box) { ActOnBox(box); }, [this](QWidget* box) { return IsDialog(box); }) {}

  // What to do in the next dialog of the windows (a concept or a movement).
  std::function<void(QWidget*)> scene;
  std::vector<QString> said;
  bool on_road = false;

 private:
  bool IsDialog(QWidget* window) const {
    const QString title = window->windowTitle();
    return title == kMovementCaption || title.startsWith(QStringLiteral("Concepto "));
  }
  void ActOnDialog(QWidget* dialog) {
    if (!on_road || acted_.count(dialog) != 0) return;
    acted_.insert(dialog);
    if (!scene) {
      ADD_FAILURE() << "a dialog without a scene: " << dialog->windowTitle().toStdString();
      dialog->close();
      return;
    }
    auto act = std::move(scene);
    scene = nullptr;
    // The user works in the dialog once it is the active window, as on a desktop.
    QApplication::setActiveWindow(dialog);
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog)) << dialog->windowTitle().toStdString();
    act(dialog);
  }
  void ActOnBox(QWidget* box) {
    if (!on_road) return;
    if (auto* line = box->findChild<QLineEdit*>(); line != nullptr && line->isVisible()) {
      said.push_back(QStringLiteral("+ ") + box->windowTitle());
      line->setFocus();
      QTest::keyClicks(line, QStringLiteral("factura"));
      return Click(box, QStringLiteral("&Aceptar"));
    }
    said.push_back(BoxText(box));
    if (testing_support::Button(box, QStringLiteral("&Aceptar")) == nullptr) {
    }
    Click(box, QStringLiteral("&Aceptar"));
  }

  std::set<QWidget*> acted_;
  testing_support::BoxDriver dialogs_;
  testing_support::BoxDriver boxes_;
};

// A concept added through the catalogue's "Nuevo" and its dialog.
void AddConcept(User& user, TConceptos& window, const QString& key, const QString& description, bool expense) {
  user.scene = [=](QWidget* dialog) {
    TypeInto(dialog, "oClave", key);
    TypeInto(dialog, "oDescrip", description);
    Choose(dialog, "oCBxMovto", expense ? QStringLiteral("Egreso") : QStringLiteral("Ingreso"));
    ClickNamed(dialog, "oButtGraba");
  };
  window.oMnntoNewItem->Click();
}

std::string PanelText(const TMaskEdit& edit) { return kit::ToCp1252(edit.text().trimmed()); }

struct Panel {
  std::string opening, income, expense, balance;
  bool operator==(const Panel&) const = default;
};

Panel PanelOf(const TFondosFijos& window) {
  return {PanelText(*window.oMaskEdit1), PanelText(*window.oMaskEdit2), PanelText(*window.oMaskEdit3),
          PanelText(*window.oMaskEdit4)};
}

// The road from the main window on: every step a user takes, with what he sees checked on the
// way. Ends with "&Salir".
void WalkTheRoad(TFondoFijoMain& main, User& user, std::vector<StoredRow>& seen_movements) {
  user.on_road = true;
  auto menu = [&](int drop_down, const QString& text) {
    kit::XMenuItem* item = ItemNamed(main.menu_bar_object()->items()[size_t(drop_down)]->submenu().items(), text);
    ASSERT_NE(item, nullptr) << text.toStdString();
    item->action()->trigger();
    QApplication::processEvents();
  };

  // The concepts.
  menu(1, QStringLiteral("&Conceptos"));
  ASSERT_EQ(main.Children().size(), 1u);
  auto concepts = std::dynamic_pointer_cast<TConceptos>(main.Children()[0]);
  ASSERT_NE(concepts, nullptr);
  AddConcept(user, *concepts, QStringLiteral("01"), QStringLiteral("REPOSICION"), false);
  AddConcept(user, *concepts, QStringLiteral("10"), QStringLiteral("PAPELERIA"), true);
  EXPECT_EQ(concepts->oDataSet->engine().KeyCount(), 2u);

  // The fund window on an unopened period.
  menu(2, QStringLiteral("&Fondo Fijo"));
  std::shared_ptr<TFondosFijos> fund;
  for (const auto& child : main.Children()) {
    if (auto window = std::dynamic_pointer_cast<TFondosFijos>(child)) fund = window;
  }
  ASSERT_NE(fund, nullptr);
  EXPECT_EQ(PanelOf(*fund), (Panel{"0.00", "0.00", "0.00", "0.00"}));

  // The opening amount.
  user.scene = [](QWidget* dialog) {
    TypeInto(dialog, "oMonto", QStringLiteral("1000"));
    FocusOn(dialog, "oMemo1");
    ClickNamed(dialog, "oBtnGrabar");
  };
  fund->oMnntoNewItem->Click();
  EXPECT_EQ(PanelOf(*fund), (Panel{"1,000.00", "0.00", "0.00", "1,000.00"}));

  // An income on "01".
  user.scene = [](QWidget* dialog) {
    Choose(dialog, "oCBxConcepto", QStringLiteral("01"));
    TypeInto(dialog, "oMonto", QStringLiteral("400"));
    FocusOn(dialog, "oMemo1");
    ClickNamed(dialog, "oBtnGrabar");
  };
  fund->oMnntoNewItem->Click();

  // An expense on "10", its receipt type added with "+".
  user.scene = [](QWidget* dialog) {
    const auto choices = Named<QWidget>(dialog, "oRMMovimiento")->findChildren<QRadioButton*>();
    ASSERT_EQ(choices.size(), 2);
    QTest::mouseClick(choices[1], Qt::LeftButton, {}, QPoint(6, choices[1]->height() / 2));
    Choose(dialog, "oCBxConcepto", QStringLiteral("10"));
    ClickNamed(dialog, "oGlassBtn1");
    EXPECT_EQ(Named<QComboBox>(dialog, "oCombobox1")->currentText(), QStringLiteral("FACTURA"));
    TypeInto(dialog, "oMonto", QStringLiteral("150.50"));
    FocusOn(dialog, "oMemo1");
    ClickNamed(dialog, "oBtnGrabar");
  };
  fund->oMnntoNewItem->Click();
  EXPECT_EQ(PanelOf(*fund), (Panel{"1,000.00", "400.00", "150.50", "1,249.50"}));
  EXPECT_EQ(fund->oStatusBar1->panels()[3].text.trimmed(), QStringLiteral("Registro: 2/2"));
  EXPECT_EQ(fund->oDBBrowse1->top_row(), 0u);  // both rows in sight, the new one current

  // One cent more than the balance: refused on leaving the amount and at "&Aceptar".
  user.said.clear();
  user.scene = [](QWidget* dialog) {
    const auto choices = Named<QWidget>(dialog, "oRMMovimiento")->findChildren<QRadioButton*>();
    ASSERT_EQ(choices.size(), 2);
    QTest::mouseClick(choices[1], Qt::LeftButton, {}, QPoint(6, choices[1]->height() / 2));
    TypeInto(dialog, "oMonto", QStringLiteral("1249.51"));
    FocusOn(dialog, "oMemo1");
    ClickNamed(dialog, "oBtnGrabar");
    QApplication::processEvents();
    ClickNamed(dialog, "oButton2");
  };
  fund->oMnntoNewItem->Click();
  EXPECT_EQ(user.said, (std::vector<QString>{QStringLiteral("El Monto no es Válido."),
                                             QStringLiteral("El Monto no es Válido.")}));
  EXPECT_EQ(PanelOf(*fund), (Panel{"1,000.00", "400.00", "150.50", "1,249.50"}));

  // "Verificar hasta posición actual" on the second row.
  QTableView* view = fund->oDBBrowse1->view();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->model()->rowCount(), 2);
  const QRect second = view->visualRect(view->model()->index(1, 1));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
  auto verify = fund->VerifyMenu();
  ASSERT_NE(verify, nullptr);
  ASSERT_EQ(verify->items().size(), 2u);
  EXPECT_EQ(verify->items()[1]->text(), QStringLiteral("Verificar hasta posición actual"));
  verify->items()[1]->Click();

  // The picture of the fund window with the period's movements.
  QApplication::processEvents();
  const std::filesystem::path folder = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(main.widget()->grab().save(QString::fromStdString((folder / "main_road_fund_window.png").string())));
  seen_movements = ReadRows((std::filesystem::current_path() / "Datos" / "FondFMov.dbf").string());

  // "Cerrar Caja", then "Nuevo" on the closed period.
  ASSERT_TRUE(fund->oGBtnCerrarCaja->widget()->isEnabled());
  qobject_cast<QAbstractButton*>(fund->oGBtnCerrarCaja->widget())->click();
  EXPECT_FALSE(fund->oGBtnCerrarCaja->widget()->isEnabled());
  user.said.clear();
  user.scene = [](QWidget* dialog) { ClickNamed(dialog, "oButton2"); };
  fund->oMnntoNewItem->Click();
  EXPECT_EQ(user.said, (std::vector<QString>{QStringLiteral("La Caja ya se encuentra Cerrada.")}));

  user.on_road = false;
  main.menu_bar_object()->items()[0]->action()->trigger();  // "&Salir"
}

TEST(MainRoadTest, ANewUserOpensTheFundMovesMoneyVerifiesAndClosesAndTheTablesKeepIt) {
  testing_support::QtApplication app;
  funds_testing::FirstStart start;
  User user;
  std::vector<StoredRow> seen_movements;
  QTimer walker;
  QObject::connect(&walker, &QTimer::timeout, [&] {
    auto main = start.MainWindowUp();
    if (!main) return;
    walker.stop();
    main->widget()->resize(1366, 768);  // a laptop screen
    WalkTheRoad(*main, user, seen_movements);
    if (QApplication::activeModalWidget() == nullptr) return;
    // A step failed with a dialog still open: close it so that the program ends.
    QApplication::activeModalWidget()->close();
  });
  walker.start(0);
  std::string refusal;
  EXPECT_EQ(funds::RunMainWindow(refusal), 0);
  EXPECT_EQ(refusal, "");
  EXPECT_EQ(start.steps(), (std::vector<std::string>{"Instalaci\xF3n Finalizada", "primer usuario", "acceso"}));
  start.End();
  const std::filesystem::path data = start.home() / "Datos";

  // Before closing, both movements were marked as verified.
  ASSERT_EQ(seen_movements.size(), 2u);
  for (const StoredRow& row : seen_movements) EXPECT_EQ(row["VERIFICADO"], "T") << row.record;

  // A second open of the tables, after the program has ended.
  const std::vector<StoredRow> concepts = ReadRows((data / "Concepto.dbf").string());
  ASSERT_EQ(concepts.size(), 2u);
  EXPECT_EQ(concepts[0]["CLAVE"], "01");
  EXPECT_EQ(concepts[0]["DESCRIP"], "REPOSICION");
  EXPECT_EQ(concepts[0]["MOVTO"], "I");
  EXPECT_EQ(concepts[1]["CLAVE"], "10");
  EXPECT_EQ(concepts[1]["DESCRIP"], "PAPELERIA");
  EXPECT_EQ(concepts[1]["MOVTO"], "E");
  for (const StoredRow& row : concepts) {
    EXPECT_EQ(row["TIPO"], "H");
    EXPECT_EQ(row["STATUS"], "A");
  }

  const std::vector<StoredRow> headers = ReadRows((data / "FondFijo.dbf").string());
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(headers[0]["ABREMONTO"], "1000.00");
  EXPECT_EQ(headers[0]["INGRESOS"], "400.00");
  EXPECT_EQ(headers[0]["EGRESOS"], "150.50");
  EXPECT_EQ(headers[0]["NUMEROMOV"], "2");
  EXPECT_EQ(headers[0]["CIERRE"], "T");
  EXPECT_EQ(headers[0]["CIERREMONT"], "1249.50");

  const std::vector<StoredRow> movements = ReadRows((data / "FondFMov.dbf").string());
  ASSERT_EQ(movements.size(), 2u);
  const struct {
    const char *number, *amount, *kind, *concept_key, *receipt, *balance;
  } expected[] = {{"1", "400.00", "I", "01", "", "1400.00"}, {"2", "150.50", "E", "10", "FACTURA", "1249.50"}};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const StoredRow& row = movements[i];
    EXPECT_FALSE(row.deleted);
    EXPECT_EQ(row["NUMEROMOV"], expected[i].number);
    EXPECT_EQ(row["MONTO"], expected[i].amount);
    EXPECT_EQ(row["MOVTO"], expected[i].kind);
    EXPECT_EQ(row["CONCEPTO"], expected[i].concept_key);
    EXPECT_EQ(row["COMPROBANT"], expected[i].receipt);
    EXPECT_EQ(row["SALDO"], expected[i].balance);
    EXPECT_EQ(row["STATUS"], "A");
    EXPECT_EQ(row["VERIFICADO"], "T");
    EXPECT_EQ(row["FECHA"], headers[0]["FECHA"]);
  }

  const std::vector<StoredRow> lists = ReadRows((data / "MultOpcs.dbf").string());
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0]["TIPO"], "B");
  EXPECT_EQ(lists[0]["DESCRIP"], "FACTURA");
  EXPECT_EQ(lists[0]["CONCEPTO"], "10");
}

}  // namespace
