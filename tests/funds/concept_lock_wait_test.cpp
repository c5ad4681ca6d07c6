// Another station holds a concept's record lock: this station's delete, edit and new-concept save
// in the "Conceptos" window wait for it without freezing, show the wait after about a second, can
// be given up with nothing written and nothing left locked, and complete once the lock is let go.

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "fund_tables.h"
#include "funds/fondofijo.h"
#include "funds/tconcepedit.h"
#include "funds/tconceptos.h"
#include "helpers/vappdata.h"
#include "platform/dbf/table.h"
#include "platform/os/env.h"
#include "screen/controls/tglassbtn.h"
#include "screen/dialogs/vmessage.h"
#include "screen/forms/toptionitem.h"
#include "screen/grids/tdbbrowse.h"
#include "shell/vuser.h"
#include "support/file_bytes.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"

namespace {

using xbase::Value;

const QString kRecordWait = QStringLiteral("El registro está en uso por otra terminal. Reintentando…");
const QString kTableWait = QStringLiteral("La tabla CONCEPTO está en uso por otra terminal. Reintentando…");

// Another station: a process of its own with the concepts table open, which locks and releases
// records and tries the file lock when told (one command byte and a record number), answering
// 'y' or 'n' for each.
class LockingStation {
 public:
  explicit LockingStation(const std::string& path) {
    int commands[2], answers[2];
    EXPECT_EQ(pipe(commands), 0);
    EXPECT_EQ(pipe(answers), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(commands[1]);
      close(answers[0]);
      std::unique_ptr<dbf::Table> table;
      const bool open = dbf::Table::Open(os::Env::Default(), path, {dbf::OpenMode::kShared, false}, table).ok();
      char command = 0;
      uint32_t record = 0;
      for (;;) {
        // Left waiting for long (a station that waits without end, and no window to give up in),
        // it lets its locks go, so that the test fails instead of hanging.
        pollfd command_ready{commands[0], POLLIN, 0};
        if (poll(&command_ready, 1, 20000) == 0) {
          if (open) (void)table->UnlockAll();
          continue;
        }
        if (read(commands[0], &command, 1) != 1 || read(commands[0], &record, sizeof record) != sizeof record) break;
        bool done = open;
        if (open && command == 'L') done = table->LockRecord(record).ok();
        if (open && command == 'U') done = table->UnlockRecord(record).ok();
        if (open && command == 'F') done = table->LockFile().ok() && table->UnlockAll().ok();
        const char answer = done ? 'y' : 'n';
        if (write(answers[1], &answer, 1) != 1) break;
      }
      _exit(0);
    }
    close(commands[0]);
    close(answers[1]);
    commands_ = commands[1];
    answers_ = answers[0];
  }
  ~LockingStation() {
    close(commands_);
    close(answers_);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  LockingStation(const LockingStation&) = delete;
  LockingStation& operator=(const LockingStation&) = delete;

  bool Lock(uint32_t record) { return Tell('L', record); }
  bool Unlock(uint32_t record) { return Tell('U', record); }
  // Whether it can take the file lock: nobody else holds a lock of the table. Releases its own.
  bool LockFile() { return Tell('F', 0); }

 private:
  bool Tell(char command, uint32_t record) {
    char answer = 0;
    return write(commands_, &command, 1) == 1 && write(commands_, &record, sizeof record) == sizeof record &&
           read(answers_, &answer, 1) == 1 && answer == 'y';
  }

  pid_t pid_ = 0;
  int commands_ = -1;
  int answers_ = -1;
};

// Whether a window shows the lock wait (one of its labels holds "Reintentando").
bool ShowsLockWait(QWidget* window) {
  for (auto* label : window->findChildren<QLabel*>()) {
    if (label->text().contains(QStringLiteral("Reintentando"))) return true;
  }
  return false;
}

// Plays the user while an action runs: answers the modal windows from the event loop, and counts
// the ticks of a timer of 20 ms, which keeps firing for as long as the event loop is not blocked.
class WaitingUser {
 public:
  // What to do with a modal window that is not the lock wait; `window` is gone or answered after.
  std::function<void(QWidget* window)> on_other;
  // What to do with the lock wait once the timer has ticked `ticks_shown` times while it showed.
  std::function<void(QWidget* wait)> on_wait;
  int ticks_shown = 5;

  WaitingUser() {
    QObject::connect(&ticker_, &QTimer::timeout, [this] { ++ticks_; });
    QObject::connect(&poll_, &QTimer::timeout, [this] { Look(); });
  }
  // Runs `action` (which returns once the window's action is over) with the user watching.
  void Run(const std::function<void()>& action) {
    shown_after_ms_ = -1;
    ticks_before_shown_ = 0;
    wait_text_.clear();
    ticks_ = 0;
    clock_.start();
    ticker_.start(20);
    poll_.start(10);
    action();
    poll_.stop();
    ticker_.stop();
  }
  int64_t shown_after_ms() const { return shown_after_ms_; }
  int ticks_before_shown() const { return ticks_before_shown_; }
  const QString& wait_text() const { return wait_text_; }

 private:
  void Look() {
    QWidget* window = QApplication::activeModalWidget();
    if (window == nullptr || !window->isVisible()) return;
    if (!ShowsLockWait(window)) {
      // Acted on after this tick returns: an action it starts may wait in turn.
      if (on_other && window != answered_) {
        answered_ = window;
        QTimer::singleShot(0, window, [this, window] { on_other(window); });
      }
      return;
    }
    if (shown_after_ms_ < 0) {
      shown_after_ms_ = clock_.elapsed();
      ticks_before_shown_ = ticks_;
      for (auto* label : window->findChildren<QLabel*>()) wait_text_ += label->text();
    }
    if (ticks_ >= ticks_before_shown_ + ticks_shown && on_wait && window != waited_) {
      waited_ = window;
      on_wait(window);
    }
  }

  QTimer ticker_, poll_;
  QElapsedTimer clock_;
  int ticks_ = 0;
  int64_t shown_after_ms_ = -1;
  int ticks_before_shown_ = 0;
  QString wait_text_;
  QWidget* answered_ = nullptr;
  QWidget* waited_ = nullptr;
};

class ConceptLockWaitTest : public ::testing::Test {
 protected:
  ConceptLockWaitTest() {
    funds::RegisterFundsFunctions();
    InstallMessageBoxes();
    funds_testing::SetUpCatalogueForASupervisor(tables_);
    funds_testing::FundTables::SetSetting("CONFIG_Eliminar", Value::Logical(true));
    // As the program runs: locks tried for ever, through the process's waiter.
    tables_.source()->kit_source().nTimeOut = 0;
    tables_.concepts().set_lock_waiter(nullptr);
    for (const auto& file : std::filesystem::directory_iterator(tables_.folder())) {
      std::string stem = file.path().stem().string();
      std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return char(std::toupper(c)); });
      if (stem != "CONCEPTO") continue;
      if (file.path().extension() == ".dbf" || file.path().extension() == ".DBF") table_path_ = file.path().string();
      files_.push_back(file.path().string());
    }
    window_ = std::make_shared<TConceptos>();
    window_->New();
    window_->Show();
    QApplication::processEvents();
  }
  ~ConceptLockWaitTest() override {
    if (window_) (void)window_->Close(true);
    kit::SetDefaultLockWaiter(nullptr);
  }

  // Every file of the concepts table, as stored.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> bytes;
    for (const std::string& file : files_) bytes[file] = testing_support::ReadWholeFile(file);
    return bytes;
  }

  // The record of the concept with that key (through the window's dataset), standing on it.
  uint32_t StandOn(const char* key) {
    EXPECT_TRUE(window_->oDataSet->Seek(Value::Text(key), false));
    window_->oDBBrowse1->Refresh(false);
    window_->oDBBrowse1->widget()->setFocus();
    QApplication::processEvents();
    return window_->oDataSet->engine().RecNo();
  }

  // The deleted mark of a record as the file holds it.
  bool DeletedOnDisk(uint32_t record) const {
    const std::string bytes = testing_support::ReadWholeFile(table_path_);
    const uint32_t header = uint8_t(bytes[8]) | uint32_t(uint8_t(bytes[9])) << 8;
    const uint32_t length = uint8_t(bytes[10]) | uint32_t(uint8_t(bytes[11])) << 8;
    return bytes.at(header + (record - 1) * length) == '*';
  }

  static void Press(const std::shared_ptr<TOptionItem>& item) {
    ASSERT_TRUE(item && item->button() && item->button()->isEnabled());
    item->button()->click();
  }

  // In the concept dialog: types the key and the description and presses "Grabar".
  static void FillAndSave(QWidget* dialog, const QString& key, const QString& description) {
    auto* clave = dialog->findChild<QLineEdit*>(QStringLiteral("oClave"));
    auto* descrip = dialog->findChild<QLineEdit*>(QStringLiteral("oDescrip"));
    ASSERT_TRUE(clave && descrip);
    clave->setFocus();
    QTest::keyClicks(clave, key);
    descrip->setFocus();
    QTest::keyClicks(descrip, description);
    dialog->findChild<QPushButton*>(QStringLiteral("oButtGraba"))->click();
  }

  testing_support::QtApplication app_;
  funds_testing::FundTables tables_;
  std::string table_path_;
  std::vector<std::string> files_;
  std::shared_ptr<TConceptos> window_;
};

TEST_F(ConceptLockWaitTest, AnotherStationsLockIsWaitedForVisiblyGivenUpCleanlyOrOutlasted) {
  ASSERT_FALSE(table_path_.empty());
  LockingStation other(table_path_);
  const uint32_t varios = StandOn("20");
  ASSERT_TRUE(other.Lock(varios));
  const std::map<std::string, std::string> before = Files();

  // Each action waits, shows the wait and is given up with "&Cancelar".
  struct Case {
    const char* name;
    QString wait_text;
    std::function<void(TConceptos&)> act;
    std::function<void(QWidget*)> on_other;
  };
  const Case cases[] = {
      {"Eliminar", kRecordWait, [](TConceptos& w) { Press(w.oMnntoCancelItem); },
       [](QWidget* box) { testing_support::Click(box, QStringLiteral("&Si")); }},
      {"Editar", kRecordWait, [](TConceptos& w) { Press(w.oMnntoEditItem); }, {}},
      {"Nuevo + Grabar", kTableWait, [](TConceptos& w) { Press(w.oMnntoNewItem); },
       [](QWidget* dialog) {
         FillAndSave(dialog, QStringLiteral("30"), QStringLiteral("TAXIS"));
         // Given up, the dialog stays open with what was typed: left with its own "Cancelar".
         if (dialog->isVisible()) dialog->findChild<QPushButton*>(QStringLiteral("oBtnSalir"))->click();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StandOn("20");
    WaitingUser user;
    user.on_other = c.on_other;
    user.on_wait = [](QWidget* wait) { testing_support::Click(wait, QStringLiteral("&Cancelar")); };
    user.Run([&] { c.act(*window_); });
    EXPECT_EQ(user.wait_text(), c.wait_text);
    // After about a second of waiting, with the event loop running all along.
    EXPECT_GE(user.shown_after_ms(), 900);
    EXPECT_LT(user.shown_after_ms(), 4000);
    EXPECT_GE(user.ticks_before_shown(), 5);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(Files() == before);
  }
  // Nothing of this station's is left locked: once the other station lets its record go, it can
  // lock the whole table.
  ASSERT_TRUE(other.Unlock(varios));
  EXPECT_TRUE(other.LockFile());

  // Let go while the wait shows, the new concept's save and the delete go through.
  ASSERT_TRUE(other.Lock(varios));
  {
    WaitingUser user;
    user.on_other = [](QWidget* dialog) { FillAndSave(dialog, QStringLiteral("30"), QStringLiteral("TAXIS")); };
    user.on_wait = [&](QWidget*) { EXPECT_TRUE(other.Unlock(varios)); };
    user.Run([&] { Press(window_->oMnntoNewItem); });
    EXPECT_EQ(user.wait_text(), kTableWait);
  }
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  const uint32_t taxis = StandOn("30");
  EXPECT_EQ(window_->oDataSet->engine().FieldGet("DESCRIP").text(), "TAXIS               ");
  EXPECT_FALSE(DeletedOnDisk(taxis));

  StandOn("20");
  ASSERT_TRUE(other.Lock(varios));
  {
    WaitingUser user;
    user.on_other = [](QWidget* box) { testing_support::Click(box, QStringLiteral("&Si")); };
    user.on_wait = [&](QWidget*) { EXPECT_TRUE(other.Unlock(varios)); };
    user.Run([&] { Press(window_->oMnntoCancelItem); });
    EXPECT_EQ(user.wait_text(), kRecordWait);
  }
  EXPECT_TRUE(DeletedOnDisk(varios));
  EXPECT_TRUE(other.LockFile());
}

}  // namespace
