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
#include "shell/vuser.h"
#include "shell/vusercontrol.h"
#include "support/ftp_server.h"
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

// The supervisor in "Control de Accesos": a new user CAJERO, General, only "Acceso Rápido"
// ticked, saved; the window's picture; the window closed.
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
  TickNode(view, QStringLiteral("Acceso Rápido"));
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
  EXPECT_EQ(tree_rows, (std::vector<std::string>{"Accesos", "  Cat\xC3\xA1logo", "  Diario", "  Reportes",
                                                 "    Fondo Fijo", "      Acceso R\xC3\xA1pido", "Botones",
                                                 "  Herramientas del Sistema", "Otros Controles"}));
  EXPECT_EQ(said, (std::vector<std::string>{"Se crearon accesos al usuario: CAJERO"}));

  // After the program ended, CAJERO's file: level 1, right 47 granted, right 3 not.
  start.End();
  {
    AppData().AddData("DIR_Usuarios", Value::Text((start.home() / "Usuarios").string() + "/"));
    auto cashier = std::make_shared<VUser>();
    cashier->Open("CAJERO");
    ASSERT_TRUE(cashier->is_open());
    EXPECT_EQ(cashier->level(), 1);
    EXPECT_TRUE(cashier->ItemEnabled(Value::Integer(47)));
    EXPECT_FALSE(cashier->ItemEnabled(Value::Integer(3)));
    EXPECT_TRUE(cashier->PassWOk(kCashierPassword));
    cashier->Close();
  }

  // 3. CAJERO's start: the update is announced (AppData:lUpdateVS) but the notice is not his; the system drop-down's items that need a right are
  // disabled; "Control de Usuarios" is for supervisors.
  start.Restart(next_run);
  start.log_in_user = "CAJERO";
  start.log_in_password = kCashierPassword;
  said.clear();
  std::vector<std::string> enabled_items;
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
    QMetaObject::invokeMethod(drop_down, "aboutToShow");
    for (QAction* action : drop_down->actions()) {
      if (action->menu() != nullptr) {
        QMetaObject::invokeMethod(action->menu(), "aboutToShow");
        for (QAction* inner : action->menu()->actions()) {
          if (!inner->isSeparator() && inner->isEnabled()) enabled_items.push_back(inner->text().toStdString());
        }
      }
      if (!action->isSeparator() && action->isEnabled()) enabled_items.push_back(action->text().toStdString());
    }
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
  EXPECT_EQ(said, (std::vector<std::string>{"Solo un usuario Supervisor puede administrar los usuarios."}));
}

}  // namespace
