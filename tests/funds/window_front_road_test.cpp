// Which window is in use after a preview closes, walked through the program's own start: with
// "Conceptos" open, the fund window prints a voucher from the movement dialog and previews it;
// with "Conceptos" and the fund window open, a query prints and previews. When the preview
// closes, the window that printed is the frame's active child again and holds the focus.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "dialog_steps.h"
#include "first_start.h"
#include "funds/tconceptos.h"
#include "funds/tfondofijomain.h"
#include "funds/tfondofijorconcepto.h"
#include "funds/tfondosfijos.h"
#include "platform/kit/forms/x_explorerbar.h"
#include "platform/kit/forms/x_menu.h"
#include "screen/forms/toptionitem.h"
#include "support/menu_items.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"

namespace {

using funds_testing::ClickNamed;
using funds_testing::Named;
using funds_testing::TypeInto;
using testing_support::ItemNamed;

void ChooseStartingWith(QWidget* window, const char* name, const QString& text) {
  auto* list = Named<QComboBox>(window, name);
  if (list != nullptr) list->setCurrentIndex(list->findText(text, Qt::MatchStartsWith));
}

bool IsPreview(QWidget* box) { return box->findChild<QAction*>(QStringLiteral("XA_BMP_EXIT")) != nullptr; }

// The child of the main window of class Window, or null.
template <class Window>
std::shared_ptr<Window> ChildOf(TFondoFijoMain& main) {
  for (const auto& child : main.Children()) {
    if (auto window = std::dynamic_pointer_cast<Window>(child)) return window;
  }
  return nullptr;
}

// The user: the window's dialogs are filled by the scene set for them, each once it is the
// active window; a preview, once in use, is closed by `close_preview`. Two drivers: a preview
// opens from inside a dialog's step.
class PreviewUser {
 public:
  PreviewUser()
      : dialogs_([this](QWidget* box) { Act(box); },
                 [this](QWidget* box) {
                   const bool progress = testing_support::Button(box, QString::fromUtf8("Parar impresión")) != nullptr;
                   return !walking || IsPreview(box) || progress;
                 }),
        previews_([this](QWidget* box) { Preview(box); },
                  [this](QWidget* box) { return !walking || !IsPreview(box); }) {}

  bool walking = false;
  std::function<void(QWidget*)> scene;
  std::function<void(QWidget*)> close_preview;
  int previews = 0;

 private:
  void Act(QWidget* box) {
    if (!scene) {
      ADD_FAILURE() << "a box without a scene: " << box->windowTitle().toStdString() << " "
                    << testing_support::BoxText(box).toStdString();
      box->close();
      return;
    }
    auto act = std::move(scene);
    scene = nullptr;
    EXPECT_TRUE(QTest::qWaitForWindowActive(box)) << box->windowTitle().toStdString();
    act(box);
  }
  void Preview(QWidget* box) {
    ++previews;
    EXPECT_TRUE(QTest::qWaitForWindowActive(box)) << box->windowTitle().toStdString();
    close_preview(box);
  }

  testing_support::BoxDriver dialogs_;
  testing_support::BoxDriver previews_;
};

void WalkThroughPreviews(TFondoFijoMain& main, PreviewUser& user) {
  user.walking = true;
  main.widget()->resize(1366, 768);
  main.widget()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main.widget()));
  // The menu item at the end of `path`, from the menu bar down, chosen.
  auto menu = [&](const std::vector<QString>& path) {
    const std::vector<std::shared_ptr<kit::XMenuItem>>* items = &main.menu_bar_object()->items();
    kit::XMenuItem* item = nullptr;
    for (const QString& text : path) {
      item = ItemNamed(*items, text);
      ASSERT_NE(item, nullptr) << text.toStdString();
      items = &item->submenu().items();
    }
    item->action()->trigger();
    QApplication::processEvents();
  };
  // The window in use: the main window is active, `window` is its active child and holds the focus.
  auto expect_in_use = [&](kit::XForm& window, const char* step) {
    EXPECT_TRUE(QTest::qWaitForWindowActive(main.widget())) << step;
    QApplication::processEvents();
    EXPECT_EQ(main.active_child().get(), &window) << step;
    const QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus != nullptr && window.widget()->isAncestorOf(focus))
        << step << ": " << (focus != nullptr ? focus->objectName().toStdString() : "nothing") << " has the focus";
  };

  menu({QStringLiteral("&Catálogo"), QStringLiteral("&Conceptos")});
  auto concepts = ChildOf<TConceptos>(main);
  ASSERT_NE(concepts, nullptr);
  user.scene = [](QWidget* dialog) {
    TypeInto(dialog, "oClave", QStringLiteral("01"));
    TypeInto(dialog, "oDescrip", QStringLiteral("REPOSICION"));
    ChooseStartingWith(dialog, "oCBxMovto", QStringLiteral("Ingreso"));
    ClickNamed(dialog, "oButtGraba");
  };
  concepts->oMnntoNewItem->Click();

  menu({QStringLiteral("&Diario"), QStringLiteral("&Fondo Fijo")});
  auto fund = ChildOf<TFondosFijos>(main);
  ASSERT_NE(fund, nullptr);
  user.scene = [](QWidget* dialog) {
    TypeInto(dialog, "oMonto", QStringLiteral("1000"));
    ClickNamed(dialog, "oBtnGrabar");
  };
  fund->oMnntoNewItem->Click();
  expect_in_use(*fund, "the opening amount");

  // An income with its voucher, previewed (no printer is set for vouchers) and closed with Esc.
  user.scene = [](QWidget* dialog) {
    ChooseStartingWith(dialog, "oCBxConcepto", QStringLiteral("01"));
    TypeInto(dialog, "oMonto", QStringLiteral("250"));
    if (auto* print = Named<QCheckBox>(dialog, "oImprimir")) print->setChecked(true);
    ClickNamed(dialog, "oBtnGrabar");
  };
  user.close_preview = [](QWidget* preview) {
    QTest::keyClick(preview->focusWidget() != nullptr ? preview->focusWidget() : preview, Qt::Key_Escape);
  };
  fund->oMnntoNewItem->Click();
  EXPECT_EQ(user.previews, 1);
  expect_in_use(*fund, "the voucher's preview");

  // The query by concept, printed and previewed, its preview closed with its "Salir" button.
  menu({QStringLiteral("&Reportes"), QStringLiteral("&Fondo Fijo"), QStringLiteral("&Conceptos")});
  auto query = ChildOf<TFondoFijoRConcepto>(main);
  ASSERT_NE(query, nullptr);
  ClickNamed(query->widget(), "oBtnBuscar");
  user.close_preview = [](QWidget* preview) {
    preview->findChild<QAction*>(QStringLiteral("XA_BMP_EXIT"))->trigger();
  };
  for (const auto& item : query->oOptionList2->items()) {
    if (item->text() == QStringLiteral("Imprimir")) item->Click();
  }
  EXPECT_EQ(user.previews, 2);
  expect_in_use(*query, "the query's preview");
  user.walking = false;
}

TEST(WindowFrontRoadTest, ClosingAPreviewGivesTheFrontBackToTheWindowThatPrinted) {
  testing_support::QtApplication app;
  funds_testing::FirstStart start;
  PreviewUser user;
  QTimer walker;
  QObject::connect(&walker, &QTimer::timeout, [&] {
    auto main = start.MainWindowUp();
    if (!main) return;
    walker.stop();
    WalkThroughPreviews(*main, user);
    if (QApplication::activeModalWidget() != nullptr) QApplication::activeModalWidget()->close();
    main->menu_bar_object()->items()[0]->action()->trigger();  // "&Salir"
  });
  walker.start(0);
  std::string refusal;
  EXPECT_EQ(funds::RunMainWindow(refusal), 0);
}

}  // namespace
