// Two stations of one installation, each a run of the program's own start with the presence,
// agenda, messenger and notes switched on: the supervisor's station here, a second station (its
// own process, network name, address and user) started beside it.

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "first_start.h"
#include "funds/startup.h"
#include "funds/tfondofijomain.h"
#include "helpers/vappdata.h"
#include "helpers/vtoolsnumber.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/kit/forms/x_menu.h"
#include "platform/kit/forms/x_statusbar.h"
#include "platform/xbase/dates.h"
#include "screen/data/tdbfdataset.h"
#include "shell/broadcast_notes.h"
#include "shell/vcalendarcheck.h"
#include "shell/vmessenger.h"
#include "shell/vuser.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"

namespace {

using testing_support::BoxDriver;
using xbase::Value;

constexpr const char* kChildHome = "FONDO_PRESENCE_CHILD_HOME";
constexpr const char* kRoadNote = "Inventario el viernes";

void SwitchEverythingOn() {
  for (const char* name : {"lCalendarEnabled", "lUserControlAccess", "lMessenger", "lMessages"}) {
    AppData().Set(name, Value::Logical(true));
  }
}

std::vector<std::map<std::string, std::string>> RoadRows(const std::filesystem::path& path) {
  std::vector<std::map<std::string, std::string>> rows;
  std::unique_ptr<dbf::Table> table;
  if (!dbf::Table::Open(os::Env::Default(), path.string(), {dbf::OpenMode::kShared, true}, table).ok()) return rows;
  uint32_t count = 0;
  (void)table->RecordCount(count);
  std::string record;
  for (uint32_t number = 1; number <= count; ++number) {
    if (!table->ReadRecord(number, record).ok() || record[0] == '*') continue;
    std::map<std::string, std::string> row;
    for (const dbf::Field& field : table->fields()) row[field.name] = std::string(dbf::TrimmedText(field, record));
    rows.push_back(row);
  }
  return rows;
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The start has run to its end: the services made (their tables' indexes are built with the
// window events pumped, so the walkers' timers fire meanwhile) and the splash released.
bool StartFinished() { return OptionalSetting("oMessenger").is_object() && !OptionalSetting("oAcerca").is_object(); }

void Quit(TFondoFijoMain& main) { main.menu_bar_object()->items()[0]->action()->trigger(); }

// The second station, started by TwoStationsShareTheirPresenceNotesAndMessages in a process of its
// own (a disabled case, which no other run starts): it logs in as GERENTE, reads the supervisor's
// note once at its start and not again, and ends through its menu. It fails, and so its process,
// when a step does not happen; its report tells the first station what it saw.
TEST(PresenceRoadTest, DISABLED_SecondStation) {
  const char* home_text = std::getenv(kChildHome);
  ASSERT_NE(home_text, nullptr) << kChildHome;
  const std::filesystem::path home(home_text);
  testing_support::QtApplication app;
  funds_testing::PrepareProgramStart(home);
  SwitchEverythingOn();
  helpers::SetStationIdentity("caja.pc", "10.0.0.45");
  std::ofstream report(home / "child-report.txt");
  bool up = false;
  int notes_at_start = 0;
  int shown_again = -1;
  BoxDriver start([&](QWidget* box) {
    if (auto* names = box->findChild<QComboBox*>()) {
      const int index = names->findText(QStringLiteral("GERENTE"));
      names->setCurrentIndex(index);
      emit names->activated(index);
      box->findChild<QLineEdit*>()->insert(QLatin1String(funds_testing::FirstStart::kPassword));
      return testing_support::Click(box, QStringLiteral("&Ingresar"));
    }
    if (testing_support::Button(box, QStringLiteral("&Eliminar")) != nullptr) {
      for (auto* label : box->findChildren<QLabel*>()) {
        if (label->text() == QLatin1String(kRoadNote)) {
          ++notes_at_start;
          report << "nota " << kRoadNote << "\n";
        }
      }
      return testing_support::Click(box, QStringLiteral("&Eliminar"));
    }
    report << "caja " << testing_support::BoxText(box).toStdString() << "\n";
    testing_support::PressEsc(box);
  }, [&](QWidget*) { return up; });
  QTimer walker;
  QObject::connect(&walker, &QTimer::timeout, [&] {
    auto main = std::dynamic_pointer_cast<TFondoFijoMain>(kit::XForm::MainForm());
    if (!main || QApplication::activeModalWidget() != nullptr || !OptionalSetting("TAppUser").is_object()) return;
    if (main->menu_bar_object() == nullptr || main->menu_bar_object()->items().empty() || !StartFinished()) return;
    if (!up) {
      up = true;
      report.flush();
      std::ofstream(home / "child-up") << "up";
    }
    if (!std::filesystem::exists(home / "child-go")) return;
    walker.stop();
    int shown = 0;
    shell::SetNotePresenter([&](const shell::BroadcastNote&, bool) {
      ++shown;
      return shell::NoteAnswer::kClosed;
    });
    MSG2ALLREAD();
    shell::SetNotePresenter(nullptr);
    shown_again = shown;
    report << "otra vez " << shown << "\n";
    Quit(*main);
  });
  walker.start(10);
  std::string refusal;
  funds::RunMainWindow(refusal);
  report << "fin\n";
  report.close();
  EXPECT_EQ(refusal, "");
  EXPECT_TRUE(up);
  EXPECT_EQ(notes_at_start, 1);
  EXPECT_EQ(shown_again, 0);
  VDATASOURCECLOSEALL();
  kit::ResetApplication();
  ResetAppData();
}

TEST(PresenceRoadTest, TwoStationsShareTheirPresenceNotesAndMessages) {
  auto app = std::make_unique<testing_support::QtApplication>();
  funds_testing::FirstStart start;
  std::string refusal;
  // The first run installs the tables; the first-user dialog is left (a user logged in here
  // would keep his file locked for the rest of this process). SUPERVISOR and GERENTE, both
  // supervisors, are this station's user and the other station's.
  start.quit_first_user = true;
  funds::RunMainWindow(refusal);
  for (const char* name : {"SUPERVISOR", "GERENTE"}) {
    VUser user;
    user.New();
    user.Reset(name);
    user.Set("nLevel", Value::Integer(5));
    user.Set("cPassWord", Value::Text(funds_testing::FirstStart::kPassword));
    ASSERT_TRUE(user.Save()) << name;
  }
  start.Restart([&] {
    app.reset();
    app = std::make_unique<testing_support::QtApplication>();
  });
  start.quit_first_user = false;
  start.log_in_user = "SUPERVISOR";
  SwitchEverythingOn();
  helpers::SetStationIdentity("sup.pc", "10.0.0.3");
  const std::filesystem::path home = start.home();
  const std::filesystem::path users_table = home / "Datos" / "Usuarios.dbf";
  const std::filesystem::path shots = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(shots);

  QProcess second;
  second.setProcessChannelMode(QProcess::ForwardedChannels);
  std::vector<QString> online_labels;
  std::vector<std::string> messages;
  QString band;
  QTimer walker;
  QObject::connect(&walker, &QTimer::timeout, [&] {
    auto main = start.MainWindowUp();
    if (!main || !StartFinished()) return;
    walker.stop();
    kit::XStatusBar& bar = *main->status_bar();
    // The supervisor writes a note from the user panel.
    {
      BoxDriver note([&](QWidget* box) {
        auto* memo = box->findChild<QPlainTextEdit*>();
        memo->setFocus();
        QTest::keyClicks(memo, QLatin1String(kRoadNote));
        testing_support::Click(box, QStringLiteral("&Grabar"));
      });
      bar.ClickPanel(main->StatusPanel(3));
      EXPECT_EQ(note.shown(), 1);
    }
    // The second station starts beside this one and reads the note at its start.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildHome), QString::fromStdString(home.string()));
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral("/proc/self/exe"), {QStringLiteral("--gtest_filter=PresenceRoadTest.DISABLED_SecondStation"),
                                                     QStringLiteral("--gtest_also_run_disabled_tests")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(home / "child-up"); }, 120000));
    auto rows = RoadRows(users_table);
    EXPECT_EQ(rows.size(), 2u);
    for (auto& row : rows) EXPECT_EQ(row["IAMHERE"], "T") << row["NETNAME"];

    // The station panel: both users logged in.
    {
      BoxDriver window([&](QWidget* box) {
        for (auto* label : box->findChildren<QLabel*>()) online_labels.push_back(label->text());
        box->grab().save(QString::fromStdString((shots / "presence_road_usuarios_conectados.png").string()));
        box->close();
      });
      bar.ClickPanel(main->StatusPanel(4));
      EXPECT_EQ(window.shown(), 1);
    }

    // An agenda pass while a task of today runs.
    auto agenda = std::dynamic_pointer_cast<VCalendarCheck>(AppData().Get("oCalendar").object_ref());
    auto calendar = std::dynamic_pointer_cast<TDBFDataSet>(AppData().Get("oDBFCalendar").object_ref());
    if (agenda && calendar) {
      kit::XDbfDataSet& tasks = calendar->engine();
      EXPECT_TRUE(tasks.FastAddNew());
      tasks.FieldPut("FECHAINI", Value::FromDate(xbase::Today()));
      tasks.FieldPut("HORAINI", Value::Text("10:00:00"));
      tasks.FieldPut("HORAFIN", Value::Text("11:00:00"));
      tasks.FieldPut("ASUNTO", Value::Text("Arqueo de caja"));
      tasks.FieldPut("STATUS", Value::Text(" "));
      EXPECT_TRUE(tasks.FastUpdate());
      agenda->set_clock(std::make_shared<shell::FixedTaskClock>(xbase::Today(), "10:30:00"));
      agenda->TaskCheck();
      band = agenda->label()->text();
      main->widget()->grab(QRect(0, 0, 800, 140)).save(QString::fromStdString((shots / "presence_road_band.png").string()));
    } else {
      ADD_FAILURE() << "no agenda";
    }

    // A message for this user shows once.
    auto messenger = std::dynamic_pointer_cast<vMessenger>(AppData().Get("oMessenger").object_ref());
    auto inbox = std::dynamic_pointer_cast<TDBFDataSet>(AppData().Get("oDBFMessenger").object_ref());
    if (messenger && inbox) {
      kit::XDbfDataSet& mail = inbox->engine();
      EXPECT_TRUE(mail.FastAddNew());
      mail.FieldPut("RECIBE", Value::Text("SUPERVISOR"));
      mail.FieldPut("MENSAJE", Value::Text("Pase a firmar el corte"));
      EXPECT_TRUE(mail.FastUpdate());
      BoxDriver window([&](QWidget* box) {
        auto* memo = box->findChild<QPlainTextEdit*>();
        messages.push_back(memo != nullptr ? memo->toPlainText().toStdString() : "");
        testing_support::Click(box, QStringLiteral("&Cancelar"));
      });
      messenger->TaskCheck();
      messenger->TaskCheck();
    } else {
      ADD_FAILURE() << "no messenger";
    }

    // The second station looks at the notes once more and ends.
    std::ofstream(home / "child-go") << "go";
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 120000));
    Quit(*main);
  });
  walker.start(0);
  funds::RunMainWindow(refusal);
  walker.stop();

  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(FileText(home / "child-report.txt"), std::string("nota ") + kRoadNote + "\notra vez 0\nfin\n");
  EXPECT_NE(std::find(online_labels.begin(), online_labels.end(), QStringLiteral("2")), online_labels.end());
  EXPECT_EQ(band, QStringLiteral("Arqueo de caja "));
  EXPECT_EQ(messages, std::vector<std::string>{"Pase a firmar el corte"});
  // After both ended, both rows say so.
  auto rows = RoadRows(users_table);
  ASSERT_EQ(rows.size(), 2u);
  std::map<std::string, std::string> present;
  for (auto& row : rows) present[row["NETNAME"] + "/" + row["USER"] + "/" + row["IP"]] = row["IAMHERE"];
  EXPECT_EQ(present, (std::map<std::string, std::string>{{"caja.pc/GERENTE/10.0.0.45", "F"}, {"sup.pc/SUPERVISOR/10.0.0.3", "F"}}));
  helpers::SetStationIdentity(std::nullopt, std::nullopt);
}

}  // namespace
