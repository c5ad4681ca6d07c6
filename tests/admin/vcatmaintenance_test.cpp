/*
 * Tests the catalogue maintenance window through TestCatalogue, over a five-record catalogue whose
 * fifth record is deleted. The cases cover which action items show, adding and editing through a
 * stub form, record locks shared with other processes, deleting marked or current rows, the bin
 * tab, the context menu, status changes, copying, recalling and purging. The fixture rewrites the
 * table through Fresh before each case, opens the window with optional setup, and records window
 * events by name. ScriptedBoxes answers message boxes from a queue and keeps what they said.
 * OtherStation and CanLock fork processes, so that locks are checked from a process other than the
 * test's.
 */
#include "admin/vcatmaintenance.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "admin/list_window_parts.h"
#include "list_window_support.h"
#include "platform/kit/forms/x_menu.h"
#include "screen/forms/toptionitem.h"
#include "support/killing_env.h"
#include "support/qt_application.h"
#include "support/shown_texts.h"

namespace {

using admin_testing::ScriptedBoxes;
using admin_testing::Stub;
using admin_testing::StubEditForm;
using admin_testing::TestCatalogue;
using xbase::Value;

// Button texts that ScriptedBoxes uses as queued answers.
const QString kYes = QStringLiteral("&Si");
const QString kNo = QStringLiteral("&No");

class VCatMaintenanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Fresh();
    // Logs in a user with rights; the context menu test logs out later to see every item disabled.
    admin_testing::LogIn(true);
  }
  // Closes the window and writes the table anew, for the next case of a table.
  void Fresh() {
    // The window is closed before its files are removed, so that it releases them first.
    if (window_) (void)window_->Close(true);
    window_.reset();
    std::filesystem::remove(Path());
    std::filesystem::remove(home_.Data() + "Catalogo.cdx");
    // Each row holds a key, a name and a status letter; the true flag writes 00009 as deleted.
    // Rows reads back a fourth field of C- plus the key for these records, while a record added by
    // the window leaves it empty.
    admin_testing::WriteCatalogue(home_.Data(), {{"00001", "Uno", "A"},
                                                 {"00002", "Dos", "A"},
                                                 {"00003", "Tres", "B"},
                                                 {"00004", "Cuatro", "S"},
                                                 {"00009", "Borrado", "A", true}});
  }
  void TearDown() override {
    if (window_) (void)window_->Close(true);
  }

  // on_create sets members before the window builds its items, which the switch test relies on.
  TestCatalogue& Open(std::function<void(TestCatalogue&)> on_create = {}) {
    window_ = admin_testing::OpenWindow<TestCatalogue>(std::move(on_create));
    return *window_;
  }
  std::string Path() const { return home_.Data() + "Catalogo.dbf"; }
  std::vector<std::string> Rows() const { return admin_testing::Rows(Path()); }
  // Moves the engine to a record number and refreshes the browse so that the window's current row
  // follows.
  void GoTo(uint32_t record) {
    window_->oDataSet->engine().GoTo(record);
    window_->oDBBrowse1->Refresh(false);
  }
  // Selects tab 2, the bin, gives the grid focus, and reruns OptionsChecks so that the items match
  // the bin.
  void ShowBin() {
    window_->TabIndexsChange(window_->oTabIndexs.get(), 2, 1);
    window_->oDBBrowse1->widget()->setFocus();
    window_->OptionsChecks();
  }
  // Records the window's events by name.
  void Record(const char* event, Value answer = Value()) {
    // The handler logs the event name and answers with `answer`, which is nil by default.
    window_->SetEvent(event, admin::NativeHandler([this, event, answer](std::span<const Value>) {
                        events_.push_back(event);
                        return answer;
                      }));
  }
  std::vector<QString> Texts(const kit::XMenu& menu) {
    std::vector<QString> texts;
    for (const auto& item : menu.items()) texts.push_back(item->text());
    return texts;
  }
  kit::XMenuItem* Find(const kit::XMenu& menu, const QString& text) {
    for (const auto& item : menu.items()) {
      if (item->text() == text) return item.get();
    }
    return nullptr;
  }

  testing_support::QtApplication app_;
  admin_testing::Home home_;
  std::shared_ptr<TestCatalogue> window_;
  std::vector<std::string> events_;
};

TEST_F(VCatMaintenanceTest, TheActionItemsFollowTheSwitchesAndThePeriod) {
  const struct {
    bool actual;
    bool doc_new;
    bool doc_edit;
    std::vector<QString> items;
  } cases[] = {
      {true, true, true, {"Nuevo", "Editar", "Eliminar"}},
      {true, false, true, {"Editar", "Eliminar"}},
      {true, true, false, {"Nuevo", "Eliminar"}},
      {false, true, true, {}},
  };
  // Outside the current period no action item shows. Inside it, lDocNew controls Nuevo and
  // lDocEdit controls Editar, while Eliminar always shows.
  for (const auto& c : cases) {
    AppData().AddData("lActualPeriod", Value::Logical(c.actual));
    TestCatalogue& window = Open([&](TestCatalogue& w) {
      w.lDocNew = c.doc_new;
      w.lDocEdit = c.doc_edit;
    });
    std::vector<QString> items;
    for (const auto& item : window.oOptionList1->items()) {
      // The items before the first separator are the actions.
      if (item->separator()) break;
      items.push_back(item->text());
    }
    EXPECT_EQ(items, c.items) << c.actual << c.doc_new << c.doc_edit;
    EXPECT_EQ(window.oStatusBar1->panels()[0].text, QStringLiteral("Impresora"));
    Fresh();
  }
}

TEST_F(VCatMaintenanceTest, AddNewSavesCancelsOrReportsAFailedSave) {
  const struct {
    const char* name;
    int result;
    bool veto;
    bool saved;
  } cases[] = {
      {"saved", 1, false, true},
      {"cancelled", 2, false, false},
      {"vetoed", 1, true, false},
  };
  for (const auto& c : cases) {
    TestCatalogue& window = Open();
    events_.clear();
    for (const char* event : {"OnPreAppend", "OnPostAppend", "OnPostUpdate"}) Record(event);
    // The veto makes the save fail after OnPreAppend and OnPostAppend but before OnPostUpdate, and
    // a box reports it with the data set's alias.
    if (c.veto) window.oDataSet->engine().OnBeforePost = [](kit::XDataSet&) { return false; };
    ScriptedBoxes boxes;
    bool appending = false;
    QString caption;
    // Stub's form runs the given body and then closes with the result: 1 saves and 2 cancels.
    const bool saved = window.AddNew(Stub(
        [&](VCatMaintenance& w, StubEditForm& form) {
          // lOnAppend is true while the form is open and false again once AddNew returns.
          appending = w.lOnAppend;
          caption = form.caption();
          w.oDataSet->Set("CLAVE", Value::Text("00005"));
          w.oDataSet->Set("NOMBRE", Value::Text("Cinco"));
        },
        c.result));
    EXPECT_EQ(saved, c.saved) << c.name;
    EXPECT_TRUE(appending) << c.name;
    EXPECT_EQ(caption, QStringLiteral("Registro (Nuevo)")) << c.name;
    EXPECT_FALSE(window.lOnAppend) << c.name;
    EXPECT_TRUE(window.aDataSetV.empty()) << c.name;
    const std::vector<std::string> rows = Rows();
    EXPECT_EQ(rows.size(), c.saved ? 6u : 5u) << c.name;
    if (c.saved) {
      // Only CLAVE and NOMBRE were set, so the status and the C- field stay empty.
      EXPECT_EQ(rows.back(), "00005|Cinco|||") << c.name;
      EXPECT_EQ(events_, (std::vector<std::string>{"OnPreAppend", "OnPostAppend", "OnPostUpdate"})) << c.name;
    }
    if (c.veto) {
      ASSERT_EQ(boxes.said.size(), 1u) << c.name;
      EXPECT_EQ(boxes.said[0], "Error en alta, proceso abortado.\nUpdate vetoed in " + window.oDataSet->engine().alias())
          << c.name;
      EXPECT_EQ(events_, (std::vector<std::string>{"OnPreAppend", "OnPostAppend"})) << c.name;
    } else {
      EXPECT_TRUE(boxes.said.empty()) << c.name;
    }
    Fresh();
  }
}

TEST_F(VCatMaintenanceTest, EditAsksBeforeSavingWhenTheSettingSaysSo) {
  const struct {
    bool ask;
    int result;
    std::deque<QString> answers;
    const char* stored;
    size_t boxes;
  } cases[] = {
      {false, 1, {}, "Cambiado", 0},
      {false, 2, {}, "Uno", 0},
      {true, 1, {kYes}, "Cambiado", 1},
      {true, 1, {kNo}, "Uno", 1},
  };
  for (const auto& c : cases) {
    // With CONFIG_Cambios set, a confirmed form asks before saving, and No discards the change. A
    // cancelled form never asks, whatever the setting.
    AppData().AddData("CONFIG_Cambios", Value::Logical(c.ask));
    TestCatalogue& window = Open();
    GoTo(1);
    ScriptedBoxes boxes(c.answers);
    QString caption;
    (void)window.Edit(Stub(
        [&](VCatMaintenance& w, StubEditForm& form) {
          caption = form.caption();
          w.oDataSet->Set("NOMBRE", Value::Text("Cambiado"));
        },
        c.result));
    EXPECT_EQ(caption, QStringLiteral("Registro (Editando)"));
    ASSERT_EQ(boxes.said.size(), c.boxes) << c.ask << c.result;
    if (c.boxes > 0) {
      EXPECT_EQ(boxes.said[0], "\xBF Desea guardar los cambios ?");
    }
    EXPECT_EQ(Rows()[0], std::string("00001|") + c.stored + "|A|C-00001|") << c.ask << c.result;
    Fresh();
  }
}

TEST_F(VCatMaintenanceTest, AFailedEditSaveIsReportedAndLeavesTheRecord) {
  TestCatalogue& window = Open();
  GoTo(2);
  window.oDataSet->engine().OnBeforePost = [](kit::XDataSet&) { return false; };
  ScriptedBoxes boxes;
  // The vetoed save shows one box, leaves record 2 as it was on disk, and does not leave the data
  // set editing.
  EXPECT_FALSE(window.Edit(Stub([](VCatMaintenance& w, StubEditForm&) { w.oDataSet->Set("NOMBRE", Value::Text("X")); },
                                1)));
  EXPECT_EQ(boxes.said, (std::vector<std::string>{"Error de actualizaci\xF3n, proceso abortado."}));
  EXPECT_EQ(Rows()[1], "00002|Dos|A|C-00002|");
  EXPECT_FALSE(window.oDataSet->engine().editing());
}

// Another station: a process of its own that locks one record of the table until it is let go.
class OtherStation {
 public:
  // The child opens the table shared, locks the record, reports y or n through the ready pipe, and
  // then blocks on the release pipe. The constructor returns only after that report, so the lock
  // exists before the test goes on.
  OtherStation(const std::string& path, uint32_t record) {
    int ready[2], release[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(release), 0);
    pid_ = fork();
    if (pid_ == 0) {
      std::unique_ptr<dbf::Table> table;
      const bool held = dbf::Table::Open(os::Env::Default(), path, {dbf::OpenMode::kShared, false}, table).ok() &&
                        table->LockRecord(record).ok();
      char byte = held ? 'y' : 'n';
      (void)!write(ready[1], &byte, 1);
      (void)!read(release[0], &byte, 1);
      // _exit ends the child without running the handlers and static destructors it inherited from
      // the parent.
      _exit(0);
    }
    char byte = 0;
    EXPECT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'y');
    // Only the write end of the release pipe is kept, for the destructor; the parent's copies of
    // the other ends are closed.
    release_ = release[1];
    close(ready[0]);
    close(ready[1]);
    close(release[0]);
  }
  // One byte wakes the child, which exits, and waitpid waits for it to end.
  ~OtherStation() {
    char byte = 'x';
    (void)!write(release_, &byte, 1);
    close(release_);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  OtherStation(const OtherStation&) = delete;
  OtherStation& operator=(const OtherStation&) = delete;

  // Whether another process can lock the record now (answered by a process of its own).
  static bool CanLock(const std::string& path, uint32_t record) {
    // The answer comes from a fresh child, apart from the process that holds the form's lock: 0
    // means it locked, 1 means the lock was refused, 2 means the table would not open.
    return testing_support::RunInChild([&] {
             std::unique_ptr<dbf::Table> table;
             if (!dbf::Table::Open(os::Env::Default(), path, {dbf::OpenMode::kShared, false}, table).ok()) return 2;
             return table->LockRecord(record).ok() ? 0 : 1;
           }) == 0;
  }

 private:
  pid_t pid_ = 0;
  int release_ = -1;
};

TEST_F(VCatMaintenanceTest, EditingAConceptAnotherStationHoldsIsRefusedAndTheLockLastsTheForm) {
  // Sets the data source's nTimeOut to 1 before the window opens.
  AppData().Get("oDataSource").object().Set("nTimeOut", Value::Integer(1));
  TestCatalogue& window = Open();
  GoTo(2);
  {
    // The other station is editing record 2: this one is told, and no form opens.
    OtherStation other(Path(), 2);
    ScriptedBoxes boxes;
    bool form_shown = false;
    EXPECT_FALSE(window.Edit(Stub(
        [&](VCatMaintenance& w, StubEditForm&) {
          form_shown = true;
          w.oDataSet->Set("NOMBRE", Value::Text("Pisado"));
        },
        1)));
    EXPECT_FALSE(form_shown);
    EXPECT_EQ(boxes.said,
              (std::vector<std::string>{"El registro est\xE1 en uso por otro usuario, int\xE9ntelo m\xE1s tarde."}));
    EXPECT_FALSE(window.oDataSet->engine().editing());
    EXPECT_EQ(Rows()[1], "00002|Dos|A|C-00002|");
  }
  // Free again: while this station's form is open nobody else can lock the record; afterwards
  // they can, and the change is on disk.
  bool locked_meanwhile = false;
  ASSERT_TRUE(window.Edit(Stub(
      [&](VCatMaintenance& w, StubEditForm&) {
        locked_meanwhile = !OtherStation::CanLock(Path(), 2);
        w.oDataSet->Set("NOMBRE", Value::Text("Mio"));
      },
      1)));
  EXPECT_TRUE(locked_meanwhile);
  EXPECT_TRUE(OtherStation::CanLock(Path(), 2));
  EXPECT_EQ(Rows()[1], "00002|Mio|A|C-00002|");
  // Given up, the lock goes too.
  ASSERT_FALSE(window.Edit(Stub([](VCatMaintenance&, StubEditForm&) {}, 2)));
  EXPECT_TRUE(OtherStation::CanLock(Path(), 2));
}

TEST_F(VCatMaintenanceTest, AClickOnEliminarDeletesEveryMarkedRow) {
  TestCatalogue& window = Open();
  ASSERT_EQ(window.oDBBrowse1->nMarqueeStyle, 6);
  QWidget* grid = window.oDBBrowse1->view();
  // Home followed by two Shift+Down presses marks rows 1 to 3.
  QTest::keyClick(grid, Qt::Key_Home);
  QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
  QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
  ASSERT_EQ(window.oDBBrowse1->aSelected.size(), 3u);
  QPushButton* eliminar = window.oMnntoCancelItem->button();
  ASSERT_NE(eliminar, nullptr);
  ASSERT_TRUE(eliminar->isEnabled());
  const std::filesystem::path shots = std::filesystem::temp_directory_path() / "fondofijo-shots";
  std::filesystem::create_directories(shots);
  EXPECT_TRUE(window.widget()->grab().save(QString::fromStdString((shots / "catalogue_marked_rows.png").string())));
  ScriptedBoxes boxes({kYes});
  // Yes deletes records 1 to 3; record 4 stays, and record 9 keeps the mark it already had.
  QTest::mouseClick(eliminar, Qt::LeftButton);
  EXPECT_EQ(boxes.said, (std::vector<std::string>{"Desea Eliminar los Registros Seleccionados?"}));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"*00001|Uno|A|C-00001|", "*00002|Dos|A|C-00002|",
                                              "*00003|Tres|B|C-00003|", "00004|Cuatro|S|C-00004|",
                                              "*00009|Borrado|A|C-00009|"}));
  // Focus must not be left on the Eliminar button after the click.
  EXPECT_FALSE(eliminar->hasFocus());
}

TEST_F(VCatMaintenanceTest, DeletingSelectedRowsAsksOnceAndHonoursAVeto) {
  TestCatalogue& window = Open();
  int asked = 0;
  // OnPreDelete answers false on its second call, so of records 1 to 3 only record 2 survives. It
  // is asked once per row, while a single box covers the batch; OnDelete fires per deleted row,
  // and Delete answers the count, 2.
  window.SetEvent("OnPreDelete", admin::NativeHandler([&](std::span<const Value>) {
                    ++asked;
                    return Value::Logical(asked != 2);
                  }));
  Record("OnDelete");
  window.oDBBrowse1->aSelected = {1, 2, 3};
  ScriptedBoxes boxes({kYes});
  EXPECT_EQ(window.Delete(), 2);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(events_, (std::vector<std::string>{"OnDelete", "OnDelete"}));
  EXPECT_EQ(boxes.said, (std::vector<std::string>{"Desea Eliminar los Registros Seleccionados?"}));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"*00001|Uno|A|C-00001|", "00002|Dos|A|C-00002|",
                                              "*00003|Tres|B|C-00003|", "00004|Cuatro|S|C-00004|",
                                              "*00009|Borrado|A|C-00009|"}));
}

TEST_F(VCatMaintenanceTest, DeletingTheCurrentRowNeedsAYesAndTheSetting) {
  const struct {
    bool allowed;
    std::deque<QString> answers;
    std::vector<std::string> said;
    bool deleted;
  } cases[] = {
      {true, {kYes}, {"Desea Eliminar el Registro Actual?"}, true},
      {true, {kNo}, {"Desea Eliminar el Registro Actual?"}, false},
      {false, {}, {}, false},
  };
  for (const auto& c : cases) {
    // With CONFIG_Eliminar off, nothing is asked and nothing is deleted.
    AppData().AddData("CONFIG_Eliminar", Value::Logical(c.allowed));
    TestCatalogue& window = Open();
    // Record 4 is the last live row, since record 5 is deleted.
    GoTo(4);
    ScriptedBoxes boxes(c.answers);
    EXPECT_EQ(window.Delete(), c.deleted ? 1 : 0);
    EXPECT_EQ(boxes.said, c.said);
    EXPECT_EQ(Rows()[3], c.deleted ? "*00004|Cuatro|S|C-00004|" : "00004|Cuatro|S|C-00004|");
    if (c.deleted) {
      // The last row went: the cursor stands on the row before it.
      EXPECT_EQ(window.oDataSet->engine().RecNo(), 3u);
    }
    Fresh();
  }
}

TEST_F(VCatMaintenanceTest, NothingActsPastTheLastRow) {
  TestCatalogue& window = Open();
  // GoBottom and then Skip(1) leave the cursor past the last row, where each action below must do
  // nothing: no form, no box, no clipboard, no change.
  window.oDataSet->engine().GoBottom();
  (void)window.oDataSet->engine().Skip(1);
  ASSERT_TRUE(window.oDataSet->engine().Eof());
  ScriptedBoxes boxes;
  bool shown = false;
  EXPECT_FALSE(window.Edit(Stub([&](VCatMaintenance&, StubEditForm&) { shown = true; }, 1)));
  EXPECT_EQ(window.Delete(), 0);
  window.CopyRecord();
  EXPECT_EQ(window.SetStatus(QStringLiteral("B")), 0);
  EXPECT_FALSE(window.Recall());
  EXPECT_FALSE(shown);
  EXPECT_TRUE(boxes.said.empty());
  EXPECT_TRUE(window.oRecClipboard.is_nil());
  EXPECT_EQ(Rows()[0], "00001|Uno|A|C-00001|");
}

TEST_F(VCatMaintenanceTest, InTheBinTheKeysOnlySayToLeaveIt) {
  TestCatalogue& window = Open();
  ShowBin();
  ASSERT_TRUE(window.lPapelera);
  ScriptedBoxes boxes;
  // Each of these keys answers 0 and shows the message to leave the bin. AddNew and Edit add two
  // more boxes, and a letter key answers nil.
  for (int key : {45, 46, 13}) {
    const Value answer = window.BrowseKeyDown(window.oDBBrowse1.get(), key, 0);
    EXPECT_TRUE(answer.is_number() && answer.number() == 0) << key;
  }
  EXPECT_EQ(boxes.said, std::vector<std::string>(3, "Salga de la Papelera, para usar esta opci\xF3n."));
  EXPECT_FALSE(window.AddNew(Stub({}, 1)));
  EXPECT_FALSE(window.Edit(Stub({}, 1)));
  EXPECT_EQ(boxes.said.size(), 5u);
  EXPECT_EQ(Rows().size(), 5u);
  EXPECT_TRUE(window.BrowseKeyDown(window.oDBBrowse1.get(), 'A', 0).is_nil());
}

TEST_F(VCatMaintenanceTest, TheContextMenuOffersWhatTheTabAndTheUserAllow) {
  TestCatalogue& window = Open();
  // OnBrwMenu runs while the menu is built and can add items after the standard ones.
  window.SetEvent("OnBrwMenu", admin::NativeHandler([&](std::span<const Value>) {
                    window.oMenu()->AddItem(QStringLiteral("Propio"));
                    return Value();
                  }));
  GoTo(3);
  auto menu = window.ContextMenu();
  EXPECT_EQ(Texts(*menu), (std::vector<QString>{"Copiar Registro", "Status", "Propio"}));
  kit::XMenuItem* status = Find(*menu, QStringLiteral("Status"));
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->enabled());
  ASSERT_NE(status->submenu().default_item(), nullptr);
  // Record 3's status is B, so Baja is the default item of the Status sub-menu.
  EXPECT_EQ(status->submenu().default_item()->text(), QStringLiteral("Baja"));
  EXPECT_EQ(Texts(status->submenu()), (std::vector<QString>{"Activo", "Baja", "Suspendido"}));

  // With several rows marked, Copiar Registro is disabled.
  window.oDBBrowse1->aSelected = {1, 2};
  EXPECT_FALSE(Find(*window.ContextMenu(), QStringLiteral("Copiar Registro"))->enabled());
  window.oDBBrowse1->aSelected.clear();

  ShowBin();
  auto bin = window.ContextMenu();
  EXPECT_EQ(Texts(*bin), (std::vector<QString>{"Reintegrar al Cat\u00E1logo", "Depurar Datos"}));
  EXPECT_TRUE(bin->items()[0]->enabled());

  // Logged out, every item is still listed but disabled.
  admin_testing::LogIn(false);
  const auto refused = window.ContextMenu();
  for (const auto& item : refused->items()) EXPECT_FALSE(item->enabled()) << item->text().toStdString();
}

TEST_F(VCatMaintenanceTest, ARightClickOutsideTheCellsShowsNoMenu) {
  TestCatalogue& window = Open();
  QTableView* view = window.oDBBrowse1->view();
  // A point near the bottom of the viewport lies below the five rows, so it gives no menu. A point
  // on the second row gives a menu and moves the cursor to record 2.
  EXPECT_EQ(window.ContextMenuAt(5, view->viewport()->height() - 2), nullptr);
  const QRect second = view->visualRect(view->model()->index(1, 0));
  ASSERT_TRUE(window.ContextMenuAt(second.center().x(), second.center().y()) != nullptr);
  EXPECT_EQ(window.oDataSet->engine().RecNo(), 2u);
}

TEST_F(VCatMaintenanceTest, StatusChangesTheSelectedRows) {
  TestCatalogue& window = Open();
  window.oDBBrowse1->aSelected = {2, 3};
  auto menu = window.ContextMenu();
  kit::XMenu& choices = Find(*menu, QStringLiteral("Status"))->submenu();
  // Suspendido writes S to both marked records, 2 and 3; record 4 already had it.
  Find(choices, QStringLiteral("Suspendido"))->Click();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"00001|Uno|A|C-00001|", "00002|Dos|S|C-00002|",
                                              "00003|Tres|S|C-00003|", "00004|Cuatro|S|C-00004|",
                                              "*00009|Borrado|A|C-00009|"}));
}

TEST_F(VCatMaintenanceTest, CopyRecordKeepsTheCurrentValues) {
  TestCatalogue& window = Open();
  GoTo(2);
  window.CopyRecord();
  ASSERT_TRUE(window.oRecClipboard.is_array());
  const auto& pairs = window.oRecClipboard.array();
  // One (name, value) pair per field, four here. The values keep their field's padding, hence the
  // prefix check on Dos.
  ASSERT_EQ(pairs.size(), 4u);
  EXPECT_EQ(pairs[0].array()[0].text(), "CLAVE");
  EXPECT_EQ(pairs[0].array()[1].text(), "00002");
  EXPECT_EQ(pairs[1].array()[1].text().substr(0, 3), "Dos");
}

TEST_F(VCatMaintenanceTest, RecallGivesTheRecordBackUnlocked) {
  TestCatalogue& window = Open();
  ShowBin();
  // In the bin the cursor starts on record 5, the only deleted record.
  ASSERT_EQ(window.oDataSet->engine().RecNo(), 5u);
  EXPECT_TRUE(window.Recall());
  EXPECT_EQ(Rows()[4], "00009|Borrado|A|C-00009|");
  std::unique_ptr<dbf::Table> station;
  ASSERT_TRUE(dbf::Table::Open(os::Env::Default(), Path(), {dbf::OpenMode::kShared, false}, station).ok());
  // Another handle can lock the recalled record, so Recall left it unlocked.
  EXPECT_TRUE(station->LockRecord(5).ok());
}

TEST_F(VCatMaintenanceTest, PurgeRemovesTheDeletedRecordsAndShowsTheBinAgain) {
  TestCatalogue& window = Open();
  ShowBin();
  ScriptedBoxes boxes({kYes});
  EXPECT_TRUE(window.Purge());
  EXPECT_EQ(boxes.said, (std::vector<std::string>{"\xBF Desea Eliminar la Informaci\xF3n de Forma Permanente ?",
                                                  "Se ha Eliminado la Informaci\xF3n."}));
  // Four rows remain, the window reopens the table shared in PAPELERA order, and the bin is now
  // empty, hence Eof.
  EXPECT_EQ(Rows().size(), 4u);
  ASSERT_TRUE(window.oDataSet->lOpen());
  EXPECT_TRUE(window.oDataSet->settings().lShared);
  EXPECT_EQ(window.oDataSet->OrdName(), "PAPELERA");
  EXPECT_TRUE(window.oDataSet->engine().Eof());
}

TEST_F(VCatMaintenanceTest, PurgeWithAnotherHandleOpenChangesNothing) {
  TestCatalogue& window = Open();
  ShowBin();
  // The cloned handle keeps the table open elsewhere, so Purge refuses with the second box and the
  // folder stays byte-identical.
  auto other_window = window.oDataSet->Clone();
  ASSERT_TRUE(other_window && other_window->lOpen());
  const auto before = admin_testing::Snapshot(home_.Data());
  ScriptedBoxes boxes({kYes});
  EXPECT_FALSE(window.Purge());
  ASSERT_EQ(boxes.said.size(), 2u);
  EXPECT_EQ(boxes.said[1],
            "No se pudo Depurar la Informaci\xF3n.\nAsegurese de Ser el \xDAnico Usuario en L\xEDnea. y el \xDAnico "
            "Cat\xE1logo que est\xE9 usando.");
  EXPECT_EQ(admin_testing::Snapshot(home_.Data()), before);
  EXPECT_TRUE(window.oDataSet->lOpen());
  EXPECT_EQ(window.oDataSet->OrdName(), "PAPELERA");
}

// A right click on a row pops the menu up at the click with the row's status marked in its
// sub-menu, as the user sees them; the picture of both goes to <build>/screenshots/.
TEST_F(VCatMaintenanceTest, ScreenshotOfTheContextMenu) {
  TestCatalogue& window = Open();
  window.widget()->resize(900, 520);
  window.Show();
  GoTo(2);
  auto menu = window.ContextMenu();
  ASSERT_NE(menu, nullptr);
  QWidget* viewport = window.oDBBrowse1->view()->viewport();
  // Row 1, column 1 is record 2's cell, so its status A makes Activo the default item.
  const QRect cell = window.oDBBrowse1->view()->visualRect(window.oDBBrowse1->view()->model()->index(1, 1));
  const QPoint click = viewport->mapToGlobal(cell.center());
  menu->qmenu()->popup(click);
  kit::XMenuItem* status_item = Find(*menu, QStringLiteral("Status"));
  ASSERT_NE(status_item, nullptr);
  QMenu* status = status_item->submenu().qmenu();
  // Highlighting Status in the main menu makes it show the way it does when the user's pointer
  // opens the sub-menu.
  menu->qmenu()->setActiveAction(status_item->action());
  status->popup(menu->qmenu()->mapToGlobal(menu->qmenu()->actionGeometry(status_item->action()).topRight()));
  // Several event rounds let both popups map and paint before they are checked.
  for (int i = 0; i < 20; ++i) QApplication::processEvents();

  ASSERT_TRUE(menu->qmenu()->isVisible());
  ASSERT_TRUE(status->isVisible());
  EXPECT_EQ(menu->qmenu()->geometry().topLeft(), click);
  EXPECT_EQ(testing_support::MenuEntries(*menu->qmenu()), (QStringList{"Copiar Registro", "Status"}));
  EXPECT_EQ(testing_support::MenuEntries(*status), (QStringList{"Activo", "Baja", "Suspendido"}));
  ASSERT_NE(status->defaultAction(), nullptr);
  EXPECT_EQ(status->defaultAction()->text(), QStringLiteral("Activo"));  // record 2 is active
  // The sub-menu opens to the right of the main menu, with up to 4 pixels of overlap allowed.
  EXPECT_TRUE(status->geometry().left() >= menu->qmenu()->geometry().right() - 4);

  const QImage main_picture = menu->qmenu()->grab().toImage();
  const QImage status_picture = status->grab().toImage();
  // At least 8 colours shows that each grab painted more than a flat background.
  EXPECT_GE(testing_support::ColourCount(main_picture), 8);
  EXPECT_GE(testing_support::ColourCount(status_picture), 8);
  // The two pictures are placed side by side on white, with the height of the taller one.
  QImage picture(main_picture.width() + status_picture.width(), std::max(main_picture.height(), status_picture.height()),
                 QImage::Format_RGB32);
  picture.fill(Qt::white);
  {
    QPainter painter(&picture);
    painter.drawImage(0, 0, main_picture);
    painter.drawImage(main_picture.width(), 0, status_picture);
  }
  const std::filesystem::path folder = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(picture.save(QString::fromStdString((folder / "catalogue_context_menu.png").string())));
  status->hide();
  menu->qmenu()->hide();
}

}  // namespace
