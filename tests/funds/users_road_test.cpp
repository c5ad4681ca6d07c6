// The users' road, walked as a new installation walks it through the program's own start on an
// empty home folder: the first-user dialog quit, the next start offering it again, the
// supervisor creating a cashier in "Control de Usuarios", and the cashier's own start.

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include "funds/startup.h"
#include "funds/tfondofijomain.h"
#include "helpers/vappdata.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/forms/x_menu.h"
#include "platform/kit/forms/x_toolbar.h"
#include "screen/controls/ttreeview.h"
#include "screen/forms/ttoolbar.h"
#include "shell/rights_tree.h"
#include "shell/vuser.h"
#include "shell/vusercontrol.h"
#include "support/ftp_server.h"
#include "support/killing_env.h"
#include "support/menu_items.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"
#include "first_start.h"

namespace {

using testing_support::BoxText;
using testing_support::Click;
using xbase::Value;

const char kCashierPassword[] = "Caja12";

// The menu entry `text` of the menu bar's drop-down `drop_down` (0-based), triggered.
void TriggerMenu(TFondoFijoMain& main, size_t drop_down, const QString& text) {
  kit::XMenuItem* item = testing_support::ItemNamed(main.menu_bar_object()->items()[drop_down]->submenu().items(), text);
  ASSERT_NE(item, nullptr) << text.toStdString();
  item->action()->trigger();
  QApplication::processEvents();
}

// Ticks the tree's node with `caption` as a click on its check box does.
void TickNode(QTreeView* view, const QString& caption) {
  QAbstractItemModel* model = view->model();
  const QModelIndexList found =
      model->match(model->index(0, 0), Qt::DisplayRole, caption, 1, Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(found.size(), 1) << caption.toStdString();
  model->setData(found[0], Qt::Checked, Qt::CheckStateRole);
}

// The entries of `menu` and its submenus that are enabled as the user opens them, each after
// its own submenu's.
void EnabledEntries(QMenu* menu, std::vector<std::string>& enabled) {
  QMetaObject::invokeMethod(menu, "aboutToShow");
  for (QAction* action : menu->actions()) {
    if (action->menu() != nullptr) EnabledEntries(action->menu(), enabled);
    if (!action->isSeparator() && action->isEnabled()) enabled.push_back(action->text().toStdString());
  }
}

// What a user may open from the main window: the enabled entries of "&Utilerías" and of the
// tool bar's system drop-down.
std::vector<std::string> EnabledEntries(TFondoFijoMain& main) {
  std::vector<std::string> enabled;
  EnabledEntries(main.menu_bar_object()->items()[4]->submenu().qmenu(), enabled);
  EnabledEntries(main.tool_bar()->buttons()[2]->action()->menu(), enabled);
  return enabled;
}

// The supervisor in "Control de Accesos": a new user CAJERO, General, only "Catálogo" and
// "Diario" ticked (all under them follows; "Accesos" then shows partly ticked), saved; the
// window's picture; the window closed.
void CreateCashier(QWidget* window, std::vector<std::string>& tree_rows) {
  QApplication::setActiveWindow(window);
  EXPECT_TRUE(QTest::qWaitForWindowActive(window));
  auto* names = window->findChild<QComboBox*>(QStringLiteral("oCombobox2"));
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names->itemText(0).trimmed(), QStringLiteral("Nuevo"));
  auto* view = window->findChild<QTreeView*>(QStringLiteral("oTree"));
  ASSERT_NE(view, nullptr);
  // The tree as a table: caption and pre-order position.
  std::function<void(const QModelIndex&, int)> list = [&](const QModelIndex& parent, int depth) {
    for (int row = 0; row < view->model()->rowCount(parent); ++row) {
      const QModelIndex index = view->model()->index(row, 0, parent);
      tree_rows.push_back(std::string(size_t(depth) * 2, ' ') + index.data().toString().toStdString());
      list(index, depth + 1);
    }
  };
  list(QModelIndex(), 0);

  auto type = [&](const char* name, const QString& text) {
    auto* edit = window->findChild<QLineEdit*>(QLatin1String(name));
    ASSERT_NE(edit, nullptr) << name;
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(edit, text);
  };
  type("oNombre", QStringLiteral("CAJERO"));
  type("oClave", QLatin1String(kCashierPassword));
  type("oReClave", QLatin1String(kCashierPassword));
  auto* level = window->findChild<QComboBox*>(QStringLiteral("oCBxLevel"));
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->currentText(), QStringLiteral("General"));
  TickNode(view, QStringLiteral("Catálogo"));
  TickNode(view, QStringLiteral("Diario"));
  auto state = [view](const QString& caption) {
    const QModelIndexList found = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, caption, 1,
                                                       Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? -1 : found[0].data(Qt::CheckStateRole).toInt();
  };
  EXPECT_EQ(state(QStringLiteral("Accesos")), Qt::PartiallyChecked);
  EXPECT_EQ(state(QStringLiteral("Diario")), Qt::Checked);
  EXPECT_EQ(state(QStringLiteral("Acceso Rápido")), Qt::Checked);
  EXPECT_EQ(state(QStringLiteral("Reportes")), Qt::Unchecked);
  view->expandAll();
  QApplication::processEvents();
  const std::filesystem::path folder = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(window->grab().save(QString::fromStdString((folder / "users_road_control_de_accesos.png").string())));
  auto* save = window->findChild<QAbstractButton*>(QStringLiteral("oBtnGrabar"));
  ASSERT_NE(save, nullptr);
  ASSERT_TRUE(save->isEnabled());
  save->click();
  window->close();
}

TEST(UsersRoadTest, AFirstUserQuitIsOfferedAgainAndTheSupervisorCreatesACashierWhoLogsIn) {
  // Each start is a new run of the program: a new application object.
  auto app = std::make_unique<testing_support::QtApplication>();
  auto next_run = [&app] {
    app.reset();
    app = std::make_unique<testing_support::QtApplication>();
  };
  funds_testing::FirstStart start;
  std::string refusal;

  // 1. The installation, then the first-user dialog quit: the program ends and says how to go on.
  start.quit_first_user = true;
  funds::RunMainWindow(refusal);
  EXPECT_EQ(start.steps(),
            (std::vector<std::string>{"Instalaci\xF3n Finalizada", "primer usuario",
                                      "No se Encontraron Usuarios.\r\nCree el primer usuario al volver a iniciar el "
                                      "programa, o con la herramienta fondofijo-usuario."}));
  EXPECT_TRUE(std::filesystem::is_empty(start.home() / "Usuarios"));

  // 2. The next start offers the dialog again; SUPERVISOR logs in through the log-in window, and
  // the tool bar is built for him: his update notice shows.
  // The update server announces a newer version than this program's 1.0.0.1.
  testing_support::TempFolder server_folder;
  testing_support::LoopbackFtpServer server(server_folder.path() / "servidor");
  ASSERT_GT(server.port(), 0) << server.errors();
  std::filesystem::create_directories(server_folder.path() / "servidor" / "UpdateV");
  std::ofstream(server_folder.path() / "servidor" / "UpdateV" / "FondoFijoV.udv", std::ios::binary)
      << "[Update]\r\nversion=1.0.0.2\r\nAlert=Nueva versi\xF3n|Desc\xE1rguela\r\n";
  std::ofstream(start.home() / "FondoFijoV.Ini", std::ios::binary | std::ios::app)
      << "\r\n[Actualizar]\r\nServidor=" << server.address() << "\r\nUsuario=lector\r\nClave=" << server.password()
      << "\r\n";
  start.Restart(next_run);
  start.quit_first_user = false;
  // While the supervisor's update notice waits, a second station tries to read his file and to
  // save him as a general user: his file is held from the moment the log-in succeeded.
  int other_station_open = -1, other_station_save = -1;
  start.before_answer = [&](const std::string& text) {
    if (text.find("Nueva versi") == std::string::npos) return;
    other_station_open = testing_support::RunInChild([] {
      auto other = std::make_shared<VUser>();
      other->Open("SUPERVISOR");
      return other->status();
    });
    other_station_save = testing_support::RunInChild([] {
      auto other = std::make_shared<VUser>();
      other->New();
      other->Reset("SUPERVISOR");
      other->Set("nLevel", Value::Integer(1));
      other->Set("cPassWord", Value::Text("Otra1"));
      return other->Save() ? 0 : other->status();
    });
  };
  std::vector<std::string> tree_rows;
  std::vector<std::string> said;
  QTimer walker;
  QObject::connect(&walker, &QTimer::timeout, [&] {
    auto main = start.MainWindowUp();
    if (!main) return;
    walker.stop();
    const Value user = AppData().Get("TAppUser");
    EXPECT_EQ(user.is_object() ? static_cast<VUser&>(user.object()).name() : "", "SUPERVISOR");
    // The window and the boxes it opens have a driver each: a driver does not act again while
    // it is still acting.
    auto is_window = [](QWidget* box) { return box->windowTitle() == QStringLiteral("Control de Accesos"); };
    testing_support::BoxDriver window([&](QWidget* box) { CreateCashier(box, tree_rows); },
                                      [is_window](QWidget* box) { return !is_window(box); });
    testing_support::BoxDriver boxes(
        [&](QWidget* box) {
          said.push_back(BoxText(box).toStdString());
          Click(box, QStringLiteral("&Aceptar"));
        },
        is_window);
    TriggerMenu(*main, 4, QStringLiteral("Control de &Usuarios"));
    main->menu_bar_object()->items()[0]->action()->trigger();  // "&Salir"
  });
  walker.start(0);
  funds::RunMainWindow(refusal);
  walker.stop();
  ASSERT_EQ(start.steps().size(), 3u);
  EXPECT_EQ(start.steps()[0], "primer usuario");
  EXPECT_EQ(start.steps()[1], "acceso");
  EXPECT_EQ(start.steps()[2], "Nueva versi\xF3n\r\nDesc\xE1rguela") << "the notice, between its blank lines";
  EXPECT_EQ(tree_rows, (std::vector<std::string>{"Accesos", "  Cat\xC3\xA1logo", "    Conceptos", "  Diario",
                                                 "    Fondo Fijo", "      Acceso R\xC3\xA1pido", "  Reportes",
                                                 "    Fondo Fijo", "      Conceptos", "      Movimientos", "Botones",
                                                 "  Herramientas del Sistema", "Otros Controles",
                                                 "  Par\xC3\xA1metros", "  Instalaci\xC3\xB3n de Datos",
                                                 "  Normalizaci\xC3\xB3n de Datos",
                                                 "  Edici\xC3\xB3n Directa en Cat\xC3\xA1logos (Supervisor)",
                                                 "  Elegir Impresora en la Vista Previa"}));
  EXPECT_EQ(said, (std::vector<std::string>{"Se crearon accesos al usuario: CAJERO"}));
  EXPECT_EQ(other_station_open, 32);
  EXPECT_EQ(other_station_save, 32);
  start.before_answer = nullptr;

  // After the program ended, SUPERVISOR is still one; CAJERO's file: level 1, right 47 granted,
  // right 3 not.
  start.End();
  {
    AppData().AddData("DIR_Usuarios", Value::Text((start.home() / "Usuarios").string() + "/"));
    EXPECT_EQ(shell::StoredLevel("SUPERVISOR"), 5);
  }
  {
    AppData().AddData("DIR_Usuarios", Value::Text((start.home() / "Usuarios").string() + "/"));
    auto cashier = std::make_shared<VUser>();
    cashier->Open("CAJERO");
    ASSERT_TRUE(cashier->is_open());
    EXPECT_EQ(cashier->level(), 1);
    for (int right : {47, 48, 49}) EXPECT_TRUE(cashier->ItemEnabled(Value::Integer(right))) << right;
    for (int right : {3, 50, 51}) EXPECT_FALSE(cashier->ItemEnabled(Value::Integer(right))) << right;
    EXPECT_TRUE(cashier->PassWOk(kCashierPassword));
    cashier->Close();
  }

  // 3. CAJERO's start: the update is announced (AppData:lUpdateVS) but the notice is not his; the system drop-down's items that need a right are
  // disabled; "Control de Usuarios" is for supervisors.
  start.Restart(next_run);
  start.log_in_user = "CAJERO";
  start.log_in_password = kCashierPassword;
  said.clear();
  std::vector<std::string> enabled_items, enabled_menu_items;
  std::vector<bool> tool_buttons;
  size_t open_after_tries = 99;
  QTimer cashier_walker;
  QObject::connect(&cashier_walker, &QTimer::timeout, [&] {
    auto main = start.MainWindowUp();
    if (!main) return;
    cashier_walker.stop();
    testing_support::BoxDriver boxes([&](QWidget* box) {
      said.push_back(BoxText(box).toStdString());
      Click(box, QStringLiteral("&Aceptar"));
    });
    TToolBar* bar = main->tool_bar();
    QMenu* drop_down = bar->buttons()[2]->action()->menu();
    ASSERT_NE(drop_down, nullptr);
    EnabledEntries(drop_down, enabled_items);
    for (size_t menu = 1; menu <= 3; ++menu) {
      EnabledEntries(main->menu_bar_object()->items()[menu]->submenu().qmenu(), enabled_menu_items);
    }
    tool_buttons = {bar->buttons()[0]->enabled(), bar->buttons()[2]->enabled()};
    // The refused windows stay shut, whatever is tried.
    for (QAction* report : main->menu_bar_object()->items()[3]->submenu().items()[0]->submenu().qmenu()->actions()) {
      report->trigger();
    }
    bar->buttons()[2]->action()->trigger();
    open_after_tries = main->Children().size();
    TriggerMenu(*main, 4, QStringLiteral("Control de &Usuarios"));
    main->menu_bar_object()->items()[0]->action()->trigger();  // "&Salir"
  });
  cashier_walker.start(0);
  EXPECT_EQ(funds::RunMainWindow(refusal), 0);
  EXPECT_EQ(refusal, "");
  EXPECT_EQ(start.steps(), (std::vector<std::string>{"acceso"}));
  EXPECT_TRUE(AppData().Get("lUpdateVS").logical());
  // Every item that needs a right (131, 132, 133 and 3) is disabled; the maintenance submenu
  // itself and the calculator need none.
  EXPECT_EQ(enabled_items, (std::vector<std::string>{"&Mantenimiento", "&Calculadora"}));
  // "Catálogo" and "Diario" open; neither "Reportes" window nor the system button does.
  EXPECT_EQ(enabled_menu_items, (std::vector<std::string>{"&Conceptos", "&Fondo Fijo", "&Fondo Fijo"}));
  EXPECT_EQ(tool_buttons, (std::vector<bool>{true, false}));
  EXPECT_EQ(open_after_tries, 0u);
  EXPECT_EQ(said, (std::vector<std::string>{"Solo un usuario Supervisor puede administrar los usuarios."}));
}

// Rights through the program's own start: a supervisor made in "Control de Accesos" starts with
// every right of the tree; lowered to General with no box ticked he keeps none, and his next start
// is a general user's; granted "Instalación de Datos" alone, that is all he may open.
TEST(UsersRoadTest, ALoweredSupervisorKeepsNoRightAndGetsBackOnlyWhatIsTicked) {
  auto app = std::make_unique<testing_support::QtApplication>();
  auto next_run = [&app] {
    app.reset();
    app = std::make_unique<testing_support::QtApplication>();
  };
  funds_testing::FirstStart start;
  std::string refusal;
  std::vector<std::string> said;
  // One walk of the main window: `in_window` in "Control de Accesos" (when given), then `walk`.
  auto run = [&](const std::function<void(QWidget*)>& in_window, const std::function<void(TFondoFijoMain&)>& walk) {
    QTimer walker;
    QObject::connect(&walker, &QTimer::timeout, [&] {
      auto main = start.MainWindowUp();
      if (!main) return;
      walker.stop();
      auto is_window = [](QWidget* box) { return box->windowTitle() == QStringLiteral("Control de Accesos"); };
      testing_support::BoxDriver window(
          [&](QWidget* box) {
            QApplication::setActiveWindow(box);
            EXPECT_TRUE(QTest::qWaitForWindowActive(box));
            in_window(box);
            box->close();
          },
          [is_window](QWidget* box) { return !is_window(box); });
      testing_support::BoxDriver boxes(
          [&](QWidget* box) {
            said.push_back(BoxText(box).toStdString());
            Click(box, QStringLiteral("&Aceptar"));
          },
          is_window);
      if (in_window) TriggerMenu(*main, 4, QStringLiteral("Control de &Usuarios"));
      if (walk) walk(*main);
      main->menu_bar_object()->items()[0]->action()->trigger();  // "&Salir"
    });
    walker.start(0);
    EXPECT_EQ(funds::RunMainWindow(refusal), 0);
  };
  auto choose = [](QWidget* window, const QString& name) {
    auto* names = window->findChild<QComboBox*>(QStringLiteral("oCombobox2"));
    const int index = name.isEmpty() ? 0 : names->findText(name);
    ASSERT_GE(index, 0) << name.toStdString();
    names->setFocus();
    names->setCurrentIndex(index);
    emit names->activated(index);
  };
  auto level = [](QWidget* window, int chosen) {
    auto* levels = window->findChild<QComboBox*>(QStringLiteral("oCBxLevel"));
    levels->setCurrentIndex(chosen - 1);
    emit levels->activated(chosen - 1);
  };
  auto type = [](QWidget* window, const char* name, const QString& text) {
    auto* edit = window->findChild<QLineEdit*>(QLatin1String(name));
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(edit, text);
  };
  auto save = [](QWidget* window) { window->findChild<QAbstractButton*>(QStringLiteral("oBtnGrabar"))->click(); };
  auto granted = [&](const std::string& name) {
    AppData().AddData("DIR_Usuarios", Value::Text((start.home() / "Usuarios").string() + "/"));
    auto user = std::make_shared<VUser>();
    user->Open(name);
    std::vector<int> rights;
    for (int right = 1; right <= 300; ++right) {
      if (user->ItemEnabled(Value::Integer(right))) rights.push_back(right);
    }
    user->Close();
    return rights;
  };
  // "Control de &Usuarios" refuses a user who is no supervisor when he clicks it.
  const std::vector<std::string> general = {"Control de &Usuarios", "&Sistema", "&Calculadora", "&Mantenimiento",
                                            "&Calculadora"};

  // 1. The first supervisor makes JEFE a supervisor: every leaf of the tree ticked. Then he lowers
  //    him to General and ticks nothing.
  std::vector<bool> new_supervisor_checks;
  run(
      [&](QWidget* window) {
        choose(window, QString());
        type(window, "oNombre", QStringLiteral("JEFE"));
        type(window, "oClave", QStringLiteral("Jefe12"));
        type(window, "oReClave", QStringLiteral("Jefe12"));
        level(window, 5);
        auto* view = window->findChild<QTreeView*>(QStringLiteral("oTree"));
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
          for (int row = 0; row < view->model()->rowCount(parent); ++row) {
            const QModelIndex index = view->model()->index(row, 0, parent);
            if (view->model()->rowCount(index) == 0 && index.data(Qt::DisplayRole).toString() != QStringLiteral("Catálogo") &&
                index.data(Qt::DisplayRole).toString() != QStringLiteral("Diario")) {
              new_supervisor_checks.push_back(index.data(Qt::CheckStateRole).toInt() == Qt::Checked);
            }
            walk(index);
          }
        };
        walk(QModelIndex());
        save(window);
        choose(window, QStringLiteral("JEFE"));
        level(window, 1);
        window->findChild<QAbstractButton*>(QStringLiteral("oBtnSelecNone"))->click();
        save(window);
      },
      {});
  EXPECT_EQ(new_supervisor_checks, std::vector<bool>(10, true)) << "48, 47, 50, 51, 3, 131, 132, 133, 229, 230";
  EXPECT_EQ(said, (std::vector<std::string>{"Se crearon accesos al usuario: JEFE",
                                            "Se crearon accesos al usuario: JEFE"}));
  start.End();
  EXPECT_EQ(granted("JEFE"), std::vector<int>{}) << "no right the tree shows, and none it does not";

  // 2. JEFE's next start: a general user's menus and tool bar; the system button, whose right he
  //    lacks, does nothing.
  start.Restart(next_run);
  start.log_in_user = "JEFE";
  start.log_in_password = "Jefe12";
  said.clear();
  std::vector<std::string> enabled;
  run({}, [&](TFondoFijoMain& main) {
    enabled = EnabledEntries(main);
    main.tool_bar()->buttons()[2]->action()->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(main.Children().empty()) << "no parameters window";
  });
  EXPECT_EQ(enabled, general);
  EXPECT_EQ(said, std::vector<std::string>());

  // 3. The supervisor ticks "Instalación de Datos" alone for JEFE.
  start.Restart(next_run);
  start.log_in_user = "SUPERVISOR";
  start.log_in_password = funds_testing::FirstStart::kPassword;
  said.clear();
  run(
      [&](QWidget* window) {
        choose(window, QStringLiteral("JEFE"));
        TickNode(window->findChild<QTreeView*>(QStringLiteral("oTree")), QStringLiteral("Instalación de Datos"));
        save(window);
      },
      {});
  start.End();
  EXPECT_EQ(granted("JEFE"), std::vector<int>{132});

  // 4. JEFE's start: installation, and nothing more.
  start.Restart(next_run);
  start.log_in_user = "JEFE";
  start.log_in_password = "Jefe12";
  run({}, [&](TFondoFijoMain& main) { enabled = EnabledEntries(main); });
  EXPECT_EQ(enabled, (std::vector<std::string>{"Control de &Usuarios", "Instalación de Datos", "&Sistema",
                                                "&Calculadora", "&Instalación de Datos", "&Mantenimiento",
                                                "&Calculadora"}));
}

}  // namespace
