/*
 * Tests the maintenance window base: a list of table declarations the user selects from, a log
 * memo, and a run that calls DoAction for each selected entry. Worker stands in for a concrete
 * window. It records the name of each table visited, reports as finished the names in `done`, and
 * tries to close its own window in the middle of the run. The fixture holds a Qt application and a
 * test home. Make sets the params flag before New builds the list, and Selected reads back which
 * rows are still selected after a run.
 */
#include "admin/tformmaintenance.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include "admin_test_support.h"
#include "helpers/vindex.h"
#include "screen/controls/tglassbtn.h"
#include "screen/controls/tlistbox.h"
#include "screen/controls/tmemo.h"
#include "support/cut_texts.h"
#include "support/qt_application.h"

namespace {

using admin_testing::Boxes;

// Finishes the tables named in `done`, and tries to close its window while it works.
class Worker : public TFormMaintenance {
 public:
  // The run calls this for each selected entry; returning true reports the entry finished, and the
  // run then deselects it.
  bool DoAction(vIndex& oDbFile) override {
    const std::string name = oDbFile.Get("cDBF").text();
    visited.push_back(name);
    // Close is tried only while working() is true; the flag becomes true only if that close
    // succeeds, and every run below expects it to stay false.
    closed_while_working = closed_while_working || (working() && Close());
    return done.count(name) > 0;
  }
  std::set<std::string> done;
  std::vector<std::string> visited;
  bool closed_while_working = false;
};

class TFormMaintenanceTest : public ::testing::Test {
 protected:
  // The params flag must be set before New, which fills the list; with the flag, a Params entry
  // comes first.
  std::shared_ptr<Worker> Make(bool with_params = false) {
    auto window = std::make_shared<Worker>();
    window->set_with_params(with_params);
    window->New();
    return window;
  }
  std::vector<int> Selected(const Worker& window) {
    std::vector<int> selected;
    for (int i = 0; i < window.ItemCount(); ++i) {
      if (window.IsSelected(i)) selected.push_back(i);
    }
    return selected;
  }

  testing_support::QtApplication app_;
  admin_testing::Home home_;
};

TEST_F(TFormMaintenanceTest, TheLogGrowsAtItsEndWithoutRewritingWhatItHolds) {
  auto window = Make();
  // Watching the document's contentsChange shows whether each Log call appends text or rewrites
  // what is already there.
  auto* memo = qobject_cast<QPlainTextEdit*>(window->olblFicActual->widget());
  ASSERT_NE(memo, nullptr);
  std::vector<std::pair<int, int>> changes;  // (position, characters removed) of each change
  QObject::connect(memo->document(), &QTextDocument::contentsChange,
                   [&](int position, int removed, int) { changes.emplace_back(position, removed); });
  // A logged CR LF becomes a single line break, and the log already starts with '>'.
  window->Log("Creando Indice.... Clientes.\r\n");
  window->Log("Listo.\r\n");
  EXPECT_EQ(window->LogText(), QStringLiteral(">Creando Indice.... Clientes.\nListo.\n"));
  ASSERT_GE(changes.size(), 2u);
  for (const auto& [position, removed] : changes) {
    EXPECT_GE(position, 1);  // after what was there
    EXPECT_EQ(removed, 0);   // nothing taken away and written again
  }
  // The first append lands at position 1, right after '>'. The second lands at 30: 1 for '>', plus
  // the 28 characters of the first message and its line break.
  EXPECT_EQ(changes.front().first, 1);
  EXPECT_TRUE(std::any_of(changes.begin(), changes.end(), [](const auto& change) { return change.first == 30; }));
  window->Close(true);
}

TEST_F(TFormMaintenanceTest, ListsTheDeclarationsAndSelectsByTable) {
  auto window = Make();
  // The list shows descriptions such as Movimientos, while SetIndexFromDBF matches the table file
  // name without regard to case: "MOVS" selects row 1.
  EXPECT_EQ(window->oLBFicheros->items(), (QStringList{QStringLiteral("Clientes"), QStringLiteral("Movimientos")}));
  EXPECT_EQ(window->caption(), QStringLiteral("Mantenimiento de Archivos..."));
  EXPECT_EQ(window->LogText(), QStringLiteral(">"));
  window->SetIndexFromDBF("MOVS");
  EXPECT_EQ(Selected(*window), std::vector<int>{1});
  window->btnTodosClick();
  EXPECT_EQ(Selected(*window), (std::vector<int>{0, 1}));
  window->btnNingunoClick();
  EXPECT_TRUE(Selected(*window).empty());
  window->Close(true);

  // With params, the list gains a third entry, Params, in first place, and the test stand records
  // that params were asked for.
  auto with_params = Make(true);
  EXPECT_TRUE(admin_testing::Stand().with_params);
  EXPECT_EQ(with_params->ItemCount(), 3);
  EXPECT_EQ(with_params->Item(0)->Get("cDBF").text(), "Params");
  with_params->Close(true);
}

TEST_F(TFormMaintenanceTest, FinishedEntriesAreDeselectedAndTheWindowStaysWhileWorking) {
  auto window = Make(true);
  window->done = {"Params", "Movs"};
  window->Show();
  window->btnTodosClick();
  window->btnReindexClick();
  // All three entries are visited in list order. Params and Movs report finished and are
  // deselected, so only Clientes, row 1, stays selected.
  EXPECT_EQ(window->visited, (std::vector<std::string>{"Params", "Clientes", "Movs"}));
  EXPECT_EQ(Selected(*window), std::vector<int>{1});
  // The close attempted inside DoAction is refused; by the time btnReindexClick returns, the run
  // is over and the button is enabled again.
  EXPECT_FALSE(window->closed_while_working);
  EXPECT_FALSE(window->working());
  EXPECT_TRUE(window->obtnReindex->enabled());
  window->Close(true);
}

TEST_F(TFormMaintenanceTest, UnattendedSelectsAllRunsAndCloses) {
  Boxes boxes;
  auto window = std::make_shared<Worker>();
  // Set before New, auto_normalize makes ShowModal select every entry, run them and close the
  // window without any message box.
  window->set_auto_normalize(true);
  window->done = {"Clientes", "Movs"};
  window->New();
  window->ShowModal();
  EXPECT_EQ(window->visited, (std::vector<std::string>{"Clientes", "Movs"}));
  EXPECT_TRUE(Selected(*window).empty());
  EXPECT_FALSE(window->widget()->isVisible());
  EXPECT_TRUE(boxes.said.empty());
}

TEST_F(TFormMaintenanceTest, OthersLoggedInKeepEveryTableAsItIs) {
  // With two other users logged in, an unattended run visits nothing, keeps every entry selected
  // and says nothing.
  admin_testing::Stand().logged_in = 2;
  {
    Boxes boxes;
    auto window = std::make_shared<Worker>();
    window->set_auto_normalize(true);
    window->New();
    window->ShowModal();
    EXPECT_TRUE(window->visited.empty());
    EXPECT_EQ(Selected(*window), (std::vector<int>{0, 1}));
    EXPECT_TRUE(boxes.said.empty());
  }
  Boxes boxes;
  auto window = Make();
  // ShowModal blocks, so the clicks are queued to run inside its event loop, and Close(true) ends
  // that loop.
  QTimer::singleShot(0, [window] {
    window->btnTodosClick();
    window->btnReindexClick();
    window->Close(true);
  });
  window->ShowModal();
  // Attended, the run also visits nothing: it disables the button and shows one box explaining
  // why.
  EXPECT_TRUE(window->visited.empty());
  EXPECT_FALSE(window->obtnReindex->enabled());
  ASSERT_EQ(boxes.said.size(), 1u);
  EXPECT_EQ(boxes.said[0].substr(0, 41), "Existen conexiones de usuario al Sistema,");
}

TEST_F(TFormMaintenanceTest, ShowsItsWindow) {
  auto window = Make(true);
  window->SetIndexFromDBF("Clientes");
  window->Log("Creando Indice.... Clientes.\r\n");
  // CutTexts must find nothing in the window at its fixed 582 by 423 size; the picture is saved
  // under the build's screenshots folder.
  EXPECT_EQ(testing_support::CutTexts(window->widget()), std::vector<std::string>());
  const QImage shot = window->widget()->grab().toImage();
  EXPECT_EQ(shot.size(), QSize(582, 423));
  std::filesystem::create_directories(FONDO_BINARY_DIR "/screenshots");
  EXPECT_TRUE(shot.save(FONDO_BINARY_DIR "/screenshots/tformmaintenance.png"));
  window->Close(true);
}

}  // namespace
