// The main window's background services: started by their switches, their panels' clicks, their
// pause around the table work and their last word when the frame closes.

#include <QLabel>
#include <QToolBar>

#include <gtest/gtest.h>

#include "frame_test_support.h"
#include "platform/kit/app/x_timer.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/kit/forms/x_statusbar.h"
#include "platform/xbase/dates.h"
#include "presence_home.h"
#include "screen/forms/ttoolbar.h"
#include "shell/background_services.h"
#include "shell/broadcast_notes.h"
#include "shell/note_records.h"
#include "shell/presence_tables.h"
#include "shell/vcalendarcheck.h"
#include "shell/vmessenger.h"
#include "shell/vuserspresence.h"
#include "support/modal_boxes.h"

namespace {

using frame_testing::FrameHome;
using frame_testing::RecordingFrame;
using presence_testing::ReadRows;
using testing_support::BoxDriver;
using xbase::Value;

// Creates the screenshots folder under the build tree when it is missing and returns it, so a test
// can save its picture straight into it; create_directories leaves an existing folder alone.
std::filesystem::path ShotsFolder() {
  std::filesystem::path folder = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  return folder;
}

// The frame's home with a users folder and a logged-in supervisor at a station of its own.
class PresenceFrameTest : public ::testing::Test {
 protected:
  // The folder settings are relative and end in a backslash. The two user files differ only in
  // level: 5 for SUPERVISOR and 1 for CAJERO. The level-5 file is what AppInfo later reports as
  // Nivel: 5.
  PresenceFrameTest() {
    std::filesystem::create_directories(home_.path() / "Usuarios");
    std::filesystem::create_directories(home_.path() / "Sistema");
    AppData().AddData("DIR_Usuarios", Value::Text("Usuarios\\"));
    AppData().AddData("DIR_Sistema", Value::Text("Sistema\\"));
    for (const char* name : {"SUPERVISOR", "CAJERO"}) {
      user_files::WriteBytes(home_.path() / "Usuarios" / (std::string(name) + ".AcV"),
                             user_files::FileBytes("3.1", "clave", std::string(name) == "SUPERVISOR" ? 5 : 1));
    }
    helpers::SetStationIdentity("sup.pc", "10.0.0.3");
  }
  // Clears the station identity so the name and address set for this fixture do not carry over
  // into a later test.
  ~PresenceFrameTest() override { helpers::SetStationIdentity(std::nullopt, std::nullopt); }

  // All four switches take the same value, so a test gets either every service or none. The
  // supervisor is read from its file and published as TAppUser before Show, so the frame is shown
  // with a logged-in user already in place; the messenger then answers SUPERVISOR as cIAm.
  std::shared_ptr<RecordingFrame> StartedFrame(bool switches) {
    for (const char* name : {"lCalendarEnabled", "lUserControlAccess", "lMessenger", "lMessages"}) {
      AppData().Set(name, Value::Logical(switches));
    }
    auto frame = std::make_shared<RecordingFrame>();
    frame->New();
    auto user = std::make_shared<VUser>();
    user->New();
    user->Open("SUPERVISOR");
    user->Close();
    AppData().AddData("TAppUser", Value::FromObject(user));
    frame->Show();
    return frame;
  }

  FrameHome home_;
};

TEST_F(PresenceFrameTest, WithTheSwitchesOnTheStartRunsEveryServiceAndTheCloseHasTheLastWord) {
  // A note waiting in the system folder for this station.
  auto system_source = std::make_shared<TCdxDataSource>((home_.path() / "Sistema").string());
  // The shared notes table must exist in Sistema before a note can be written into Messages.dbf;
  // the note is dated today.
  ASSERT_TRUE(shell::EnsureSharedTable(shell::NotesTable(), system_source));
  {
    std::unique_ptr<kit::XDbfDataSet> notes;
    ASSERT_TRUE(kit::XDbfDataSet::Open(os::Env::Default(), (home_.path() / "Sistema" / "Messages.dbf").string(), {}, notes).ok());
    ASSERT_TRUE(shell::WriteNote(*notes, {xbase::Today(), "08:00", "SUPERVISOR", "Bienvenidos", 3}));
  }
  std::vector<std::string> notes_shown;
  // The presenter is swapped in only around StartedFrame. Each note shown while the frame starts
  // is recorded and answered as closed. It is reset to nullptr right after, so nothing later
  // reaches the lambda's captured vector.
  shell::SetNotePresenter([&](const shell::BroadcastNote& note, bool) {
    notes_shown.push_back(note.message);
    return shell::NoteAnswer::kClosed;
  });
  auto frame = StartedFrame(true);
  shell::SetNotePresenter(nullptr);
  EXPECT_EQ(notes_shown, std::vector<std::string>{"Bienvenidos"});

  auto agenda = std::dynamic_pointer_cast<VCalendarCheck>(AppData().Get("oCalendar").object_ref());
  ASSERT_NE(agenda, nullptr);
  EXPECT_TRUE(agenda->enabled());
  EXPECT_EQ(agenda->label()->text(), QStringLiteral("Agenda de Tareas"));
  ASSERT_NE(agenda->band(), nullptr);
  EXPECT_TRUE(agenda->band()->isVisible());
  // The agenda band must sit below the tool bar: its top is not above the bar's bottom edge.
  EXPECT_GE(agenda->band()->geometry().top(), frame->tool_bar()->widget()->geometry().bottom());
  auto presence = std::dynamic_pointer_cast<VUsersPresence>(AppData().Get("oUsersOnLine").object_ref());
  ASSERT_NE(presence, nullptr);
  auto messenger = std::dynamic_pointer_cast<vMessenger>(AppData().Get("oMessenger").object_ref());
  ASSERT_NE(messenger, nullptr);
  EXPECT_EQ(messenger->cIAm(), "SUPERVISOR");
  // Exactly one presence row is expected, holding the user and the fixture's station name and
  // address, with IAMHERE T while the frame runs.
  auto rows = ReadRows((home_.path() / "Datos" / "Usuarios.dbf").string());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["USER"], "SUPERVISOR");
  EXPECT_EQ(rows[0]["NETNAME"], "sup.pc");
  EXPECT_EQ(rows[0]["IP"], "10.0.0.3");
  EXPECT_EQ(rows[0]["IAMHERE"], "T");
  frame->widget()->grab(QRect(0, 0, 700, 120)).save(QString::fromStdString((ShotsFolder() / "frame_agenda_band.png").string()));

  // The station panel opens the logged-in users; the user panel the new note.
  kit::XStatusBar& bar = *frame->status_bar();
  std::vector<QString> titles;
  {
    // Each box the clicks open is recorded by its title and closed at once, so both clicks return.
    // The titles keep click order, station panel 4 first.
    BoxDriver driver([&](QWidget* box) {
      titles.push_back(box->windowTitle());
      box->close();
    });
    bar.ClickPanel(frame->StatusPanel(4));
    bar.ClickPanel(frame->StatusPanel(3));
  }
  EXPECT_EQ(titles, (std::vector<QString>{QStringLiteral("Usuarios Conectados"), QStringLiteral("Mensaje")}));

  // The application's information names the station's address.
  {
    std::string said;
    // The info box is answered with its accept button so AppInfo can return its text. The check
    // needs the user, station name, address and level on consecutive CRLF-separated lines.
    BoxDriver driver([&](QWidget* box) { testing_support::Click(box, QStringLiteral("&Aceptar")); });
    said = frame->AppInfo();
    EXPECT_NE(said.find("Usuario de Sistema: SUPERVISOR\r\n   Red: sup.pc\r\n   IP: 10.0.0.3\r\n   Nivel: 5"), std::string::npos)
        << said;
  }

  // Closing: the heartbeat's last row is written before the tables close.
  EXPECT_TRUE(frame->Close(true));
  // The same single row is still there after Close, now with IAMHERE F, so the row is updated in
  // place rather than deleted.
  rows = ReadRows((home_.path() / "Datos" / "Usuarios.dbf").string());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["IAMHERE"], "F");
  EXPECT_FALSE(AppData().Get("oUsersOnLine").is_object());
  EXPECT_FALSE(AppData().Get("oCalendar").is_object());
  // The test's own reference keeps the presence object alive after AppData drops it, which is what
  // lets its timer be checked as stopped.
  EXPECT_FALSE(presence->timer()->active());
}

// With every switch off, no service object is published and the presence table is never created.
// Neither panel click opens a box, so the driver counts none shown.
TEST_F(PresenceFrameTest, WithTheSwitchesOffNothingRunsAndThePanelsDoNothing) {
  auto frame = StartedFrame(false);
  for (const char* member : {"oCalendar", "oUsersOnLine", "oMessenger"}) EXPECT_FALSE(AppData().Get(member).is_object());
  EXPECT_FALSE(std::filesystem::exists(home_.path() / "Datos" / "Usuarios.dbf"));
  BoxDriver driver([&](QWidget* box) { box->close(); });
  frame->status_bar()->ClickPanel(frame->StatusPanel(4));
  frame->status_bar()->ClickPanel(frame->StatusPanel(3));
  EXPECT_EQ(driver.shown(), 0);
  EXPECT_TRUE(frame->Close(true));
}

// Pausing must both disable each service and stop its timer, and must drop the three table objects
// from AppData. Resuming brings all of it back, with the tables present as objects again.
TEST_F(PresenceFrameTest, TheTableWorkPausesTheServicesAndResumesThem) {
  auto frame = StartedFrame(true);
  std::vector<std::shared_ptr<ShellTask>> services;
  // Each of the three service members must cast to ShellTask, the common type the pause and resume
  // checks go through.
  for (const char* member : {"oCalendar", "oUsersOnLine", "oMessenger"}) {
    services.push_back(std::dynamic_pointer_cast<ShellTask>(AppData().Get(member).object_ref()));
    ASSERT_NE(services.back(), nullptr) << member;
  }
  shell::PauseBackgroundServices();
  for (const auto& service : services) {
    EXPECT_FALSE(service->enabled());
    EXPECT_FALSE(service->timer()->active());
  }
  for (const char* table : {"oDBFCalendar", "oDBFUsuarios", "oDBFMessenger"}) EXPECT_FALSE(AppData().Get(table).is_object());
  shell::ResumeBackgroundServices();
  for (const auto& service : services) {
    EXPECT_TRUE(service->enabled());
    EXPECT_TRUE(service->timer()->active());
  }
  for (const char* table : {"oDBFCalendar", "oDBFUsuarios", "oDBFMessenger"}) EXPECT_TRUE(AppData().Get(table).is_object());
  EXPECT_TRUE(frame->Close(true));
}

}  // namespace
